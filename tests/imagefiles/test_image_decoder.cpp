#include "imagefiles/ImageDecoder.h"
#include "imagefiles/PictureHelpers.h"
#include "tests/imagefiles/PhotoFixtures.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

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

TEST(ImageDecoder, ReadableExtensionsComeFromTheDecoder) {
    for (const char* ext : {"jpg", "JPEG", "png", "tif", "tiff", "bmp", "gif", "webp"}) {
        EXPECT_TRUE(isReadableImageExtension(ext)) << ext;
    }
    for (const char* ext : {"mp4", "txt", "", "null"}) {
        EXPECT_FALSE(isReadableImageExtension(ext)) << ext;
    }
}

} // namespace
} // namespace lumivo
