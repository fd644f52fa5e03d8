// The in-memory operations' own promises beyond the file entry points.
#include "engine/EnhanceInMemory.h"
#include "tests/engine/TestPictures.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace lumivo {
namespace {

// The HDR step on red-green-blue-alpha input must equal the blue-green-red
// step with its channels reordered, alpha ignored on the way in and opaque on
// the way out: on photos and noise, odd sizes, sizes that are not whole CLAHE
// tiles, with and without the colour planes.
TEST(EnhanceInMemory, HdrOnRgbaEqualsHdrOnBgrReordered) {
    cv::RNG rng(11);
    cv::Mat noise(301, 517, CV_8UC3);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    const cv::Mat pictures[] = {testing::photoCrop(1001, 667), testing::photoCrop(7, 5),
                                testing::photoCrop(1, 1), noise};
    for (const cv::Mat& bgr : pictures) {
        cv::Mat rgba;
        cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
        cv::Mat alpha(rgba.size(), CV_8UC1);
        rng.fill(alpha, cv::RNG::UNIFORM, 0, 256);
        cv::insertChannel(alpha, rgba, 3);
        struct Case {
            int clip, colour;
        };
        for (Case c : {Case{1, 1}, Case{4, 0}, Case{2, 2}}) {
            SCOPED_TRACE(::testing::Message()
                         << bgr.size() << " clip " << c.clip << " colour " << c.colour);
            cv::Mat expected;
            cv::cvtColor(hdrOperation(bgr.clone(), c.clip, c.colour), expected, cv::COLOR_BGR2RGBA);
            const cv::Mat actual = hdrOperationRgba(rgba, c.clip, c.colour);
            ASSERT_EQ(actual.type(), CV_8UC4);
            ASSERT_EQ(actual.size(), expected.size());
            EXPECT_EQ(cv::norm(actual, expected, cv::NORM_INF), 0.0);
        }
    }
    EXPECT_TRUE(hdrOperationRgba(cv::Mat(), 1, 1).empty());
    EXPECT_TRUE(hdrOperationRgba(cv::Mat(4, 4, CV_8UC3, cv::Scalar::all(9)), 1, 1).empty());
}

// A picture handed over alone lends its memory to the step's planes and
// result; one that the caller still shares must come back untouched. Both give
// the same result, in either channel order.
TEST(EnhanceInMemory, HdrReusesOnlyAPictureHandedOverAlone) {
    const cv::Mat bgr = testing::photoCrop(641, 427);
    cv::Mat rgba;
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    struct Case {
        const cv::Mat& picture;
        cv::Mat (*step)(cv::Mat, int, int) noexcept;
    };
    for (const Case& c : {Case{bgr, hdrOperation}, Case{rgba, hdrOperationRgba}}) {
        SCOPED_TRACE(c.picture.channels());
        const cv::Mat before = c.picture.clone();
        const cv::Mat shared = c.step(c.picture, 2, 1);
        EXPECT_EQ(cv::norm(c.picture, before, cv::NORM_INF), 0.0);
        EXPECT_NE(shared.data, c.picture.data);

        cv::Mat alone = c.picture.clone();
        const uchar* memory = alone.data;
        const cv::Mat result = c.step(std::move(alone), 2, 1);
        EXPECT_EQ(result.data, memory); // the handed-over memory holds the result
        ASSERT_EQ(result.type(), shared.type());
        EXPECT_EQ(cv::norm(result, shared, cv::NORM_INF), 0.0);
    }
}

// The contrast step writes a large picture handed over alone in place, rows
// behind every read of them; the result must equal the one into fresh memory,
// and a picture the caller still shares must come back untouched.
TEST(EnhanceInMemory, ContrastInPlaceEqualsContrastIntoFreshMemory) {
    const cv::Mat picture = testing::photoCrop(1301, 1103); // above the in-place size
    const cv::Mat before = picture.clone();
    const cv::Mat shared = contrastEnhancement(picture, 0);
    EXPECT_EQ(cv::norm(picture, before, cv::NORM_INF), 0.0);
    ASSERT_EQ(shared.type(), CV_8UC3);

    cv::Mat alone = picture.clone();
    const uchar* memory = alone.data;
    const cv::Mat result = contrastEnhancement(std::move(alone), 0);
    EXPECT_EQ(result.data, memory);
    EXPECT_EQ(cv::norm(result, shared, cv::NORM_INF), 0.0);
}

} // namespace
} // namespace lumivo
