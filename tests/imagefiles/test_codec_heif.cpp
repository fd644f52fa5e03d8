/*
 * Tests the HEIF codec on files from three sources: the heif-enc tool, libheif's own API and
 * encodeHeif. The tool tests write a PNG, have heif-enc convert it and decode the result; they are
 * skipped when the tool is absent. libheifFile makes files with a chosen orientation or colour
 * tags, to see how the decoder turns those into upright pixels and a profile. The round trips send
 * pixels, and in some cases a profile and metadata, through encodeHeif and decodeHeif. Lossy
 * results are compared by mean difference, those of quality 100 by the largest difference.
 */
#include "imagefiles/ColourProfiles.h"
#include "imagefiles/codecs/HeifCodec.h"
#include "tests/imagefiles/PhotoFixtures.h"
#include "tests/support/TempFolder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <libheif/heif.h>
#include <memory>
#include <png.h>
#include <string>

namespace lumivo::codecs {
namespace {

// Gives the codec's Bytes where the fixture of the same name gives a string. A file that cannot be
// opened yields an empty result, not an error.
Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Asks the shell whether it can resolve the name; the exit status alone decides, as the output is
// thrown away.
bool haveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The status goes back to the caller, which has to test it: with the output discarded, it is the
// one sign of failure left.
int run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// An 8-bit RGB PNG written through libpng, with an iCCP chunk when `icc` is
// given: what heif-enc reads its colour profile from.
void writePng(const std::string& path, const cv::Mat& rgb, const Bytes& icc) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, rgb.cols, rgb.rows, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The profile must be in the info struct before png_write_info, which writes the chunks that
    // precede the pixels; set later, it would be missing from the file.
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
    // Closing flushes the buffered bytes. heif-enc opens the file by its path right afterwards and
    // could otherwise read it short.
    std::fclose(out);
}

// Built on the first call and kept, so the profile put into a file and the one expected back are
// the same bytes and can be compared with plain equality.
const Bytes& displayP3() {
    static const Bytes icc =
        rgbProfile(kDisplayP3Primaries, {ToneCurve::Kind::Srgb, 2.2}, "Display P3");
    return icc;
}

// A minimal little-endian Exif block: TIFF header and one empty IFD.
const Bytes kExif = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const std::string kXmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>";

// Averages three channels on the 0 to 255 scale; a fourth would be left out. Both pictures need
// the same size and type, or absdiff throws, so the tests check one or both beforehand.
double meanDifference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    const cv::Scalar mean = cv::mean(difference);
    return (mean[0] + mean[1] + mean[2]) / 3.0;
}

TEST(HeifSignature, RecognisesTheBrandsLibheifReads) {
    struct Case {
        std::string head;
        bool heif;
    };
    // The length is passed because a string made from the literal alone would end at its first
    // byte, a zero. The brand then follows at byte 8, after the box length and type.
    const std::string ftyp = std::string("\0\0\0\x1c", 4) + "ftyp";
    const Case cases[] = {
        {ftyp + "heic" + std::string(4, '\0') + "mif1heic", true},
        {ftyp + "heix" + std::string(4, '\0') + "mif1heix", true},
        {ftyp + "avif" + std::string(4, '\0') + "mif1avif", true},
        {ftyp + "mif1" + std::string(4, '\0') + "mif1heic", true},
        {ftyp + "qt  " + std::string(4, '\0') + "qt  ", false},     // QuickTime film
        {ftyp + "isom" + std::string(4, '\0') + "isomiso2", false}, // MP4
        {ftyp + "hei", false},                                      // too short to tell
        {"\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01\0\0\x01", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const ByteView head(reinterpret_cast<const std::uint8_t*>(c.head.data()), c.head.size());
        EXPECT_EQ(isHeif(head), c.heif) << c.head.substr(8, 4);
    }
}

// Files made by libheif's own encoder tool, as a phone or another program
// would hand them over.
class HeifEncFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveTool("heif-enc")) {
            // Skipping in SetUp also keeps the test body from running, so the tests need no check
            // of their own.
            GTEST_SKIP() << "heif-enc is not installed";
        }
    }
    // heif-enc's output for a PNG of the test pattern with the given profile
    // and extra options.
    Bytes heifEnc(const Bytes& icc, const std::string& options, const std::string& name) {
        // The PNG is named after the output, such as p3.heic.png, so two files made in one test do
        // not overwrite each other. A failed run is recorded but does not stop here; the caller
        // then gets whatever file is there, possibly no bytes at all.
        const std::string png = folder.file(name + ".png");
        writePng(png, pattern, icc);
        const std::string out = folder.file(name);
        EXPECT_EQ(run("heif-enc -q 90 " + options + " -o " + out + " " + png), 0) << name;
        return readBytes(out);
    }
    test::TempFolder folder;
    cv::Mat pattern = fixtures::rgbOf(fixtures::quadrantPattern(64, 48));
};

