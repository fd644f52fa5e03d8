// The JPEG reader and writer: round trips, files from other writers (OpenCV,
// cjpeg, exiv2, libjpeg itself for CMYK), metadata segments, and damaged or
// crafted files.
#include "imagefiles/ColourProfiles.h"
#include "imagefiles/PhotoFormats.h"
#include "imagefiles/codecs/JpegCodec.h"
#include "tests/imagefiles/PhotoFixtures.h"
#include "tests/support/GradientPhoto.h"

#include <cstdio>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <opencv2/imgcodecs.hpp>
#include <string_view>

namespace lumivo::codecs {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The length comes from the view, so a caller that passes an explicit length keeps zero bytes in
// the result. A plain literal would end at its first zero, which is why the segment identifiers
// below are built with counts such as 29 and 14.
Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Bytes readFile(const std::string& path) {
    return bytesOf(fixtures::readBytes(path));
}

cv::Mat rgbGradient(int width = 64, int height = 48) {
    cv::Mat rgb;
    cv::cvtColor(test::gradientPhoto(width, height), rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

// Runs the writer under test with the settings most tests share. The check inside is an EXPECT
// because a fatal ASSERT cannot be used in a function that returns a value. After a failed write
// the caller therefore still gets whatever is in `file`, and its own checks go on.
Bytes encoded(const cv::Mat& rgb, int quality = 90, Bytes icc = {}, double dpi = 0.0) {
    EncodeRequest request;
    request.pixels = rgb;
    request.quality = quality;
    request.icc = std::move(icc);
    request.dpiX = request.dpiY = dpi;
    Bytes file;
    const std::string error = encodeJpeg(request, file);
    EXPECT_EQ(error, "");
    return file;
}

// OpenCV's own JPEG encoding of an RGB or grey picture.
Bytes opencvJpeg(const cv::Mat& pixels, std::vector<int> params = {}) {
    cv::Mat stored = pixels;
    if (pixels.channels() == 3) {
        cv::cvtColor(pixels, stored, cv::COLOR_RGB2BGR);
    }
    std::vector<uchar> buffer;
    EXPECT_TRUE(cv::imencode(".jpg", stored, buffer, params));
    return Bytes(buffer.begin(), buffer.end());
}

// What OpenCV decodes from the same bytes, as RGB (or grey).
cv::Mat opencvDecoded(const Bytes& file, int channels) {
    // IMREAD_COLOR would expand a grey file to three channels, so a grey comparison has to ask for
    // IMREAD_GRAYSCALE to keep one channel.
    cv::Mat decoded = cv::imdecode(file, channels == 1 ? cv::IMREAD_GRAYSCALE : cv::IMREAD_COLOR);
    if (channels == 3) {
        cv::cvtColor(decoded, decoded, cv::COLOR_BGR2RGB);
    }
    return decoded;
}

// Puts one marker segment right after the start-of-image marker.
Bytes withSegment(Bytes jpeg, int marker, const Bytes& payload) {
    // The length field counts its own two bytes but not the marker: an 8-byte payload gives 10,
    // stored as 00 0A. It has 16 bits, so a payload may be at most 65533 bytes.
    const std::size_t length = payload.size() + 2;
    Bytes segment = {0xFF, static_cast<std::uint8_t>(marker),
                     static_cast<std::uint8_t>(length >> 8),
                     static_cast<std::uint8_t>(length & 0xFF)};
    segment.insert(segment.end(), payload.begin(), payload.end());
    // Inserting at offset 2 puts the new segment before those already there, so of several calls
    // the last one ends up first in the file.
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The offset of the first frame header (baseline SOF0, extended SOF1 or progressive SOF2).
std::size_t frameHeader(const Bytes& jpeg) {
    // A plain byte search that does not step over segment payloads: an FF C0 inside a metadata
    // segment would match first. Use it on files without large embedded data. Writing the bound as
    // `i + 1 < size` keeps the second byte in range and cannot underflow for an empty input.
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF &&
            (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1 || jpeg[i + 1] == 0xC2)) {
            return i;
        }
    }
    // Reports a non-fatal failure and returns 0, so the calling test is marked failed but
    // continues with offset 0.
    ADD_FAILURE() << "no frame header";
    return 0;
}

// The offset of the entropy-coded data after the (first) start-of-scan header.
std::size_t scanData(const Bytes& jpeg) {
    for (std::size_t i = 2; i + 3 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
            // The header length includes its own two bytes and starts after the marker. A scan of
            // three components has length 12, so its data begins at i + 14.
            return i + 2 + (jpeg[i + 2] << 8 | jpeg[i + 3]);
        }
    }
    ADD_FAILURE() << "no scan";
    return 0;
}

// A CMYK JPEG written by libjpeg itself, with the Adobe marker Photoshop
// writes; `stored` holds the samples as they go into the file.
Bytes cmykJpeg(const cv::Mat& stored, const Bytes& icc) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // With a null buffer and size 0, jpeg_mem_dest allocates the output itself and replaces it as
    // it grows. The buffer belongs to this function, which has to release it with free.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(stored.cols);
    info.image_height = static_cast<JDIMENSION>(stored.rows);
    info.input_components = 4;
    // jpeg_set_defaults picks its settings from the input colour space, so this must be set before
    // that call.
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    // Choosing CMYK as the file's colour space stores the four channels without conversion and
    // turns on the Adobe marker. The samples are not inverted here, so the caller passes them in
    // the form the file should hold.
    jpeg_set_colorspace(&info, JCS_CMYK);
    // Must follow jpeg_set_defaults, which would put the quality back to the library's default.
    // Quality 100 keeps the flat patches close enough for the tight tolerances in the tests.
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    if (!icc.empty()) {
        // libjpeg accepts extra markers only between jpeg_start_compress and the first scanline,
        // so the profile cannot be written earlier or later.
        jpeg_write_icc_profile(&info, icc.data(), static_cast<unsigned int>(icc.size()));
    }
    for (int y = 0; y < stored.rows; ++y) {
        // The row pointer is fetched anew for each line, so a matrix with padding between rows
        // works too. The cast is needed because libjpeg's row type is not const, though it only
        // reads the samples.
        JSAMPROW row = const_cast<uchar*>(stored.ptr(y));
        jpeg_write_scanlines(&info, &row, 1);
    }
    // `out` and `size` hold their final values only after this call. The bytes are then copied
    // before the buffer is freed.
    jpeg_finish_compress(&info);
    Bytes file(out, out + size);
    std::free(out);
    jpeg_destroy_compress(&info);
    return file;
}

