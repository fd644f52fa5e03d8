#include "pipeline/EngineRun.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace lumivo {
namespace {

namespace fs = std::filesystem;

class EngineRun : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "lumivo-engine-run-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    static PictureRef gradient(int width, int height) {
        cv::Mat rgba(height, width, CV_8UC4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                rgba.at<cv::Vec4b>(y, x) =
                    cv::Vec4b(static_cast<uchar>(x * 8), static_cast<uchar>(y * 8), 60, 255);
            }
        }
        return makePicture(rgba);
    }

    bool folderIsEmpty() const { return fs::is_empty(dir_); }

    fs::path dir_;
};

TEST_F(EngineRun, NoStepReturnsTheSamePictureAndWritesNothing) {
    const PictureRef picture = gradient(8, 6);
    EXPECT_EQ(getHDROfImage(picture, "photo.jpg", EngineSwitches{}, dir_.string()), picture);
    EXPECT_TRUE(folderIsEmpty());
}

TEST_F(EngineRun, EachStepCombinationGivesAPictureOfTheSameSizeAndCleansUp) {
    const EngineSwitches cases[] = {
        {.hdr = true, .level = 1, .colour = true, .contrast = false},
        {.hdr = true, .level = 3, .colour = false, .contrast = true},
        {.hdr = false, .level = 0, .colour = false, .contrast = true},
    };
    for (const EngineSwitches& switches : cases) {
        const PictureRef picture = gradient(24, 16);
        std::string error;
        const PictureRef result =
            getHDROfImage(picture, "holiday.JPG", switches, dir_.string(), &error);
        ASSERT_NE(result, nullptr) << error;
        EXPECT_NE(result, picture);
        EXPECT_EQ(result->pixelWidth(), 24);
        EXPECT_EQ(result->pixelHeight(), 16);
        EXPECT_TRUE(error.empty());
        EXPECT_TRUE(folderIsEmpty()) << "engine files left behind";
    }
}

TEST_F(EngineRun, FileNamesFollowTheProcessedFile) {
    EXPECT_EQ(engineInputPath("/t", "a.b.jpg"), "/t/InputForHDRAlgo_a.b.jpg");
    EXPECT_EQ(engineOutputPath("/t", "a.b.jpg"), "/t/OutputtForHDRAlgo_a.b.png");
}

TEST_F(EngineRun, FailuresGiveNoPictureAReasonAndNoFiles) {
    std::string error;
    const EngineSwitches hdr{.hdr = true, .level = 1, .colour = true, .contrast = false};
    EXPECT_EQ(getHDROfImage(nullptr, "photo.jpg", hdr, dir_.string(), &error), nullptr);
    EXPECT_FALSE(error.empty());

    error.clear();
    const fs::path missing = dir_ / "no-such-folder";
    EXPECT_EQ(getHDROfImage(gradient(8, 6), "photo.jpg", hdr, missing.string(), &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(folderIsEmpty());
}

} // namespace
} // namespace lumivo