TEST_F(HeifEncFiles, DisplayP3ProfileOfHeicAndAvifArrivesWithThePixels) {
    for (const char* name : {"p3.heic", "p3.avif"}) {
        const Bytes file = heifEnc(displayP3(), "", name);
        ASSERT_TRUE(isHeif(file)) << name;
        const DecodedPhoto photo = decodeHeif(file, true);
        ASSERT_TRUE(photo.ok()) << name << ": " << photo.error;
        // The profile has to match byte for byte, while the pixels have been through lossy
        // compression at quality 90 and may be off by less than 6 on average.
        EXPECT_EQ(photo.icc, displayP3()) << name;
        EXPECT_EQ(photo.width, 64);
        EXPECT_EQ(photo.height, 48);
        EXPECT_EQ(photo.bitsPerSample, 8);
        EXPECT_FALSE(photo.hasAlpha);
        ASSERT_EQ(photo.pixels.type(), CV_8UC3) << name;
        EXPECT_LT(meanDifference(photo.pixels, pattern), 6.0) << name;
    }
}

TEST_F(HeifEncFiles, DamagedFilesAreRefusedWithoutPixels) {
    const Bytes file = heifEnc({}, "", "whole.heic");
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes flipped = file;
    // Touches one byte in seven from the middle to the end and keeps the length. XOR with a value
    // other than 0 always alters the byte, so none of these changes is lost.
    for (std::size_t i = file.size() / 2; i < file.size(); i += 7) {
        flipped[i] ^= 0x5a;
    }
    const Case cases[] = {
        {"cut in the middle", Bytes(file.begin(), file.begin() + file.size() / 2)},
        {"cut after the ftyp box", Bytes(file.begin(), file.begin() + 32)},
        {"last bytes missing", Bytes(file.begin(), file.end() - 40)},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        const DecodedPhoto photo = decodeHeif(c.bytes, true);
        EXPECT_FALSE(photo.ok()) << c.what;
        // rfind with position 0 can match only at the very start, so this asks for the prefix and
        // leaves the detail after the bracket free.
        EXPECT_EQ(photo.error.rfind("damaged image data (", 0), 0u)
            << c.what << ": " << photo.error;
        EXPECT_TRUE(photo.pixels.empty()) << c.what;
    }
    // Scrambled compressed data: refused, or decoded whole; never a crash.
    const DecodedPhoto scrambled = decodeHeif(flipped, true);
    if (scrambled.ok()) {
        EXPECT_EQ(scrambled.pixels.size(), cv::Size(64, 48));
    }
}

// A HEIF file written through libheif's own API, for what heif-enc 1.15
// cannot make: an orientation (libheif writes irot/imir boxes for it) and
// nclx colour tags (heif-enc ignores its --colour_primaries and
// --transfer_characteristic options and always writes "unspecified").
struct LibheifFile {
    heif_compression_format format = heif_compression_HEVC;
    heif_orientation orientation = heif_orientation_normal;
    // With 0 here the transfer value is ignored as well, since libheifFile sets both inside the
    // same branch.
    int primaries = 0; // 0: no nclx box
    int transfer = 0;
};