// Three bytes are needed: FF D8 alone is refused, and so is FF D9 FF, which begins with the
// end-of-image marker.
TEST(JpegSignature, RecognisesTheStartOfImageMarkerOnly) {
    const struct {
        Bytes head;
        bool jpeg;
    } cases[] = {
        {{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'}, true},
        {{0xFF, 0xD8, 0xFF}, true},
        {{0xFF, 0xD8}, false},
        {{}, false},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, false},
        {{0xFF, 0xD9, 0xFF}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isJpeg(c.head), c.jpeg) << c.head.size() << " bytes";
    }
}

TEST(JpegRoundTrip, KeepsPixelsProfileAndResolution) {
    const cv::Mat rgb = rgbGradient();
    // A profile other than sRGB, so a reader that dropped it and put sRGB in its place would fail
    // the comparison.
    const Bytes p3 = rgbProfile(kDisplayP3Primaries, {ToneCurve::Kind::Srgb}, "Display P3");
    ASSERT_FALSE(p3.empty());
    const Bytes file = encoded(rgb, 95, p3, 300.0);

    // A header-only read must report the same size, colour model, profile and resolution as a full
    // one, and differ only in leaving the pixels empty.
    for (const bool withPixels : {false, true}) {
        const DecodedPhoto photo = decodeJpeg(file, withPixels);
        ASSERT_TRUE(photo.ok()) << photo.error;
        EXPECT_EQ(photo.width, 64);
        EXPECT_EQ(photo.height, 48);
        EXPECT_EQ(photo.colourModel, "RGB");
        EXPECT_EQ(photo.bitsPerSample, 8);
        EXPECT_FALSE(photo.hasAlpha);
        EXPECT_EQ(photo.icc, p3);
        EXPECT_EQ(profileDescription(photo.icc), "Display P3");
        EXPECT_DOUBLE_EQ(photo.dpiX, 300.0);
        EXPECT_DOUBLE_EQ(photo.dpiY, 300.0);
        EXPECT_EQ(photo.pixels.empty(), !withPixels);
        if (withPixels) {
            ASSERT_EQ(photo.pixels.type(), CV_8UC3);
            // JPEG is lossy, so equality is out of reach. The mean catches an overall shift such
            // as swapped channels, while the maximum catches damage confined to a few pixels.
            EXPECT_LT(fixtures::meanDifference(photo.pixels, rgb), 1.5);
            EXPECT_LE(fixtures::maxDifference(photo.pixels, rgb), 10);
        }
    }
}

TEST(JpegRoundTrip, WritesRowsOfAViewWithAStride) {
    const cv::Mat wide = rgbGradient(96, 48);
    // A view row uses 64 * 3 = 192 bytes, but the next one starts 96 * 3 = 288 bytes on. A writer
    // that took the rows as packed would shear the picture.
    const cv::Mat view = wide(cv::Rect(16, 0, 64, 48));
    ASSERT_FALSE(view.isContinuous());
    const DecodedPhoto photo = decodeJpeg(encoded(view, 95), true);
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_LT(fixtures::meanDifference(photo.pixels, view.clone()), 1.5);
}

TEST(JpegRoundTrip, SplitsALargeProfileOverSeveralSegments) {
    // Larger than one APP2 segment holds (65519 bytes); the reader does not
    // check the profile, so any bytes show whether the pieces join up.
    Bytes icc(150'000);
    for (std::size_t i = 0; i < icc.size(); ++i) {
        // The low byte of i * 7 alone repeats every 256 bytes; the i / 251 term breaks that up so
        // misplaced pieces show. Byte 0 is 0, whereas byte 65519, where a second full segment
        // would start, is 142. The 150000 bytes need at least three segments.
        icc[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    const DecodedPhoto photo = decodeJpeg(encoded(rgbGradient(), 80, icc), false);
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_EQ(photo.icc, icc);
}

// Chroma at half resolution at every quality, as the files Lumivo wrote
// before (and most photo programs write) have it.
TEST(JpegWriter, HalvesTheChromaResolutionAtEveryQuality) {
    const struct {
        int quality;
        std::uint8_t lumaSampling; // horizontal and vertical factor of the first component
    } cases[] = {{30, 0x22}, {89, 0x22}, {90, 0x22}, {100, 0x22}};
    for (const auto& c : cases) {
        const Bytes file = encoded(rgbGradient(), c.quality);
        // Sampling is packed as two half-bytes: 0x22 gives the first component two samples each
        // way for every one of a component with 0x11. Counting the fields from FF puts this byte
        // at offset 11.
        const std::size_t sof = frameHeader(file);
        // FF Cn, length(2), precision, height(2), width(2), count, then id and sampling.
        EXPECT_EQ(file[sof + 11], c.lumaSampling) << "quality " << c.quality;
    }
    // Guards against a writer that ignores the quality: with the same picture, the lower setting
    // must give the smaller file.
    EXPECT_LT(encoded(rgbGradient(), 30).size(), encoded(rgbGradient(), 95).size());
}

TEST(JpegWriter, RefusesWhatAJpegCannotHold) {
    const struct {
        cv::Mat pixels;
        // Only a fragment of the message, so the wording around it can change without breaking the
        // test.
        const char* reason;
    } cases[] = {
        {cv::Mat(8, 8, CV_8UC4, cv::Scalar::all(9)), "alpha"},
        {cv::Mat(8, 8, CV_16UC3, cv::Scalar::all(9)), "8 bits"},
        {cv::Mat(8, 8, CV_8UC1, cv::Scalar::all(9)), "RGB"},
        {cv::Mat(), "no picture"},
    };
    for (const auto& c : cases) {
        EncodeRequest request;
        request.pixels = c.pixels;
        Bytes file;
        // encodeJpeg reports failure through its returned text, which is empty on success. A
        // picture wrongly accepted therefore fails here as well.
        EXPECT_THAT(encodeJpeg(request, file), HasSubstr(c.reason));
    }
}

TEST(JpegReader, DecodesOtherWritersFilesExactlyAsOpenCvDoes) {
    // Same library underneath: any difference is a wrong channel order, row
    // stride or colour conversion.
    const cv::Mat rgb = rgbGradient(67, 45); // not a multiple of the 16-pixel blocks
    cv::Mat grey;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    const struct {
        const char* name;
        cv::Mat pixels;
        // A flat list of OpenCV keys, each followed by its value. An empty list leaves OpenCV's
        // defaults in force.
        std::vector<int> params;
    } cases[] = {
        {"baseline", rgb, {}},
        {"progressive", rgb, {cv::IMWRITE_JPEG_PROGRESSIVE, 1}},
        {"optimised, restart intervals",
         rgb,
         {cv::IMWRITE_JPEG_OPTIMIZE, 1, cv::IMWRITE_JPEG_RST_INTERVAL, 2}},
        {"grey", grey, {}},
    };
    for (const auto& c : cases) {
        const Bytes file = opencvJpeg(c.pixels, c.params);
        const DecodedPhoto photo = decodeJpeg(file, true);
        ASSERT_TRUE(photo.ok()) << c.name << ": " << photo.error;
        EXPECT_EQ(photo.colourModel, c.pixels.channels() == 1 ? "Gray" : "RGB") << c.name;
        EXPECT_EQ(photo.pixels.channels(), c.pixels.channels()) << c.name;
        // Both sides decode the same bytes, so the loss from compression cancels out and the
        // tolerance can be zero.
        EXPECT_EQ(fixtures::maxDifference(photo.pixels, opencvDecoded(file, c.pixels.channels())),
                  0)
            << c.name;
        EXPECT_TRUE(photo.icc.empty()) << c.name;
    }
}

TEST(JpegReader, DecodesCjpegsArithmeticAndProgressiveFiles) {
    fixtures::ScratchFolder folder;
    const cv::Mat rgb = rgbGradient();
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    const std::string ppm = folder.file("in.ppm");
    ASSERT_TRUE(cv::imwrite(ppm, bgr));
    for (const std::string flags : {"-arithmetic", "-progressive -quality 95", "-grayscale"}) {
        const std::string out = folder.file("out.jpg");
        // Each round overwrites the same output file. Stopping on a non-zero exit status keeps a
        // failed cjpeg run from being judged by the previous round's picture.
        ASSERT_EQ(std::system(("cjpeg " + flags + " -outfile " + out + " " + ppm).c_str()), 0)
            << "cjpeg (libjpeg-turbo-progs) is needed";
        const DecodedPhoto photo = decodeJpeg(readFile(out), true);
        ASSERT_TRUE(photo.ok()) << flags << ": " << photo.error;
        if (flags == "-grayscale") {
            cv::Mat grey;
            cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
            EXPECT_LT(fixtures::meanDifference(photo.pixels, grey), 2.0);
        } else {
            EXPECT_LT(fixtures::meanDifference(photo.pixels, rgb), 2.0) << flags;
        }
    }
}

TEST(JpegReader, HandsOverExiv2sExifIptcAndXmp) {
    fixtures::ScratchFolder folder;
    const std::string path = folder.file("camera.jpg");
    fixtures::writePixels(path, fixtures::quadrantPattern(32, 24), 72.0f);
    fixtures::addCameraMetadata(path);

    const DecodedPhoto photo = decodeJpeg(readFile(path), false);
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_DOUBLE_EQ(photo.dpiX, 72.0);

    // Eight bytes is the size of a TIFF header. The data has to start with that header, without
    // the identifier that precedes it in the JPEG segment, because the Exiv2 parser below is given
    // it as it stands.
    ASSERT_GE(photo.exif.size(), 8u);
    // The expected marks contain a zero byte, so they are built with an explicit length of 4; a
    // plain literal would lose the trailing zero of the little-endian one.
    const std::string byteOrder(photo.exif.begin(), photo.exif.begin() + 4);
    EXPECT_TRUE(byteOrder == std::string("II*\0", 4) || byteOrder == std::string("MM\0*", 4));
    Exiv2::ExifData exif;
    Exiv2::ExifParser::decode(exif, photo.exif.data(), static_cast<uint32_t>(photo.exif.size()));
    EXPECT_EQ(exif["Exif.Image.Make"].toString(), "LumivoCam");

    Exiv2::IptcData iptc;
    ASSERT_FALSE(photo.iptc.empty());
    ASSERT_EQ(Exiv2::IptcParser::decode(iptc, photo.iptc.data(),
                                        static_cast<uint32_t>(photo.iptc.size())),
              0);
    EXPECT_EQ(iptc["Iptc.Application2.Caption"].toString(), "Harbour at dawn");

    EXPECT_THAT(photo.xmp, StartsWith("<?xpacket"));
    EXPECT_THAT(photo.xmp, HasSubstr("Harbour"));
}

// Main XMP, extended XMP and Exif share the APP1 marker and differ only in their identifier. The
// reader must return the main packet without the extended part and must not take either for Exif.
TEST(JpegReader, TakesTheMainXmpPacketAndTheIptcResourceAmongOthers) {
    const std::string packet = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>main</x:xmpmeta>";
    const Bytes xmp =
        concat({bytesOf(std::string_view("http://ns.adobe.com/xap/1.0/\0", 29)), bytesOf(packet)});
    const Bytes extendedXmp =
        concat({bytesOf(std::string_view("http://ns.adobe.com/xmp/extension/\0", 35)),
                bytesOf("0123456789ABCDEF0123456789ABCDEF"), Bytes(8, 0), bytesOf("<rest/>")});
    // One IPTC dataset: a tag marker, record 2, dataset 0x78, a two-byte length of 3 and the text
    // "Sea". That makes 8 bytes, the size declared in the resource header below.
    const Bytes iptc = {0x1C, 0x02, 0x78, 0x00, 0x03, 'S', 'e', 'a'};
    // A resolution resource (0x03ED) with a one-letter name (padded to two
    // bytes) and an odd-sized IPTC resource after it.
    const Bytes photoshop = concat({bytesOf(std::string_view("Photoshop 3.0\0", 14)),
                                    bytesOf("8BIM"),
                                    {0x03, 0xED, 0x01, 'r', 0, 0, 0, 3, 1, 2, 3, 0},
                                    bytesOf("8BIM"),
                                    {0x04, 0x04, 0x00, 0x00, 0, 0, 0, 8},
                                    iptc});

    Bytes file = encoded(rgbGradient(16, 16), 80);
    // Each call inserts at the front, so the file ends up with main XMP, extended XMP and then the
    // Photoshop segment. The extended part thus comes after the main packet, where it could
    // overwrite it.
    file = withSegment(file, 0xED, photoshop);
    file = withSegment(file, 0xE1, extendedXmp);
    file = withSegment(file, 0xE1, xmp);

    const DecodedPhoto photo = decodeJpeg(file, true);
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_EQ(photo.xmp, packet);
    EXPECT_EQ(photo.iptc, iptc);
    EXPECT_TRUE(photo.exif.empty());
}

TEST(JpegReader, ReadsTheJfifDensityInItsUnit) {
    const struct {
        // Unit 1 is dots per inch and unit 2 dots per centimetre: 118 * 2.54 = 299.72. Unit 0
        // gives only a pixel aspect ratio, so the expected resolution is 0.
        std::uint8_t unit;
        std::uint16_t density;
        double dpi;
    } cases[] = {{1, 300, 300.0}, {2, 118, 299.72}, {0, 1, 0.0}};
    const Bytes file = encoded(rgbGradient(16, 16), 80, {}, 96.0);
    // FF D8, FF E0, length(2), "JFIF\0", version(2), then unit and densities.
    ASSERT_EQ(std::string(file.begin() + 6, file.begin() + 10), "JFIF");
    for (const auto& c : cases) {
        Bytes patched = file;
        patched[13] = c.unit;
        // Densities are stored high byte first, horizontal at 14 and vertical at 16: 300 becomes
        // 01 2C.
        patched[14] = patched[16] = static_cast<std::uint8_t>(c.density >> 8);
        patched[15] = patched[17] = static_cast<std::uint8_t>(c.density & 0xFF);
        const DecodedPhoto photo = decodeJpeg(patched, false);
        ASSERT_TRUE(photo.ok()) << photo.error;
        EXPECT_NEAR(photo.dpiX, c.dpi, 1e-9) << "unit " << int(c.unit);
        EXPECT_NEAR(photo.dpiY, c.dpi, 1e-9) << "unit " << int(c.unit);
    }
}

// Four 16-pixel patches, stored inverted as Photoshop does (255 = no ink):
// cyan ink, full black, no ink, and half black.
cv::Mat invertedCmykPatches() {
    // Channels are in the order cyan, magenta, yellow, black. Each patch covers whole 8-pixel JPEG
    // blocks, so no block contains an edge and the colours stay flat after compression.
    cv::Mat stored(16, 64, CV_8UC4);
    stored(cv::Rect(0, 0, 16, 16)).setTo(cv::Scalar(0, 255, 255, 255));
    stored(cv::Rect(16, 0, 16, 16)).setTo(cv::Scalar(255, 255, 255, 0));
    stored(cv::Rect(32, 0, 16, 16)).setTo(cv::Scalar(255, 255, 255, 255));
    stored(cv::Rect(48, 0, 16, 16)).setTo(cv::Scalar(255, 255, 255, 128));
    return stored;
}

cv::Vec3b patch(const DecodedPhoto& photo, int index) {
    // Samples the centre of a patch, for example row 8, column 56 for index 3. The pixels must be
    // 8-bit with three channels, since `at` reads them as such.
    return photo.pixels.at<cv::Vec3b>(8, index * 16 + 8);
}

TEST(JpegReader, TurnsAdobeCmykIntoRgbByFormulaWithoutAProfile) {
    const DecodedPhoto photo = decodeJpeg(cmykJpeg(invertedCmykPatches(), {}), true);
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_EQ(photo.colourModel, "CMYK");
    ASSERT_EQ(photo.pixels.type(), CV_8UC3);
    EXPECT_TRUE(photo.icc.empty());
    // With inverted samples, each colour is its ink value times black divided by 255. Patch 0
    // gives red 0 * 255 / 255 = 0, and the half-black patch gives 255 * 128 / 255 = 128 in all
    // three channels.
    const cv::Vec3b expected[] = {{0, 255, 255}, {0, 0, 0}, {255, 255, 255}, {128, 128, 128}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_LE(cv::norm(patch(photo, i), expected[i], cv::NORM_INF), 2) << "patch " << i;
    }
}

TEST(JpegReader, TurnsCmykIntoSrgbThroughItsProfile) {
    const std::string path = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << "needs Ghostscript's CMYK profile (libgs-common)";
    }
    const Bytes cmykProfile = readFile(path);
    ASSERT_EQ(profileSpace(cmykProfile), ProfileSpace::Cmyk);
    const Bytes file = cmykJpeg(invertedCmykPatches(), cmykProfile);

    const DecodedPhoto header = decodeJpeg(file, false);
    ASSERT_TRUE(header.ok()) << header.error;
    // Even without decoding pixels, the profile reported is the one the converted pixels will
    // have. Handing over the embedded CMYK profile would mislabel RGB data.
    EXPECT_EQ(header.icc, srgbProfile());

    const DecodedPhoto photo = decodeJpeg(file, true);
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_EQ(photo.colourModel, "CMYK");
    EXPECT_EQ(photo.icc, srgbProfile());
    // Printed cyan is a duller blue-green than the formula's pure (0, 255, 255).
    const cv::Vec3b cyan = patch(photo, 0);
    EXPECT_LT(cyan[0], 100);
    EXPECT_GT(cyan[2], 180);
    // Shows that the profile was really applied: a fallback to the plain formula would land within
    // a couple of levels of (0, 255, 255).
    EXPECT_GT(cv::norm(cyan, cv::Vec3b(0, 255, 255), cv::NORM_INF), 10);
    EXPECT_LT(patch(photo, 1)[0], 60);  // black ink
    EXPECT_GT(patch(photo, 2)[0], 235); // paper white
}

TEST(JpegReader, RefusesDamagedFilesWithAReasonAndPrintsNothing) {
    const Bytes good = encoded(rgbGradient(), 85);
    const std::size_t scan = scanData(good);
    Bytes markerInScan = good;
    // An end-of-image marker in the middle of the coded data.
    markerInScan[scan + (good.size() - scan) / 2] = 0xFF;
    markerInScan[scan + (good.size() - scan) / 2 + 1] = 0xD9;
    // (Missing Huffman tables are no damage: decoders fall back on the
    // standard ones, which the writer uses.)
    Bytes noQuantisationTables = good;
    for (std::size_t i = 2; i + 1 < scan; ++i) {
        if (noQuantisationTables[i] == 0xFF && noQuantisationTables[i + 1] == 0xDB) {
            // Only the marker byte changes, so the segment length still fits and the rest of the
            // header parses as before. That is why this damage need not show in a header-only
            // read.
            noQuantisationTables[i + 1] = 0xEE; // the tables become an APP14 segment
        }
    }
    const struct {
        const char* name;
        Bytes file;
        bool headerFails; // also when only the header is read
    } cases[] = {
        {"empty", {}, true},
        {"start-of-image only", Bytes(good.begin(), good.begin() + 2), true},
        {"cut in the header", Bytes(good.begin(), good.begin() + 100), true},
        {"cut in the first quarter of the scan",
         Bytes(good.begin(), good.begin() + scan + (good.size() - scan) / 4), false},
        {"cut before the end-of-image marker", Bytes(good.begin(), good.end() - 2), false},
        {"marker in the scan", markerInScan, false},
        {"quantisation tables missing", noQuantisationTables, false},
        {"PNG bytes", bytesOf("\x89PNG\r\n\x1a\n0000IHDR"), true},
    };
    for (const auto& c : cases) {
        for (const bool withPixels : {false, true}) {
            // For damage beyond the header, a header-only read may well succeed, so the test makes
            // no demand on it.
            if (!withPixels && !c.headerFails) {
                continue;
            }
            // libjpeg's default handlers print to standard error, so capturing it shows whether
            // any message escaped instead of going into `error`. The capture is closed before the
            // checks, leaving their own output untouched.
            testing::internal::CaptureStderr();
            const DecodedPhoto photo = decodeJpeg(c.file, withPixels);
            const std::string printed = testing::internal::GetCapturedStderr();
            EXPECT_FALSE(photo.ok()) << c.name;
            EXPECT_THAT(photo.error, StartsWith("damaged image data (")) << c.name;
            // Rows decoded before the damage was met must not be handed over as if they were a
            // picture.
            EXPECT_TRUE(photo.pixels.empty()) << c.name;
            EXPECT_EQ(printed, "") << c.name;
        }
    }
}

TEST(JpegReader, RefusesAHugeDeclaredCanvasBeforeDecoding) {
    const Bytes good = encoded(rgbGradient(), 85);
    const std::size_t sof = frameHeader(good);
    // Both sides fit the 16-bit fields and stay below libjpeg's own limit of 65500, so the refusal
    // has to come from the reader. At three bytes a pixel, 20000 squared would already take 1.2
    // GB.
    for (const int side : {20000, 60000}) {
        Bytes crafted = good;
        // FF Cn, length(2), precision, then height and width.
        crafted[sof + 5] = crafted[sof + 7] = static_cast<std::uint8_t>(side >> 8);
        crafted[sof + 6] = crafted[sof + 8] = static_cast<std::uint8_t>(side & 0xFF);
        for (const bool withPixels : {false, true}) {
            const DecodedPhoto photo = decodeJpeg(crafted, withPixels);
            EXPECT_EQ(photo.error,
                      implausibleSizeProblem(side, side, static_cast<long long>(crafted.size())));
            // Without this, the comparison above would also pass if the size check found no
            // problem and both texts were empty.
            EXPECT_FALSE(photo.error.empty());
            EXPECT_TRUE(photo.pixels.empty());
        }
    }
}

} // namespace
} // namespace lumivo::codecs
