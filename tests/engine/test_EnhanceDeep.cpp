// The 16-bit engine steps: the 8-bit steps' look, with the fine levels kept.
#include "engine/EnhanceInMemory.h"
#include "engine/FineClahe.h"
#include "tests/engine/TestPictures.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace lumivo {
namespace {

// A 16-bit photo with levels between the 8-bit ones: the benchmark photo,
// slightly blurred in floating point, on the 0..65535 scale (BGR order).
cv::Mat deepPhoto(int width, int height) {
    cv::Mat photo;
    testing::photoCrop(width, height).convertTo(photo, CV_32F, 257.0);
    cv::GaussianBlur(photo, photo, cv::Size(0, 0), 1.2);
    photo.convertTo(photo, CV_16U);
    return photo;
}

cv::Mat toEightBits(const cv::Mat& deep) {
    cv::Mat narrow;
    deep.convertTo(narrow, CV_8U, 1.0 / 257.0);
    return narrow;
}

double meanDifference(const cv::Mat& a, const cv::Mat& b) {
    return cv::norm(a, b, cv::NORM_L1) / static_cast<double>(a.total() * a.channels());
}

// A plane that holds only 8-bit levels (times 257) must be equalised as
// cv::CLAHE equalises the 8-bit plane: same tiles, padding, clipping and
// blending, up to the 8-bit table's rounding. Sizes the grid divides and
// sizes it does not, tiny tiles, no clipping and strong clipping.
TEST(FineClahe, MatchesEightBitClaheOnEightBitLevels) {
    struct Case {
        int width, height;
        double clip;
    };
    const Case cases[] = {{640, 480, 1}, {641, 427, 2}, {64, 64, 1}, {37, 21, 4},
                          {320, 200, 0}, {333, 256, 9}, {8, 8, 1},   {1, 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " clip " << c.clip);
        cv::Mat narrow;
        cv::cvtColor(testing::photoCrop(c.width, c.height), narrow, cv::COLOR_BGR2GRAY);
        cv::Mat deep;
        narrow.convertTo(deep, CV_16U, 257.0);

        cv::Mat expected;
        cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(c.clip, cv::Size(8, 8));
        clahe->apply(narrow, expected);
        cv::Mat equalised;
        fineClahe(deep, equalised, c.clip);
        ASSERT_EQ(equalised.type(), CV_32FC1);
        EXPECT_LE(cv::norm(toEightBits(equalised), expected, cv::NORM_INF), 1.0);
    }
}

// A narrow 16-bit gradient (2,000 consecutive levels in the mid-tones) keeps
// its levels: the curve between two 8-bit knots is a line, not a step, so
// equalising spreads the levels without leaving wide gaps.
TEST(FineClahe, KeepsTheLevelsOfANarrowGradient) {
    cv::Mat plane(64, 2000, CV_16UC1);
    for (int x = 0; x < plane.cols; ++x) {
        plane.col(x).setTo(31000 + x);
    }
    cv::Mat equalised;
    fineClahe(plane, equalised, 1.0);
    equalised.convertTo(plane, CV_16U);
    cv::Mat sorted;
    cv::sort(plane.reshape(1, 1), sorted, cv::SORT_ASCENDING);
    int distinct = 1, widestGap = 0;
    for (int i = 1; i < sorted.cols; ++i) {
        const int gap = sorted.at<ushort>(i) - sorted.at<ushort>(i - 1);
        distinct += gap > 0;
        widestGap = std::max(widestGap, gap);
    }
    EXPECT_GE(distinct, 1000);
    EXPECT_LE(widestGap, 4);
}

TEST(FineClahe, RefusesOtherTypes) {
    cv::Mat narrow(8, 8, CV_8UC1, cv::Scalar(3)), result;
    EXPECT_THROW(fineClahe(narrow, result, 1.0), cv::Exception);
}

// The 16-bit HDR step reduced to 8 bits looks like the 8-bit step on the
// photo reduced to 8 bits: a mean difference of at most 2 levels, at several
// clip limits, with and without the colour planes, with and without alpha.
// (With the colour planes at clip limits of 5 and more the 8-bit step
// posterises them, a jump of several levels per input level, and the 16-bit
// curve between those levels is up to 3 levels away from it on average.)
TEST(EnhanceDeep, HdrLooksLikeTheEightBitStep) {
    const cv::Mat bgr = deepPhoto(800, 533);
    cv::Mat rgb, rgba;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    struct Case {
        int clip, colour;
        bool alpha;
    };
    for (const Case c : {Case{1, 1, false}, Case{2, 1, true}, Case{3, 1, false}, Case{5, 0, true},
                         Case{9, 0, false}}) {
        SCOPED_TRACE(::testing::Message()
                     << "clip " << c.clip << " colour " << c.colour << " alpha " << c.alpha);
        const cv::Mat deep = hdrOperation16(c.alpha ? rgba.clone() : rgb.clone(), c.clip, c.colour);
        ASSERT_EQ(deep.type(), CV_16UC3);
        cv::Mat expected;
        cv::cvtColor(hdrOperation(toEightBits(bgr), c.clip, c.colour), expected, cv::COLOR_BGR2RGB);
        const double mean = meanDifference(toEightBits(deep), expected);
        RecordProperty("meanDifference", std::to_string(mean));
        EXPECT_LE(mean, 2.0);
    }
}

// The contrast step keeps 16 bits and the 8-bit step's look.
TEST(EnhanceDeep, ContrastLooksLikeTheEightBitStep) {
    const cv::Mat bgr = deepPhoto(400, 300);
    for (const int level : {0, 3}) {
        SCOPED_TRACE(level);
        const cv::Mat deep = contrastEnhancement16(bgr.clone(), level);
        ASSERT_EQ(deep.type(), CV_16UC3);
        const cv::Mat expected = contrastEnhancement(toEightBits(bgr), level);
        EXPECT_LE(meanDifference(toEightBits(deep), expected), 2.0);
        // Levels between the 8-bit ones survive.
        int offGrid = 0;
        for (auto it = deep.begin<cv::Vec3w>(); it != deep.end<cv::Vec3w>(); ++it) {
            offGrid += (*it)[1] % 257 != 0;
        }
        EXPECT_GT(offGrid, static_cast<int>(deep.total() / 2));
    }
}

TEST(EnhanceDeep, RefusesEmptyAndOtherTypes) {
    EXPECT_TRUE(hdrOperation16(cv::Mat(), 1, 1).empty());
    EXPECT_TRUE(hdrOperation16(cv::Mat(4, 4, CV_8UC3, cv::Scalar::all(9)), 1, 1).empty());
    EXPECT_TRUE(hdrOperation16(cv::Mat(4, 4, CV_16UC1, cv::Scalar::all(9)), 1, 1).empty());
    EXPECT_TRUE(contrastEnhancement16(cv::Mat(), 0).empty());
    EXPECT_TRUE(contrastEnhancement16(cv::Mat(4, 4, CV_8UC3, cv::Scalar::all(9)), 0).empty());
}

} // namespace
} // namespace lumivo