// Goes from context to encoder, image, options and encoding, then writes the finished file to
// memory. Only the context frees itself; the encoder, image, options and colour profile are plain
// C objects released by hand. The context has to live until heif_context_write has run, because it
// holds the encoded picture.
Bytes libheifFile(const cv::Mat& rgb, const LibheifFile& how) {
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                        heif_context_free);
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(context.get(), how.format, &encoder);
    heif_encoder_set_lossy_quality(encoder, 95);
    heif_encoder_set_logging_level(encoder, 0);
    heif_image* image = nullptr;
    heif_image_create(rgb.cols, rgb.rows, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, rgb.cols, rgb.rows, 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // libheif may pad its rows, so the plane is wrapped in a matrix that carries its stride and is
    // filled row by row. rgb must be CV_8UC3: with another type copyTo would allocate new memory
    // and leave the plane unfilled.
    rgb.copyTo(cv::Mat(rgb.rows, rgb.cols, CV_8UC3, plane, static_cast<std::size_t>(stride)));
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = how.orientation;
    // Allocated even when no tags are wanted, which lets the release below stay unconditional.
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    if (how.primaries != 0) {
        heif_nclx_color_profile_set_color_primaries(nclx,
                                                    static_cast<std::uint16_t>(how.primaries));
        heif_nclx_color_profile_set_transfer_characteristics(
            nclx, static_cast<std::uint16_t>(how.transfer));
        heif_nclx_color_profile_set_matrix_coefficients(nclx, 6);
        nclx->full_range_flag = 1;
        // libheif 1.15 writes the image's own tags; the options' only steer
        // the conversion to YCbCr.
        heif_image_set_nclx_color_profile(image, nclx);
        options->output_nclx_profile = nclx;
        options->macOS_compatibility_workaround_no_nclx_profile = 0;
    }
    heif_context_encode_image(context.get(), image, encoder, options, nullptr);
    // The options may point to this profile, so it can go only after the encode call has used
    // them.
    heif_nclx_color_profile_free(nclx);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    Bytes file;
    // A lambda without captures converts to the C callback, so the target travels through
    // userdata: the &file given to heif_context_write arrives as the last argument. Appending
    // keeps the result whole even if the data comes in several pieces.
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* userdata) {
                           auto& out = *static_cast<Bytes*>(userdata);
                           const auto* bytes = static_cast<const std::uint8_t*>(data);
                           out.insert(out.end(), bytes, bytes + size);
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                       }};
    heif_context_write(context.get(), &writer, &file);
    return file;
}

TEST(HeifDecode, NclxColourTagsBecomeAMatchingProfile) {
    const cv::Mat pattern = fixtures::rgbOf(fixtures::quadrantPattern(32, 32));
    struct Case {
        int primaries;
        int transfer;
        Bytes expected; // empty: no profile (HDR transfers)
    };
    // The eight numbers are x and y pairs: the white point first, then red, green and blue.
    const Bytes bt2020 = rgbProfile({0.3127, 0.3290, 0.708, 0.292, 0.170, 0.797, 0.131, 0.046},
                                    {ToneCurve::Kind::Rec709, 0.0}, "BT.2020");
    const Case cases[] = {
        {1, 13, srgbProfile()},
        {2, 2, srgbProfile()}, // unspecified: taken as sRGB
        {12, 13, displayP3()},
        {1, 8, rgbProfile(kSrgbPrimaries, {ToneCurve::Kind::Gamma, 1.0}, "linear")},
        {1, 4, rgbProfile(kSrgbPrimaries, {ToneCurve::Kind::Gamma, 2.2}, "gamma 2.2")},
        {9, 14, bt2020},
        {9, 16, {}}, // PQ
        {9, 18, {}}, // HLG
    };
    for (const heif_compression_format format : {heif_compression_AV1, heif_compression_HEVC}) {
        for (const Case& c : cases) {
            const std::string what = (format == heif_compression_AV1 ? "AV1 " : "HEVC ") +
                                     std::to_string(c.primaries) + "/" + std::to_string(c.transfer);
            const Bytes file =
                libheifFile(pattern, {format, heif_orientation_normal, c.primaries, c.transfer});
            // Pixels are not asked for, so the profile has to be there after reading the header
            // alone.
            const DecodedPhoto photo = decodeHeif(file, false);
            ASSERT_TRUE(photo.ok()) << what << ": " << photo.error;
            EXPECT_TRUE(photo.pixels.empty());
            if (c.expected.empty()) {
                EXPECT_TRUE(photo.icc.empty()) << what;
            } else {
                ASSERT_EQ(profileSpace(photo.icc), ProfileSpace::Rgb) << what;
                // The file carries tags instead of a profile, so the decoder's profile may differ
                // in its bytes from the expected one, for example in the description. What counts
                // is that both mean the same colours.
                EXPECT_TRUE(sameColours(photo.icc, c.expected)) << what;
            }
        }
    }
    // The tags pick the profile: Display P3 and sRGB are told apart.
    EXPECT_FALSE(sameColours(displayP3(), srgbProfile()));
}

