/*
 * Checks the BMP codec and the camera RAW decoder on files made by the tests or loaded as seeds.
 * The BMP tests encode random pixels with bmpOf, then patch header fields with putU32 or cut the
 * bytes short before decoding, so the encoder's output is the base for the top-down and damage
 * cases; one header is laid out by hand. The RAW tests go from patches through linearDng, where
 * libtiff writes a DNG, to decodeRaw. A decoder's second argument asks for the pixels: with false,
 * decodeRaw gives the size and no samples.
 */
#include "imagefiles/ColourProfiles.h"
#include "imagefiles/codecs/BmpCodec.h"
#include "imagefiles/codecs/RawCodec.h"
#include "tests/imagefiles/CodecMutations.h"
#include "tests/imagefiles/PhotoFixtures.h"

#include <cstring>
#include <gtest/gtest.h>
#include <tiffio.h>

namespace lumivo::codecs {
namespace {

using fixtures::ScratchFolder;

// Built from the string's pointer and length, so the string must stay alive while the view is
// used. A temporary lasts until the end of the full expression, which is why view(linearDng(...))
// works inside a decode call.
ByteView view(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// Overwrites four bytes in place, lowest byte first: 14000 is 0x36B0 and becomes B0 36 00 00.
// There is no bounds check, so at + 3 must lie inside the buffer.
void putU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// An empty text from the encoder means success. EXPECT is used because ASSERT cannot stand in a
// function that returns a value; after a failure the test goes on with whatever was written.
Bytes bmpOf(const cv::Mat& pixels, double dpi = 0.0) {
    EncodeRequest request;
    request.pixels = pixels;
    request.dpiX = request.dpiY = dpi;
    request.icc = srgbProfile(); // not stored: BMP is written without one
    Bytes file;
    EXPECT_EQ(encodeBmp(request, file), "");
    return file;
}

cv::Mat randomPixels(int width, int height, int type) {
    cv::Mat pixels(height, width, type);
    cv::randu(pixels, cv::Scalar::all(0), cv::Scalar::all(256));
    return pixels;
}

TEST(BmpSignature, NeedsBmAndAKnownHeaderSize) {
    Bytes file = bmpOf(randomPixels(3, 2, CV_8UC3));
    EXPECT_TRUE(isBmp(file));
    EXPECT_TRUE(isBmp(ByteView(file).first(2)));
    putU32(file, 14, 41);
    EXPECT_FALSE(isBmp(file));
    EXPECT_FALSE(isBmp(view("BA\x10\0")));
    EXPECT_FALSE(isBmp(view("B")));
}

TEST(BmpRoundTrip, RgbAndGreyComeBackExactlyWithTheirResolution) {
    struct Case {
        int type;
        const char* model;
        double dpi;
    };
    for (const Case& c : {Case{CV_8UC3, "RGB", 300.0}, Case{CV_8UC1, "Gray", 72.0}}) {
        // 37 columns: rows padded to four bytes.
        const cv::Mat pixels = randomPixels(37, 21, c.type);
        const Bytes file = bmpOf(pixels, c.dpi);
        const DecodedPhoto photo = decodeBmp(file, true);
        ASSERT_TRUE(photo.ok()) << photo.error;
        EXPECT_EQ(photo.width, 37);
        EXPECT_EQ(photo.height, 21);
        EXPECT_EQ(photo.colourModel, c.model);
        EXPECT_FALSE(photo.hasAlpha);
        EXPECT_TRUE(photo.icc.empty());
        // BMP stores whole pixels per metre, so an exact match depends on rounding: the nearest
        // value to 300 dpi is 11811, which reads as 299.9994, and to 72 dpi it is 2835, which
        // reads as 72.009.
        EXPECT_EQ(photo.dpiX, c.dpi);
        EXPECT_EQ(photo.dpiY, c.dpi);
        EXPECT_EQ(fixtures::maxDifference(photo.pixels, pixels), 0.0) << c.model;
    }
}

TEST(BmpRoundTrip, TopDownRowsAndOtherWritersFile) {
    // Negative height: the rows are stored from the top.
    const cv::Mat rgb = randomPixels(9, 7, CV_8UC3);
    // With a positive height the bottom row comes first in the file. Flipping beforehand puts the
    // top row of rgb there, so changing the sign alone makes the file read as rgb.
    cv::Mat upsideDown;
    cv::flip(rgb, upsideDown, 0);
    Bytes file = bmpOf(upsideDown);
    // The height field sits 8 bytes into the header that follows the 14-byte file header. -7 is
    // stored as 0xFFFFFFF9, and the decoder must still report a height of 7.
    putU32(file, 22, static_cast<std::uint32_t>(-7));
    const DecodedPhoto topDown = decodeBmp(file, true);
    ASSERT_TRUE(topDown.ok()) << topDown.error;
    EXPECT_EQ(topDown.height, 7);
    EXPECT_EQ(fixtures::maxDifference(topDown.pixels, rgb), 0.0);

    ScratchFolder folder("lumivo-bmp");
    fixtures::writePixels(folder.file("other.bmp"), rgb);
    const std::string other = fixtures::readBytes(folder.file("other.bmp"));
    const DecodedPhoto photo = decodeBmp(view(other), true);
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_EQ(fixtures::maxDifference(photo.pixels, rgb), 0.0);
}

// A BITMAPV5HEADER file of 2 x 1 pixels with a profile after the pixels.
TEST(BmpRoundTrip, EmbeddedProfileOfAVersion5HeaderIsRead) {
    const Bytes profile = rgbProfile(kDisplayP3Primaries, {ToneCurve::Kind::Srgb}, "Display P3");
    constexpr std::size_t kHeader = 124;
    constexpr std::size_t kPixels = 14 + kHeader;
    // Two 24-bit pixels take 6 bytes and the row is padded to 8, giving 138 + 8 = 146 bytes.
    // Starting from zeros also settles the padding and the high bytes of the two-byte fields.
    Bytes file(kPixels + 8, 0);
    file[0] = 'B';
    file[1] = 'M';
    putU32(file, 10, kPixels);
    putU32(file, 14, kHeader);
    putU32(file, 18, 2);                    // width
    putU32(file, 22, 1);                    // height
    file[26] = 1;                           // planes
    file[28] = 24;                          // bits per pixel
    putU32(file, 14 + 56, 0x4D424544);      // 'MBED'
    // Counted from the header at byte 14: 124 + 8 = 132 leads to byte 146, where the profile is
    // appended below.
    putU32(file, 14 + 112, kHeader + 8);    // profile offset from the header's start
    putU32(file, 14 + 116, profile.size()); // profile size
    const std::uint8_t bgr[6] = {10, 20, 30, 40, 50, 60};
    std::memcpy(file.data() + kPixels, bgr, 6);
    file.insert(file.end(), profile.begin(), profile.end());
    // Comes after the insert, because the stored file size has to include the profile.
    putU32(file, 2, file.size());

    const DecodedPhoto photo = decodeBmp(file, true);
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_EQ(photo.icc, profile);
    ASSERT_EQ(photo.pixels.type(), CV_8UC3);
    EXPECT_EQ(photo.pixels.at<cv::Vec3b>(0, 0), cv::Vec3b(30, 20, 10));
    EXPECT_EQ(photo.pixels.at<cv::Vec3b>(0, 1), cv::Vec3b(60, 50, 40));
}

TEST(BmpWriting, RefusesAlphaDeepSamplesAndNothing) {
    const std::pair<cv::Mat, const char*> cases[] = {
        {cv::Mat(), "no pixels"},
        {cv::Mat(2, 2, CV_8UC4, cv::Scalar::all(9)), "without alpha"},
        {cv::Mat(2, 2, CV_16UC3, cv::Scalar::all(9)), "8-bit"},
    };
    for (const auto& [pixels, reason] : cases) {
        EncodeRequest request;
        request.pixels = pixels;
        Bytes file;
        EXPECT_NE(encodeBmp(request, file).find(reason), std::string::npos) << reason;
    }
}

// The cuts fall in the file header, in the info header, amid the pixels and one byte before the
// end. A row of 40 * 3 = 120 bytes needs no padding, so even the last cut loses a real sample.
TEST(BmpDamage, CutOrHugeFilesAreRefusedQuietly) {
    const Bytes file = bmpOf(randomPixels(40, 30, CV_8UC3));
    testing::internal::CaptureStderr();
    for (const std::size_t keep :
         {std::size_t{10}, std::size_t{30}, file.size() / 2, file.size() - 1}) {
        const DecodedPhoto photo = decodeBmp(ByteView(file).first(keep), true);
        EXPECT_NE(photo.error.find("damaged image data ("), std::string::npos)
            << keep << ": " << photo.error;
        EXPECT_TRUE(photo.pixels.empty());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // The two sizes get different reasons: 100000 a side is ten billion pixels, while 14000 a side
    // would need 588 million bytes at three bytes a pixel, against the 3600 of the real picture.
    const std::pair<std::uint32_t, const char*> sizes[] = {{100000, "too large to edit"},
                                                           {14000, "cannot hold"}};
    for (const auto& [side, reason] : sizes) {
        Bytes huge = file;
        putU32(huge, 18, side);
        putU32(huge, 22, side);
        const DecodedPhoto photo = decodeBmp(huge, true);
        EXPECT_NE(photo.error.find(reason), std::string::npos) << side << ": " << photo.error;
    }
}

TEST(BmpDamage, DamagedCopiesAreRefusedOrDecodedWhole) {
    for (const char* name : {"rgb.bmp", "rgba.bmp"}) {
        test::expectRefusedOrWhole(name, test::fuzzSeed(std::string("corpus/decoder/") + name),
                                   decodeBmp);
    }
}

// A linear DNG (three samples a pixel, camera space = linear sRGB) written
// with libtiff: the simplest file LibRaw develops.
constexpr std::uint16_t kLinearRaw = 34892; // DNG's photometric interpretation

// Returns the file's bytes rather than a path, since the scratch folder is removed on return. The
// orientation only goes into a tag; the samples are stored as given.
std::string linearDng(const cv::Mat& linear16, int orientation = ORIENTATION_TOPLEFT) {
    ScratchFolder folder("lumivo-dng");
    const std::string path = folder.file("fixture.dng");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, linear16.cols);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, linear16.rows);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, kLinearRaw);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, linear16.rows);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tiff, TIFFTAG_MAKE, "Lumivo");
    TIFFSetField(tiff, TIFFTAG_MODEL, "Fixture");
    const std::uint8_t version[4] = {1, 4, 0, 0};
    TIFFSetField(tiff, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Lumivo Fixture");
    // XYZ (D65) to linear sRGB.
    const float matrix[9] = {3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f,
                             0.0415f, 0.0557f,  -0.2040f, 1.0570f};
    TIFFSetField(tiff, TIFFTAG_COLORMATRIX1, 9, matrix);
    TIFFSetField(tiff, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
    const float neutral[3] = {1.0f, 1.0f, 1.0f};
    TIFFSetField(tiff, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    // clone gives one unbroken block even for a view into a larger matrix. The single strip is
    // written as one run of bytes, 64 * 48 * 6 = 18432 for most of the pictures here.
    const cv::Mat rows = linear16.clone();
    EXPECT_GE(TIFFWriteEncodedStrip(tiff, 0, rows.data,
                                    static_cast<tmsize_t>(rows.total() * rows.elemSize())),
              0);
    // Closing writes out the TIFF directory, so it has to come before the file is read.
    TIFFClose(tiff);
    return fixtures::readBytes(path);
}

// Left half red, right half green, a grey bottom row band.
cv::Mat patches(int width, int height) {
    cv::Mat linear(height, width, CV_16UC3, cv::Scalar(30000, 2000, 2000));
    linear(cv::Rect(width / 2, 0, width - width / 2, height)).setTo(cv::Scalar(2000, 30000, 2000));
    return linear;
}

TEST(Raw, NothingIsRecognisedByItsBytes) {
    EXPECT_FALSE(isRaw(view(linearDng(patches(8, 6)))));
    EXPECT_FALSE(isRaw({}));
}

TEST(Raw, LinearDngDevelopsToSixteenBitSrgb) {
    const std::string dng = linearDng(patches(64, 48));
    const DecodedPhoto header = decodeRaw(view(dng), false);
    ASSERT_TRUE(header.ok()) << header.error;
    EXPECT_EQ(header.width, 64);
    EXPECT_EQ(header.height, 48);
    EXPECT_TRUE(header.pixels.empty());

    const DecodedPhoto photo = decodeRaw(view(dng), true);
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_EQ(photo.colourModel, "RGB");
    EXPECT_EQ(photo.icc, srgbProfile());
    EXPECT_TRUE(photo.upright);
    EXPECT_TRUE(photo.exif.empty());
    ASSERT_EQ(photo.pixels.type(), CV_16UC3);
    ASSERT_EQ(photo.pixels.size(), cv::Size(64, 48));
    // Row comes before column: column 10 is in the red half, 54 in the green one, which starts at
    // 32. The sRGB curve alone takes the linear 30000 and 2000 to about 0.71 and 0.19, so a factor
    // of 2 leaves room for LibRaw's processing.
    const cv::Vec3w red = photo.pixels.at<cv::Vec3w>(24, 10);
    const cv::Vec3w green = photo.pixels.at<cv::Vec3w>(24, 54);
    EXPECT_GT(red[0], 2 * red[1]) << red;
    EXPECT_GT(green[1], 2 * green[0]) << green;
}

TEST(Raw, OrientationIsAppliedAndReported) {
    // Orientation 6: the stored picture is turned a quarter clockwise upright.
    const DecodedPhoto photo =
        decodeRaw(view(linearDng(patches(64, 48), ORIENTATION_RIGHTTOP)), true);
    ASSERT_TRUE(photo.ok()) << photo.error;
    EXPECT_EQ(photo.width, 48);
    EXPECT_EQ(photo.height, 64);
    ASSERT_EQ(photo.pixels.size(), cv::Size(48, 64));
    // The stored left (red) half is now the top.
    const cv::Vec3w top = photo.pixels.at<cv::Vec3w>(10, 24);
    // A clockwise turn takes stored column x to row x, so this pixel comes from stored row 23,
    // column 10.
    EXPECT_GT(top[0], 2 * top[1]) << top;
}

TEST(Raw, DamagedOrForeignFilesAreRefusedQuietly) {
    const std::string dng = linearDng(patches(64, 48));
    testing::internal::CaptureStderr();
    const DecodedPhoto cut = decodeRaw(view(dng.substr(0, dng.size() / 2)), true);
    const DecodedPhoto foreign = decodeRaw(view(std::string(4000, 'x')), true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(cut.ok());
    EXPECT_TRUE(cut.pixels.empty());
    EXPECT_EQ(foreign.error, "not a camera RAW file LibRaw can read");
}

TEST(Raw, DamagedCopiesAreRefusedOrDecodedWhole) {
    const std::string dng = linearDng(patches(32, 24));
    test::expectRefusedOrWhole("dng", Bytes(dng.begin(), dng.end()), decodeRaw);
}

} // namespace
} // namespace lumivo::codecs
