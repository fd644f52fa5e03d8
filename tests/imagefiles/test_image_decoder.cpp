#include "imagefiles/ImageDecoder.h"
#include "imagefiles/PhotoFile.h"
#include "imagefiles/PictureHelpers.h"
#include "tests/imagefiles/PhotoFixtures.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivo {
namespace {

using fixtures::ScratchFolder;

TEST(ImageDecoder, EveryOrientationDecodesUpright) {
    ScratchFolder folder;
    const cv::Mat upright = fixtures::quadrantPattern(12, 8);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        // Store the picture the way a camera with this orientation would.
        const PictureRef stored = RotateWithEXIF(makePicture(upright.clone()), orientation);
        ASSERT_NE(stored, nullptr);
        const std::string path = folder.file(std::to_string(orientation) + "-turned.png");
        fixtures::writePixels(path, stored->pixels());
        fixtures::addCameraMetadata(path, {.orientation = orientation, .thumbnail = false});

        const DecodeResult result = decodeUprightPicture(path);
        ASSERT_TRUE(result.ok()) << result.error;
        EXPECT_EQ(fixtures::maxDifference(result.picture->pixels(), upright), 0.0);
        EXPECT_EQ(result.picture->size(), (SizeF{12.0, 8.0}));
    }
}

TEST(ImageDecoder, GreyDeepAndTransparentFilesBecomePremultipliedRgba) {
    ScratchFolder folder;
    struct Case {
        const char* name;
        cv::Mat pixels;
        cv::Vec4b expected;
    };
    const Case cases[] = {
        {"grey.png", cv::Mat(4, 5, CV_8UC1, cv::Scalar(90)), {90, 90, 90, 255}},
        {"grey-alpha.png", cv::Mat(4, 5, CV_8UC2, cv::Scalar(200, 128)), {100, 100, 100, 128}},
        {"deep.png", cv::Mat(4, 5, CV_16UC3, cv::Scalar(65535, 32896, 0)), {255, 128, 0, 255}},
        {"rgba.png", cv::Mat(4, 5, CV_8UC4, cv::Scalar(200, 100, 50, 128)), {100, 50, 25, 128}},
        {"clear.png", cv::Mat(4, 5, CV_8UC4, cv::Scalar(200, 100, 50, 0)), {0, 0, 0, 0}},
        {"rgb.tiff", cv::Mat(4, 5, CV_8UC3, cv::Scalar(1, 2, 3)), {1, 2, 3, 255}},
        {"rgb.bmp", cv::Mat(4, 5, CV_8UC3, cv::Scalar(7, 8, 9)), {7, 8, 9, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        fixtures::writePixels(path, c.pixels);
        const DecodeResult result = decodeUprightPicture(path);
        ASSERT_TRUE(result.ok()) << result.error;
        const cv::Mat& rgba = result.picture->pixels();
        ASSERT_EQ(rgba.type(), CV_8UC4);
        ASSERT_EQ(rgba.size(), cv::Size(5, 4));
        const cv::Vec4b pixel = rgba.at<cv::Vec4b>(3, 4);
        for (int ch = 0; ch < 4; ++ch) {
            EXPECT_NEAR(pixel[ch], c.expected[ch], 1) << "channel " << ch;
        }
    }
}

// Colour files are decoded a strip of rows at a time: pictures of one strip,
// of several with a shorter last one, and a single row must all come out
// whole, in red-green-blue-alpha order, alpha opaque; a JPEG as OpenCV's own
// decoder gives it (the same library underneath).
TEST(ImageDecoder, ColourFilesDecodeWholeAcrossStrips) {
    ScratchFolder folder;
    cv::RNG rng(5);
    for (const cv::Size size : {cv::Size(1000, 1001), cv::Size(7, 3), cv::Size(3001, 1)}) {
        cv::Mat rgb(size, CV_8UC3);
        rng.fill(rgb, cv::RNG::UNIFORM, 0, 256);
        for (const char* extension : {".png", ".tiff", ".jpg"}) {
            SCOPED_TRACE(::testing::Message() << size << extension);
            const std::string path = folder.file("strips" + std::to_string(size.width) + extension);
            fixtures::writePixels(path, rgb);
            cv::Mat expected;
            if (std::string(extension) == ".jpg") {
                cv::cvtColor(cv::imread(path, cv::IMREAD_COLOR), expected, cv::COLOR_BGR2RGBA);
            } else {
                cv::cvtColor(rgb, expected, cv::COLOR_RGB2RGBA);
            }
            const DecodeResult result = decodeUprightPicture(path);
            ASSERT_TRUE(result.ok()) << result.error;
            EXPECT_EQ(fixtures::maxDifference(result.picture->pixels(), expected), 0.0);
        }
    }
}

TEST(ImageDecoder, BadFilesAreRefusedWithAReason) {
    ScratchFolder folder;
    const std::string text = folder.file("letter.jpg");
    std::ofstream(text) << "Dear reader, this is text.\n";

    const std::string good = folder.file("good.jpg");
    fixtures::writePixels(good, fixtures::rgbOf(fixtures::quadrantPattern(64, 48)));
    const std::string bytes = fixtures::readBytes(good);
    const std::string truncated = folder.file("truncated.jpg");
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    const std::string png = folder.file("good.png");
    fixtures::writePixels(png, fixtures::quadrantPattern(64, 48));
    const std::string pngBytes = fixtures::readBytes(png);
    const std::string brokenPng = folder.file("broken.png");
    std::ofstream(brokenPng, std::ios::binary) << pngBytes.substr(0, pngBytes.size() / 2);
    const std::string empty = folder.file("empty.png");
    std::ofstream(empty).flush();

    for (const std::string& path :
         {folder.file("missing.jpg"), text, truncated, brokenPng, empty, folder.path().string()}) {
        SCOPED_TRACE(path);
        const DecodeResult result = decodeUprightPicture(path);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.picture, nullptr);
        EXPECT_FALSE(result.error.empty());
    }
}

// The CRC of a PNG chunk (type and data), as the format defines it.
std::uint32_t pngCrc(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
        }
    }
    return ~crc;
}

void putBigEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
    }
}

// A tiny PNG whose header claims a picture far past the limit must be refused
// at once, not after taking gigabytes of memory (or being killed for it).
TEST(ImageDecoder, AHeaderClaimingAHugePictureIsRefusedBeforeDecoding) {
    ScratchFolder folder;
    const std::string small = folder.file("small.png");
    fixtures::writePixels(small, fixtures::quadrantPattern(16, 8));
    std::string bytes = fixtures::readBytes(small);
    // IHDR follows the 8-byte signature: length (4), "IHDR" (4), width, height, ...
    ASSERT_EQ(bytes.substr(12, 4), "IHDR");
    putBigEndian(bytes, 16, 60000);
    putBigEndian(bytes, 20, 60000);
    putBigEndian(bytes, 29, pngCrc(bytes.substr(12, 17)));
    const std::string huge = folder.file("huge.png");
    std::ofstream(huge, std::ios::binary) << bytes;

    const DecodeResult result = decodeUprightPicture(huge);
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find("too large"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("60000 x 60000"), std::string::npos) << result.error;
}

TEST(ImageDecoder, ReadableExtensionsAreThoseOfThePhotoFormats) {
    for (const char* ext : {"jpg", "JPEG", "png", "tif", "tiff", "bmp", "gif", "webp"}) {
        EXPECT_TRUE(isReadableImageExtension(ext)) << ext;
    }
    for (const char* ext : {"mp4", "txt", "", "null", "sgi", "exr", "dpx", "psd", "rla", "hdr"}) {
        EXPECT_FALSE(isReadableImageExtension(ext)) << ext;
    }
}

// A GIF of one pixel whose logical screen is 65535 x 65535.
std::string gifWithHugeScreen() {
    std::string gif = "GIF89a";
    gif += std::string("\xFF\xFF\xFF\xFF\x80\x00\x00", 7);              // screen, 2-colour table
    gif += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);                  // the colour table
    gif += std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10); // one 1 x 1 image
    gif += std::string("\x02\x02\x44\x01\x00\x3B", 6);                  // its LZW data, the end
    return gif;
}