TEST(HeifDecode, RotationAndMirroringAreAppliedAndReportedAsUpright) {
    const cv::Mat pattern = fixtures::rgbOf(fixtures::quadrantPattern(64, 48));
    struct Case {
        heif_orientation orientation;
        // 0 and -1 are real cv::flip codes, so 2 marks no flip. ROTATE_90_CLOCKWISE is 0, so for
        // the turn a negative value marks none and the test below has to be >= 0.
        int flipCode;   // cv::flip code, or 2 for none
        int rotateCode; // cv::rotate code, or -1 for none
    };
    // The stored picture is turned so that the orientation brings it back.
    const Case cases[] = {
        {heif_orientation_rotate_90_cw, 2, cv::ROTATE_90_CLOCKWISE},
        {heif_orientation_rotate_180, 2, cv::ROTATE_180},
        {heif_orientation_flip_horizontally, 1, -1},
    };
    for (const Case& c : cases) {
        const Bytes file = libheifFile(pattern, {heif_compression_HEVC, c.orientation});
        const DecodedPhoto photo = decodeHeif(file, true);
        ASSERT_TRUE(photo.ok()) << photo.error;
        EXPECT_TRUE(photo.upright);
        // A copy, because the flip works in place; a plain assignment would share the samples of
        // pattern and spoil the cases that follow.
        cv::Mat expected = pattern.clone();
        if (c.flipCode != 2) {
            cv::flip(expected, expected, c.flipCode);
        }
        if (c.rotateCode >= 0) {
            cv::rotate(expected, expected, c.rotateCode);
        }
        // A quarter turn swaps the sides, 64 x 48 to 48 x 64. The reported size must be that of
        // the turned picture, in step with upright, and not the stored one.
        EXPECT_EQ(photo.width, expected.cols) << int(c.orientation);
        EXPECT_EQ(photo.height, expected.rows) << int(c.orientation);
        ASSERT_EQ(photo.pixels.size(), expected.size()) << int(c.orientation);
        EXPECT_LT(meanDifference(photo.pixels, expected), 6.0) << int(c.orientation);
    }
}

TEST(HeifRoundTrip, BothCompressionsKeepPixelsProfileAndMetadata) {
    const cv::Mat pattern = fixtures::rgbOf(fixtures::quadrantPattern(96, 64));
    for (const HeifCompression compression : {HeifCompression::Hevc, HeifCompression::Av1}) {
        const char* name = compression == HeifCompression::Hevc ? "HEVC" : "AV1";
        EncodeRequest request;
        request.pixels = pattern;
        request.icc = displayP3();
        request.exif = kExif;
        request.xmp = kXmp;
        request.quality = 90;
        Bytes file;
        ASSERT_EQ(encodeHeif(request, file, compression), "") << name;
        ASSERT_TRUE(isHeif(file)) << name;
        const DecodedPhoto photo = decodeHeif(file, true);
        ASSERT_TRUE(photo.ok()) << name << ": " << photo.error;
        EXPECT_EQ(photo.icc, displayP3()) << name;
        EXPECT_EQ(photo.exif, kExif) << name;
        EXPECT_EQ(photo.xmp, kXmp) << name;
        ASSERT_EQ(photo.pixels.type(), CV_8UC3) << name;
        EXPECT_LT(meanDifference(photo.pixels, pattern), 4.0) << name;

        // Lower quality: a smaller file.
        request.quality = 30;
        // The request is the same but for the quality, so a difference in size comes from that
        // alone.
        Bytes smaller;
        ASSERT_EQ(encodeHeif(request, smaller, compression), "") << name;
        EXPECT_LT(smaller.size(), file.size()) << name;
    }
}

TEST(HeifRoundTrip, QualityHundredIsLosslessWithAndWithoutAProfile) {
    const cv::Mat rgba = fixtures::quadrantPattern(40, 30);
    for (const HeifCompression compression : {HeifCompression::Hevc, HeifCompression::Av1}) {
        for (const bool withProfile : {false, true}) {
            const char* name = compression == HeifCompression::Hevc ? "HEVC" : "AV1";
            EncodeRequest request;
            request.pixels = fixtures::rgbOf(rgba);
            request.quality = 100;
            if (withProfile) {
                request.icc = displayP3();
            }
            Bytes file;
            ASSERT_EQ(encodeHeif(request, file, compression), "") << name;
            const DecodedPhoto photo = decodeHeif(file, true);
            ASSERT_TRUE(photo.ok()) << name << ": " << photo.error;
            // Zero difference leaves no room for a conversion to 8-bit YCbCr, whose rounding
            // changes some samples, or for chroma at reduced resolution.
            EXPECT_EQ(cv::norm(photo.pixels, request.pixels, cv::NORM_INF), 0.0)
                << name << (withProfile ? " with profile" : "");
            if (withProfile) {
                EXPECT_EQ(photo.icc, displayP3()) << name;
            } else if (!photo.icc.empty()) { // HEIC without a profile carries no colr box
                // A file saved without a profile may still come back with one, which then has to
                // mean sRGB; none at all is accepted too.
                EXPECT_TRUE(sameColours(photo.icc, srgbProfile())) << name;
            }
        }
    }
}

