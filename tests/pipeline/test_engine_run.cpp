#include "engine/enhance.h"
#include "imagefiles/TemporaryImageFile.h"
#include "pipeline/EngineRun.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

namespace lumivo {
namespace {

namespace fs = std::filesystem;

// A premultiplied picture with gradients, noise and, when asked, a band of
// partly transparent and fully transparent pixels.
PictureRef testPicture(int width, int height, bool withAlpha) {
    cv::Mat rgba(height, width, CV_8UC4);
    cv::Mat noise(height, width, CV_8UC1);
    cv::randu(noise, 0, 40);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uchar alpha =
                !withAlpha || y < height / 2 ? 255 : static_cast<uchar>(x * 255 / width);
            const uchar n = noise.at<uchar>(y, x);
            rgba.at<cv::Vec4b>(y, x) =
                cv::Vec4b(static_cast<uchar>(x * 200 / width + n),
                          static_cast<uchar>(y * 200 / height), static_cast<uchar>(60 + n), alpha);
        }
    }
    cv::cvtColor(rgba, rgba, cv::COLOR_RGBA2mRGBA);
    return makePicture(rgba);
}

class EngineRun : public ::testing::Test {
protected:
    // The engine driven through its files: the picture written as PNG, the
    // file entry points, the result read back.
    PictureRef throughFiles(const PictureRef& picture, const EngineSwitches& s) const {
        const std::string input = (dir_ / "in.png").string();
        const std::string output = (dir_ / "out.png").string();
        EXPECT_TRUE(saveImageInSelectedFormat(kPNG_TYPE, input, picture));
        if (s.hdr) {
            applyHDRalgoUsingOpenCv(input.c_str(), output.c_str(), s.level, s.colour ? 1 : 0);
        }
        if (s.contrast) {
            const std::string from = s.hdr ? output : input;
            applySlrmsr(from.c_str(), output.c_str(), 0);
        }
        return readTemporaryImageFile(output);
    }

    test::TempFolder folder_{"lumivo-engine-run"};
    const fs::path dir_ = folder_.path();
};

TEST_F(EngineRun, NoStepReturnsTheSamePicture) {
    const PictureRef picture = testPicture(8, 6, false);
    EXPECT_EQ(getHDROfImage(picture, EngineSwitches{}), picture);
}

// The run in memory must give exactly the colour the engine's file entry
// points give for the same picture, for every step combination; the
// picture's alpha passes through the engine unchanged.
TEST_F(EngineRun, GivesTheSamePixelsAsTheEngineThroughItsFiles) {
    const EngineSwitches cases[] = {
        {.hdr = true, .level = 1, .colour = true, .contrast = false},
        {.hdr = true, .level = 4, .colour = false, .contrast = false},
        {.hdr = true, .level = 3, .colour = true, .contrast = true},
        {.hdr = false, .level = 0, .colour = false, .contrast = true},
    };
    for (const bool withAlpha : {false, true}) {
        const PictureRef picture = testPicture(61, 43, withAlpha);
        for (const EngineSwitches& switches : cases) {
            SCOPED_TRACE(testing::Message()
                         << "alpha " << withAlpha << ", hdr " << switches.hdr << ", level "
                         << switches.level << ", contrast " << switches.contrast);
            const PictureRef expected = throughFiles(picture, switches);
            ASSERT_NE(expected, nullptr);
            ASSERT_TRUE(isOpaque(expected->pixels()));
            // The files' opaque colour with the picture's alpha put back.
            cv::Mat expectedPixels = expected->pixels().clone();
            cv::Mat alpha;
            cv::extractChannel(picture->pixels(), alpha, 3);
            cv::insertChannel(alpha, expectedPixels, 3);
            cv::cvtColor(expectedPixels, expectedPixels, cv::COLOR_RGBA2mRGBA);
            std::string error;
            const PictureRef result = getHDROfImage(picture, switches, &error);
            ASSERT_NE(result, nullptr) << error;
            EXPECT_TRUE(error.empty());
            EXPECT_NE(result, picture);
            ASSERT_EQ(result->pixels().size(), expected->pixels().size());
            EXPECT_EQ(cv::norm(result->pixels(), expectedPixels, cv::NORM_INF), 0.0);
            EXPECT_EQ(isOpaque(result->pixels()), !withAlpha);
        }
    }
}

// A picture handed over alone lends its memory to every stage, the engine's
// input and the result included; the pixels must be those of a run on a
// picture the caller keeps, which must come back untouched.
TEST_F(EngineRun, APictureHandedOverAloneGivesTheSamePixels) {
    const EngineSwitches cases[] = {
        {.hdr = true, .level = 3, .colour = true, .contrast = true},
        {.hdr = false, .level = 0, .colour = false, .contrast = true},
    };
    // Large enough that the contrast step works in place too.
    const PictureRef kept = testPicture(1301, 1103, false);
    const cv::Mat before = kept->pixels().clone();
    for (const EngineSwitches& switches : cases) {
        SCOPED_TRACE(testing::Message() << "hdr " << switches.hdr);
        const PictureRef shared = getHDROfImage(kept, switches);
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(cv::norm(kept->pixels(), before, cv::NORM_INF), 0.0);

        PictureRef alone = makePicture(before.clone());
        const uchar* memory = alone->pixels().data;
        const PictureRef result = getHDROfImage(std::move(alone), switches);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->pixels().data, memory);
        ASSERT_EQ(result->pixels().type(), CV_8UC4);
        EXPECT_EQ(cv::norm(result->pixels(), shared->pixels(), cv::NORM_INF), 0.0);
    }
}

TEST_F(EngineRun, NoPictureGivesNoResultAndAReason) {
    const EngineSwitches hdr{.hdr = true, .level = 1, .colour = true, .contrast = false};
    for (const PictureRef& picture : {PictureRef(), std::make_shared<Picture>()}) {
        std::string error;
        EXPECT_EQ(getHDROfImage(picture, hdr, &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
} // namespace lumivo
