#include "imagefiles/ColourProfiles.h"
#include "imagefiles/codecs/JxlCodec.h"
#include "tests/imagefiles/PhotoFixtures.h"
#include "tests/support/TempFolder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <jxl/encode.h>
#include <memory>
#include <png.h>
#include <string>

namespace lumivo::codecs {
namespace {

Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool haveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// An 8-bit RGB PNG with an iCCP chunk when `icc` is given: cjxl's input.
void writePng(const std::string& path, const cv::Mat& rgb, const Bytes& icc) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, rgb.cols, rgb.rows, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!icc.empty()) {
        png_set_iCCP(png, info, "icc", PNG_COMPRESSION_TYPE_BASE, icc.data(),
                     static_cast<png_uint_32>(icc.size()));
    }
    png_write_info(png, info);
    for (int y = 0; y < rgb.rows; ++y) {
        png_write_row(png, rgb.ptr<png_byte>(y));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

const Bytes& displayP3() {
    static const Bytes icc =
        rgbProfile(kDisplayP3Primaries, {ToneCurve::Kind::Srgb, 2.2}, "Display P3");
    return icc;
}

const Bytes kExif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0};
const std::string kXmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>";

double meanDifference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    const cv::Scalar mean = cv::mean(difference);
    return (mean[0] + mean[1] + mean[2]) / 3.0;
}

TEST(JxlSignature, BareCodestreamAndContainer) {
    struct Case {
        std::string head;
        bool jxl;
    };
    const Case cases[] = {
        {"\xff\x0a\xfa\x1f", true},
        {std::string("\0\0\0\x0cJXL \x0d\x0a\x87\x0a", 12), true},
        {std::string("\0\0\0\x0cJXL ", 8), false}, // not yet the whole signature box
        {"\xff", false},
        {"\xff\xd8\xff\xe0", false}, // JPEG
        {std::string("\0\0\0\x1c"
                     "ftypavif",
                     12),
         false},
        {"", false},
    };
    for (const Case& c : cases) {
        const ByteView head(reinterpret_cast<const std::uint8_t*>(c.head.data()), c.head.size());
        EXPECT_EQ(isJxl(head), c.jxl) << c.head.size() << " bytes";
    }
}

class CjxlFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveTool("cjxl")) {
            GTEST_SKIP() << "cjxl is not installed";
        }
    }
    Bytes cjxl(const Bytes& icc, const std::string& options) {
        const std::string png = folder.file("in.png");
        writePng(png, pattern, icc);
        const std::string out = folder.file("out.jxl");
        EXPECT_EQ(
            std::system(("cjxl " + options + " " + png + " " + out + " >/dev/null 2>&1").c_str()),
            0);
        return readBytes(out);
    }
    test::TempFolder folder;
    cv::Mat pattern = fixtures::rgbOf(fixtures::quadrantPattern(64, 48));
};

TEST_F(CjxlFiles, LosslessKeepsTheEmbeddedProfileAndPixels) {
    const Bytes file = cjxl(displayP3(), "-d 0");
    ASSERT_TRUE(isJxl(file));
    const DecodedPhoto photo = decodeJxl(file, true);
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_TRUE(sameColours(photo.icc, displayP3()));
    EXPECT_FALSE(sameColours(photo.icc, srgbProfile()));
    EXPECT_EQ(photo.bitsPerSample, 8);
    ASSERT_EQ(photo.pixels.type(), CV_8UC3);
    EXPECT_EQ(cv::norm(photo.pixels, pattern, cv::NORM_INF), 0.0);
}

// A lossy file is coded in XYB: whatever colours the decoder hands the
// pixels over in, the profile must describe them.
TEST_F(CjxlFiles, LossyPixelsComeWithTheProfileThatDescribesThem) {
    for (const bool p3 : {true, false}) {
        const Bytes file = cjxl(p3 ? displayP3() : Bytes{}, "-d 1");
        const DecodedPhoto photo = decodeJxl(file, true);
        ASSERT_TRUE(photo.ok()) << photo.error;
        ASSERT_EQ(profileSpace(photo.icc), ProfileSpace::Rgb) << p3;
        ASSERT_EQ(photo.pixels.type(), CV_8UC3);
        cv::Mat inOriginalColours = photo.pixels.clone();
        ASSERT_EQ(convertPixels(inOriginalColours, photo.icc, p3 ? displayP3() : srgbProfile()),
                  "");
        EXPECT_LT(meanDifference(inOriginalColours, pattern), 4.0) << (p3 ? "P3" : "sRGB");
    }
}