TEST(HeifRoundTrip, SixteenBitPixelsAreStoredDeepAndComeBackFullRange) {
    cv::Mat deep;
    // The factor 257 spreads 8-bit values over the whole 16-bit range: 255 * 257 = 65535.
    fixtures::rgbOf(fixtures::quadrantPattern(64, 48)).convertTo(deep, CV_16U, 257.0);
    // The pattern has no pure white, so one pixel is planted. Widening 10 bits by a shift alone
    // would return 1023 << 6 = 65472 for it, which the last check in the loop would catch.
    deep.at<cv::Vec3w>(0, 0) = {65535, 65535, 65535};
    for (const HeifCompression compression : {HeifCompression::Hevc, HeifCompression::Av1}) {
        const char* name = compression == HeifCompression::Hevc ? "HEVC" : "AV1";
        EncodeRequest request;
        request.pixels = deep;
        request.quality = 100;
        Bytes file;
        ASSERT_EQ(encodeHeif(request, file, compression), "") << name;
        const DecodedPhoto photo = decodeHeif(file, true);
        ASSERT_TRUE(photo.ok()) << name << ": " << photo.error;
        // The depth also sets the tolerance below: 10 bits have steps of 1 << 6 = 64 and allow 64
        // / 2 + 1 = 33, while 12 bits have steps of 16 and allow 9.
        const int bits = compression == HeifCompression::Hevc ? 10 : 12;
        EXPECT_EQ(photo.bitsPerSample, bits) << name;
        ASSERT_EQ(photo.pixels.type(), CV_16UC3) << name;
        // Within half a step of the stored depth.
        EXPECT_LE(cv::norm(photo.pixels, deep, cv::NORM_INF), (1 << (16 - bits)) / 2 + 1) << name;
        EXPECT_EQ(photo.pixels.at<cv::Vec3w>(0, 0), cv::Vec3w(65535, 65535, 65535)) << name;
    }
}

TEST(HeifRoundTrip, AlphaStaysStraight) {
    cv::Mat rgba = fixtures::quadrantPattern(64, 48);
    // A left half at alpha 128 over colours that premultiplying would halve.
    rgba(cv::Rect(0, 0, 32, 48)).forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) { p[3] = 128; });
    EncodeRequest request;
    request.pixels = rgba;
    request.quality = 100;
    Bytes file;
    ASSERT_EQ(encodeHeif(request, file, HeifCompression::Hevc), "");
    const DecodedPhoto photo = decodeHeif(file, true);
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_TRUE(photo.hasAlpha);
    ASSERT_EQ(photo.pixels.type(), CV_8UC4);
    // Colours left premultiplied would miss by far: a red of 220 at alpha 128 would come back as
    // about 110. The limit of 2 holds for colour and alpha alike.
    EXPECT_LE(cv::norm(photo.pixels, rgba, cv::NORM_INF), 2.0);
}

TEST(HeifEncode, RefusesWhatHeifCannotHold) {
    struct Case {
        const char* what;
        cv::Mat pixels;
    };
    // Any text that is not empty counts as a refusal of these; the wording is fixed only for the
    // Exif block below.
    const Case cases[] = {
        {"empty", cv::Mat()},
        {"grey", cv::Mat(8, 8, CV_8UC1, cv::Scalar(9))},
        {"float", cv::Mat(8, 8, CV_32FC3, cv::Scalar(0.5, 0.5, 0.5))},
    };
    for (const Case& c : cases) {
        EncodeRequest request;
        request.pixels = c.pixels;
        Bytes file;
        EXPECT_NE(encodeHeif(request, file, HeifCompression::Hevc), "") << c.what;
    }
    EncodeRequest badExif;
    badExif.pixels = cv::Mat(8, 8, CV_8UC3, cv::Scalar(1, 2, 3));
    // These are the six bytes that JPEG puts before the TIFF header, while encodeHeif wants the
    // block to begin with the header itself, as kExif does. The pixels are of a kind it accepts,
    // so the refusal has to come from the block.
    badExif.exif = {'E', 'x', 'i', 'f', 0, 0};
    Bytes file;
    EXPECT_EQ(encodeHeif(badExif, file, HeifCompression::Hevc),
              "the Exif block does not start with a TIFF header");
}

} // namespace
} // namespace lumivo::codecs