// Files of formats that are not photos, or whose readers were hurt by them,
// are refused with a reason and never crash or stall the process.
TEST(ImageDecoder, FormatsOutsideThePhotoTableAndOddFilesAreRefused) {
    ScratchFolder folder;
    const cv::Mat pattern = fixtures::quadrantPattern(16, 8);

    const std::string sgi = folder.file("picture.sgi");
    fixtures::writePixels(sgi, fixtures::rgbOf(pattern));
    const std::string sgiAsPng = folder.file("picture-sgi.png");
    std::ofstream(sgiAsPng, std::ios::binary) << fixtures::readBytes(sgi);

    // An OpenEXR file with nothing but an alpha channel.
    const std::string alphaExr = folder.file("alpha.exr");
    {
        auto out = OIIO::ImageOutput::create(alphaExr);
        ASSERT_NE(out, nullptr);
        OIIO::ImageSpec layout(4, 4, 1, OIIO::TypeDesc::HALF);
        layout.channelnames = {"A"};
        layout.alpha_channel = 0;
        const std::vector<float> alpha(16, 0.5f);
        ASSERT_TRUE(out->open(alphaExr, layout));
        ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, alpha.data()));
        ASSERT_TRUE(out->close());
    }
    // The same kind of picture as a TIFF, a format that is decoded.
    const std::string alphaTiff = folder.file("alpha.tiff");
    {
        auto out = OIIO::ImageOutput::create(alphaTiff);
        OIIO::ImageSpec layout(4, 4, 1, OIIO::TypeDesc::UINT8);
        layout.channelnames = {"A"};
        layout.alpha_channel = 0;
        const std::vector<unsigned char> alpha(16, 128);
        ASSERT_TRUE(out->open(alphaTiff, layout));
        ASSERT_TRUE(out->write_image(OIIO::TypeDesc::UINT8, alpha.data()));
        ASSERT_TRUE(out->close());
    }

    const std::string hugeGif = folder.file("screen.gif");
    std::ofstream(hugeGif, std::ios::binary) << gifWithHugeScreen();

    // A 300-byte PNG that declares 17000 x 17000 pixels.
    std::string png = fixtures::readBytes([&] {
        const std::string small = folder.file("small.png");
        fixtures::writePixels(small, pattern);
        return small;
    }());
    putBigEndian(png, 16, 17000);
    putBigEndian(png, 20, 17000);
    putBigEndian(png, 29, pngCrc(png.substr(12, 17)));
    const std::string tinyHuge = folder.file("tiny-huge.png");
    std::ofstream(tinyHuge, std::ios::binary) << png;

    struct Case {
        std::string path;
        const char* reason;
        bool opens; // the file's header and metadata can be read (a size is refused as the
                    // header is read, before anything else)
    };
    const Case cases[] = {
        {sgi, "not supported (sgi)", false},
        {sgiAsPng, "not a readable image", false},
        {alphaExr, "not supported (openexr)", false},
        {hugeGif, "too large to edit (65535 x 65535 pixels", false},
        {tinyHuge, "cannot hold 17000 x 17000 pixels", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const DecodeResult result = decodeUprightPicture(c.path);
        EXPECT_FALSE(result.ok());
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
        EXPECT_EQ(PhotoFile(c.path).metaInfoDict != nullptr, c.opens);
    }
    // Alpha alone is either refused or shown; it never crashes.
    const DecodeResult alpha = decodeUprightPicture(alphaTiff);
    if (!alpha.ok()) {
        EXPECT_NE(alpha.error.find("no colour channels"), std::string::npos) << alpha.error;
    }
}

TEST(ImageDecoder, AnUnreadableFileIsReportedAsSuch) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every file; the refusal cannot be seen";
    }
    ScratchFolder folder;
    const std::string path = folder.file("private.png");
    fixtures::writePixels(path, fixtures::quadrantPattern(4, 4));
    ::chmod(path.c_str(), 0);
    const DecodeResult result = decodeUprightPicture(path);
    EXPECT_EQ(result.error, "permission denied");
}

} // namespace
} // namespace lumivo
