// The retinex parts' own rules, on tiny hand-made pictures.
#include "engine/BlendWeights.h"
#include "engine/Retinex.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace lumivo {
namespace {

// Checks single retinex stages on pictures small enough to work out the expected samples by hand:
// the spray size rule, white balance, illumination estimate, division by the illumination,
// blending and blend weights. Most cases aim at the edges, such as zero divisors, black areas,
// clipping and extreme levels. The final test instead computes its expected weights with OpenCV
// and demands the same bits.
TEST(Retinex, SpraySizeFromLevel) {
    struct Case {
        int level, n;
    };
    // The pairs follow (9 - level) / 2 cut toward zero: level 2 gives 7 / 2 = 3 and level 12 gives
    // -3 / 2 = -1. Level -30000 would give 15004 and is held at the maximum. For INT_MIN the
    // subtraction would not fit an int.
    for (Case c :
         {Case{0, 4}, Case{1, 4}, Case{2, 3}, Case{9, 0}, Case{10, 0}, Case{12, -1}, Case{-1, 5},
          Case{-20000, 10004}, Case{-30000, kMaxSpraySize}, Case{INT_MIN, kMaxSpraySize}})
        EXPECT_EQ(spraySizeForLevel(c.level), c.n) << "level " << c.level;
}

TEST(Retinex, WhiteBalanceOfBlackIsBlackAndABrightPixelIsClipped) {
    cv::Mat wb;
    RandomMemorySpraysRetinexPerformWhiteBalance(cv::Mat::zeros(9, 11, CV_8UC3), wb, 1, 4, 255.0,
                                                 1.0);
    EXPECT_EQ(cv::countNonZero(wb.reshape(1)), 0);

    // No spray point can be brighter than the one bright pixel: its ratio is
    // clipped to 1, which is 255, and 254 on blue.
    cv::Mat picture(7, 7, CV_8UC3, cv::Scalar::all(10));
    picture.at<cv::Vec3b>(3, 3) = cv::Vec3b(200, 150, 100);
    RandomMemorySpraysRetinexPerformWhiteBalance(picture, wb, 1, 4, 255.0, 1.0);
    EXPECT_EQ(wb.at<cv::Vec3b>(3, 3), cv::Vec3b(254, 255, 255));

    // Without any spray point every maximum is 0, replaced by 1.
    RandomMemorySpraysRetinexPerformWhiteBalance(picture, wb, 1, 0, 255.0, 1.0);
    // The corner sample 10 divided by the substituted 1 is 10, clipped to 1, so even a dim pixel
    // comes out at full brightness.
    EXPECT_EQ(wb.at<cv::Vec3b>(0, 0), cv::Vec3b(254, 255, 255));
}

TEST(Retinex, IlluminationOfBlackAreasIsZeroNotNaN) {
    // The patch's centre lies two box windows deep inside it.
    cv::Mat picture(70, 70, CV_8UC3, cv::Scalar(90, 120, 150));
    // The patch spans 5 to 64, so the nearest lit pixel is 30 away from (35, 35). A 25-wide window
    // reaches 12 pixels, two in a row reach 24, and no light gets to the centre.
    picture(cv::Rect(5, 5, 60, 60)).setTo(cv::Scalar::all(0));
    cv::Mat illumination;
    LightRandomMemorySpraysRetinexEstimateLocalIlumination(picture, illumination, 1, 4, 25, 25,
                                                           255.0, 1.0);
    ASSERT_EQ(illumination.type(), CV_64FC3);
    // checkRange fails on NaN and infinity, which a zero divided by zero in the black patch would
    // leave behind.
    EXPECT_TRUE(cv::checkRange(illumination));
    // Zero up to the rounding left in the box filter's running sums.
    EXPECT_LT(cv::norm(illumination.at<cv::Vec3d>(35, 35)), 1e-12);
    EXPECT_GT(illumination.at<cv::Vec3d>(69, 69)[1], 0.0);
}

TEST(Retinex, ApplyIlluminationCapsBelowTheUpperBound) {
    cv::Mat picture(1, 3, CV_8UC3);
    picture.at<cv::Vec3b>(0, 0) = cv::Vec3b(255, 100, 10);
    picture.at<cv::Vec3b>(0, 1) = cv::Vec3b(60, 60, 60);
    picture.at<cv::Vec3b>(0, 2) = cv::Vec3b(7, 0, 9);
    cv::Mat illumination(1, 3, CV_64FC3);
    // Each sample is divided by its illumination: 255 / 1 = 255 and 100 / 0.25 = 400 are both
    // capped at 254, while 10 / 1 stays 10.
    illumination.at<cv::Vec3d>(0, 0) = cv::Vec3d(1.0, 0.25, 1.0);
    // 60 / 0.2352941 lands just above 255, so it tests the cap right at the bound; its neighbours
    // give 60 / 0.5 = 120 and 60 / 2 = 30.
    illumination.at<cv::Vec3d>(0, 1) = cv::Vec3d(0.5, 0.2352941, 2.0);
    illumination.at<cv::Vec3d>(0, 2) = cv::Vec3d(0.0, 0.0, 0.5);
    cv::Mat result;
    ApplyIllumination(picture, illumination, result, 255.0);
    ASSERT_EQ(result.type(), CV_8UC3);
    EXPECT_EQ(result.at<cv::Vec3b>(0, 0), cv::Vec3b(254, 254, 10));
    EXPECT_EQ(result.at<cv::Vec3b>(0, 1), cv::Vec3b(120, 254, 30));
    EXPECT_EQ(result.at<cv::Vec3b>(0, 2), cv::Vec3b(0, 0, 18)); // zero divisor gives 0
}

TEST(Retinex, CombineImagesBlendsAndCapsOnEightBitGreys) {
    struct Case {
        const char* what;
        int depth;
        cv::Vec3d a, b;
        double w;
        cv::Vec3d expected;
    };
    // The blend is a * w + b * (1 - w): 100 * 0.3 + 200 * 0.7 = 170, and with a weight above 1,
    // 600 * 1.5 - 300 * 0.5 = 750. For the black source this alone would give b, so the expected
    // zeros come from the cap.
    const Case cases[] = {
        {"white keeps its value at weight 1",
         CV_8U,
         {255, 255, 255},
         {10, 20, 30},
         1.0,
         {255, 255, 255}},
        {"weighted blend", CV_8U, {100, 40, 0}, {200, 140, 100}, 0.3, {170, 110, 70}},
        {"black source stays black", CV_8U, {0, 0, 0}, {50, 60, 70}, 0.0, {0, 0, 0}},
        {"cap measured on the 8-bit version of b",
         CV_16U,
         {1, 1, 1},
         {3000, 3000, 3000},
         0.0,
         {3000, 3000, 3000}},
        {"16-bit weights above 1", CV_16U, {600, 600, 600}, {300, 300, 300}, 1.5, {750, 750, 750}},
    };
    for (const Case& c : cases) {
        cv::Mat a(1, 1, CV_MAKETYPE(c.depth, 3)), b(1, 1, CV_64FC3), w(1, 1, CV_64F);
        cv::Mat(1, 1, CV_64FC3, cv::Scalar(c.a[0], c.a[1], c.a[2])).convertTo(a, c.depth);
        b.at<cv::Vec3d>(0, 0) = c.b;
        w.at<double>(0, 0) = c.w;
        cv::Mat result;
        CombineImages(a, b, result, w);
        ASSERT_EQ(result.type(), a.type()) << c.what;
        // Reading the result as double lets one expected type serve both depths; the values are
        // whole numbers, so exact equality holds.
        cv::Mat asDouble;
        result.convertTo(asDouble, CV_64F);
        EXPECT_EQ(asDouble.at<cv::Vec3d>(0, 0), c.expected) << c.what;
    }
}

// The weights row by row must equal cv::pow over the whole picture, whose
// last elements (past the last full vector) get slightly different bits.
TEST(Retinex, BlendWeightsEqualPowOverTheWholePicture) {
    struct Case {
        int rows, cols, depth;
    };
    cv::RNG rng(5);
    for (Case c :
         {Case{37, 41, CV_8U}, Case{3, 5, CV_8U}, Case{1, 131, CV_16U}, Case{29, 33, CV_16U},
          Case{130, 1, CV_8U}, Case{23, 29, CV_32F}, Case{2, 70, CV_32F}}) {
        SCOPED_TRACE(::testing::Message() << c.rows << "x" << c.cols << " depth " << c.depth);
        cv::Mat picture(c.rows, c.cols, CV_MAKETYPE(c.depth, 3));
        // The upper limit is exclusive for integers, so 256 yields 0 to 255. Float samples go up
        // to 400, past the bound of 255, so that weights above 1 occur too.
        rng.fill(picture, cv::RNG::UNIFORM, 0,
                 c.depth == CV_8U ? 256 : (c.depth == CV_16U ? 65536 : 400));
        cv::Mat grey, w;
        cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
        grey.convertTo(w, CV_64F);
        // Divided element by element, because OpenCV's matrix-by-scalar division may multiply by
        // the reciprocal and differ in the last bit.
        for (int y = 0; y < w.rows; ++y)
            for (int x = 0; x < w.cols; ++x)
                w.at<double>(y, x) = w.at<double>(y, x) / 255.0;
        cv::pow(w, 0.55, w);

        // The argument's value is unused; it only carries the sample type that selects the
        // template.
        auto check = [&](auto sample) {
            using T = decltype(sample);
            const BlendWeights<T> weights(picture, 0.55, 255.0);
            std::vector<double> row(c.cols);
            for (int y = 0; y < c.rows; ++y) {
                // The first argument is the index of the row's first pixel in the whole picture,
                // for example 2 * 41 = 82 for row 2 of a 41-wide one. The row needs it to know
                // which elements belong to the picture's tail. Widening before the multiplication
                // keeps the product from overflowing int.
                weights.row(static_cast<long long>(y) * c.cols, grey.ptr<T>(y), c.cols, row.data());
                ASSERT_EQ(std::memcmp(row.data(), w.ptr<double>(y), sizeof(double) * c.cols), 0)
                    << "row " << y;
            }
        };
        if (c.depth == CV_8U)
            check(uchar{});
        else if (c.depth == CV_16U)
            check(ushort{});
        else
            check(float{});
    }
}

} // namespace
} // namespace lumivo