TEST_F(CjxlFiles, DamagedFilesAreRefusedWithoutPixels) {
    const Bytes file = cjxl({}, "-d 1");
    const Bytes cases[] = {
        Bytes(file.begin(), file.begin() + file.size() / 2),
        Bytes(file.begin(), file.begin() + 10),
        Bytes(file.begin(), file.end() - 8),
        Bytes{0xff, 0x0a},
        Bytes{},
    };
    for (const Bytes& bytes : cases) {
        const DecodedPhoto photo = decodeJxl(bytes, true);
        EXPECT_FALSE(photo.ok()) << bytes.size() << " bytes";
        EXPECT_EQ(photo.error.rfind("damaged image data (", 0), 0u) << photo.error;
        EXPECT_TRUE(photo.pixels.empty()) << bytes.size() << " bytes";
    }
}

// A file written through libjxl's API, for what cjxl cannot make: an
// orientation in the header, Brotli-compressed metadata boxes, two frames.
struct LibjxlFile {
    JxlOrientation orientation = JXL_ORIENT_IDENTITY;
    bool compressBoxes = false;
    bool animation = false;
};

Bytes libjxlFile(const cv::Mat& rgb, const LibjxlFile& how) {
    std::unique_ptr<JxlEncoder, decltype(&JxlEncoderDestroy)> encoder(JxlEncoderCreate(nullptr),
                                                                      JxlEncoderDestroy);
    JxlEncoder* enc = encoder.get();
    JxlEncoderUseBoxes(enc);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<std::uint32_t>(rgb.cols);
    info.ysize = static_cast<std::uint32_t>(rgb.rows);
    info.bits_per_sample = 8;
    info.uses_original_profile = JXL_TRUE;
    info.orientation = how.orientation;
    info.have_animation = how.animation ? JXL_TRUE : JXL_FALSE;
    info.animation.tps_numerator = 10;
    info.animation.tps_denominator = 1;
    JxlEncoderSetBasicInfo(enc, &info);
    JxlColorEncoding srgb;
    JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
    JxlEncoderSetColorEncoding(enc, &srgb);
    Bytes exif(4, 0);
    exif.insert(exif.end(), kExif.begin(), kExif.end());
    const JXL_BOOL compress = how.compressBoxes ? JXL_TRUE : JXL_FALSE;
    JxlEncoderAddBox(enc, "Exif", exif.data(), exif.size(), compress);
    JxlEncoderAddBox(enc, "xml ", reinterpret_cast<const std::uint8_t*>(kXmp.data()), kXmp.size(),
                     compress);
    JxlEncoderCloseBoxes(enc);
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(enc, nullptr);
    JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    if (how.animation) { // a frame without a duration would only be a layer of the next
        JxlFrameHeader header;
        JxlEncoderInitFrameHeader(&header);
        header.duration = 1;
        JxlEncoderSetFrameHeader(settings, &header);
    }
    const JxlPixelFormat format = {3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    const cv::Mat first = rgb.clone();
    JxlEncoderAddImageFrame(settings, &format, first.data, first.total() * first.elemSize());
    cv::Mat second;
    if (how.animation) {
        second = cv::Mat(rgb.size(), CV_8UC3, cv::Scalar(0, 0, 255));
        JxlEncoderAddImageFrame(settings, &format, second.data, second.total() * 3);
    }
    JxlEncoderCloseInput(enc);
    Bytes file(1 << 20);
    std::uint8_t* next = file.data();
    std::size_t available = file.size();
    EXPECT_EQ(JxlEncoderProcessOutput(enc, &next, &available), JXL_ENC_SUCCESS);
    file.resize(file.size() - available);
    return file;
}

TEST(JxlDecode, OrientationIsAppliedAndReportedAsUpright) {
    const cv::Mat pattern = fixtures::rgbOf(fixtures::quadrantPattern(64, 48));
    struct Case {
        JxlOrientation orientation;
        int rotateCode; // what brings the stored picture upright; -1: mirror
    };
    const Case cases[] = {
        {JXL_ORIENT_ROTATE_90_CW, cv::ROTATE_90_CLOCKWISE},
        {JXL_ORIENT_ROTATE_180, cv::ROTATE_180},
        {JXL_ORIENT_ROTATE_90_CCW, cv::ROTATE_90_COUNTERCLOCKWISE},
        {JXL_ORIENT_FLIP_HORIZONTAL, -1},
    };
    for (const Case& c : cases) {
        const DecodedPhoto photo = decodeJxl(libjxlFile(pattern, {c.orientation}), true);
        ASSERT_TRUE(photo.ok()) << photo.error;
        EXPECT_TRUE(photo.upright);
        cv::Mat expected;
        if (c.rotateCode >= 0) {
            cv::rotate(pattern, expected, c.rotateCode);
        } else {
            cv::flip(pattern, expected, 1);
        }
        EXPECT_EQ(photo.width, expected.cols) << int(c.orientation);
        EXPECT_EQ(photo.height, expected.rows) << int(c.orientation);
        ASSERT_EQ(photo.pixels.size(), expected.size()) << int(c.orientation);
        EXPECT_EQ(cv::norm(photo.pixels, expected, cv::NORM_INF), 0.0) << int(c.orientation);
    }
}

TEST(JxlDecode, MetadataBoxesArriveWhetherCompressedOrNot) {
    const cv::Mat pattern = fixtures::rgbOf(fixtures::quadrantPattern(16, 16));
    for (const bool compressed : {false, true}) {
        for (const bool withPixels : {false, true}) {
            const DecodedPhoto photo =
                decodeJxl(libjxlFile(pattern, {JXL_ORIENT_IDENTITY, compressed}), withPixels);
            ASSERT_TRUE(photo.ok()) << photo.error;
            EXPECT_EQ(photo.exif, kExif) << compressed << withPixels;
            EXPECT_EQ(photo.xmp, kXmp) << compressed << withPixels;
            EXPECT_EQ(photo.pixels.empty(), !withPixels);
        }
    }
}

TEST(JxlDecode, AnimationGivesItsFirstFrame) {
    const cv::Mat pattern = fixtures::rgbOf(fixtures::quadrantPattern(32, 24));
    const DecodedPhoto photo =
        decodeJxl(libjxlFile(pattern, {JXL_ORIENT_IDENTITY, false, true}), true);
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_EQ(cv::norm(photo.pixels, pattern, cv::NORM_INF), 0.0);
    EXPECT_EQ(photo.exif, kExif);
}

TEST(JxlRoundTrip, LosslessKeepsEveryValueProfileAndMetadata) {
    cv::Mat deep;
    fixtures::quadrantPattern(48, 32).convertTo(deep, CV_16U, 257.0);
    deep.at<cv::Vec4w>(3, 5) = {1, 65534, 12345, 32768}; // values 8 bits cannot hold
    struct Case {
        const char* what;
        cv::Mat pixels;
        int bits;
    };
    const Case cases[] = {
        {"RGB 8", fixtures::rgbOf(fixtures::quadrantPattern(48, 32)), 8},
        {"RGBA 8", fixtures::quadrantPattern(48, 32), 8},
        {"RGBA 16", deep, 16},
        {"RGB 16 view", fixtures::rgbOf(deep)(cv::Rect(4, 2, 30, 20)), 16},
    };
    for (const Case& c : cases) {
        EncodeRequest request;
        request.pixels = c.pixels;
        request.icc = displayP3();
        request.exif = kExif;
        request.xmp = kXmp;
        request.quality = 100;
        Bytes file;
        ASSERT_EQ(encodeJxl(request, file), "") << c.what;
        const DecodedPhoto photo = decodeJxl(file, true);
        ASSERT_TRUE(photo.ok()) << c.what << ": " << photo.error;
        EXPECT_EQ(photo.bitsPerSample, c.bits) << c.what;
        EXPECT_EQ(photo.hasAlpha, c.pixels.channels() == 4) << c.what;
        EXPECT_TRUE(sameColours(photo.icc, displayP3())) << c.what;
        EXPECT_EQ(photo.exif, kExif) << c.what;
        EXPECT_EQ(photo.xmp, kXmp) << c.what;
        ASSERT_EQ(photo.pixels.type(), c.pixels.type()) << c.what;
        EXPECT_EQ(cv::norm(photo.pixels, c.pixels, cv::NORM_INF), 0.0) << c.what;
    }
}

TEST(JxlRoundTrip, LossyQualityFollowsJpegsScale) {
    const cv::Mat pattern = fixtures::rgbOf(fixtures::quadrantPattern(128, 96));
    Bytes previous;
    for (const int quality : {95, 80, 50, 20}) {
        EncodeRequest request;
        request.pixels = pattern;
        request.quality = quality;
        Bytes file;
        ASSERT_EQ(encodeJxl(request, file), "") << quality;
        const DecodedPhoto photo = decodeJxl(file, true);
        ASSERT_TRUE(photo.ok()) << photo.error;
        EXPECT_TRUE(sameColours(photo.icc, srgbProfile())) << quality;
        EXPECT_LT(meanDifference(photo.pixels, pattern), quality >= 80 ? 3.0 : 10.0) << quality;
        if (!previous.empty()) {
            EXPECT_LT(file.size(), previous.size()) << quality;
        }
        previous = file;
    }
}

TEST(JxlEncode, RefusesWhatItCannotWrite) {
    struct Case {
        const char* what;
        cv::Mat pixels;
        Bytes icc;
    };
    const Case cases[] = {
        {"empty", cv::Mat(), {}},
        {"grey", cv::Mat(8, 8, CV_8UC1, cv::Scalar(9)), {}},
        {"float", cv::Mat(8, 8, CV_32FC3, cv::Scalar(0.5, 0.5, 0.5)), {}},
        {"not a profile", cv::Mat(8, 8, CV_8UC3, cv::Scalar(1, 2, 3)), Bytes(200, 7)},
    };
    for (const Case& c : cases) {
        EncodeRequest request;
        request.pixels = c.pixels;
        request.icc = c.icc;
        Bytes file;
        EXPECT_NE(encodeJxl(request, file), "") << c.what;
    }
}

} // namespace
} // namespace lumivo::codecs
