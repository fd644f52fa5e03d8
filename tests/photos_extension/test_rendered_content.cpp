// The JPEG handed to the host: the whole render, complete or not at all.
#include "photos_extension/RenderedContent.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

namespace lumivo::extension {
namespace {

namespace fs = std::filesystem;

class RenderedContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("lumivo-rendered-" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static Picture gradient(int width, int height) {
        cv::Mat rgba(height, width, CV_8UC4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                rgba.at<cv::Vec4b>(y, x) = {uchar(x * 255 / width), uchar(y * 255 / height), 90,
                                            255};
            }
        }
        return Picture(rgba);
    }

    fs::path dir_;
};

TEST_F(RenderedContentTest, WritesTheWholePictureAsJpeg) {
    const fs::path out = dir_ / "render.out"; // the host's name, whatever its extension
    ASSERT_EQ(writeRenderedContent(gradient(123, 77), out.string()), "");
    std::ifstream file(out, std::ios::binary);
    char magic[3] = {};
    file.read(magic, 3);
    EXPECT_EQ(static_cast<unsigned char>(magic[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(magic[1]), 0xD8);
    const cv::Mat back = cv::imread(out.string(), cv::IMREAD_COLOR);
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back.cols, 123);
    EXPECT_EQ(back.rows, 77);
    // Red grows to the right, green downwards (BGR order in OpenCV).
    EXPECT_GT(back.at<cv::Vec3b>(40, 120)[2], back.at<cv::Vec3b>(40, 2)[2] + 150);
    EXPECT_GT(back.at<cv::Vec3b>(75, 60)[1], back.at<cv::Vec3b>(2, 60)[1] + 150);
}

TEST_F(RenderedContentTest, AFailedWriteLeavesNoFileAndKeepsAnOlderOne) {
    EXPECT_NE(writeRenderedContent(gradient(8, 8), (dir_ / "missing" / "x.jpg").string()), "");
    EXPECT_FALSE(fs::exists(dir_ / "missing"));

    EXPECT_NE(writeRenderedContent(Picture(), (dir_ / "empty.jpg").string()), "");
    EXPECT_FALSE(fs::exists(dir_ / "empty.jpg"));

    // A read-only folder: the older file stays as it was.
    const fs::path old = dir_ / "old.jpg";
    std::ofstream(old) << "older";
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    const bool writable = std::ofstream(dir_ / "probe").good(); // root ignores permissions
    if (!writable) {
        EXPECT_NE(writeRenderedContent(gradient(8, 8), old.string()), "");
        std::ifstream in(old);
        std::string content;
        in >> content;
        EXPECT_EQ(content, "older");
    }
    fs::permissions(dir_, fs::perms::owner_all);
}

} // namespace
} // namespace lumivo::extension
