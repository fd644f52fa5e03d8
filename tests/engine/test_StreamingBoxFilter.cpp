// The streaming box filter must give cv::boxFilter's values bit for bit,
// whatever the picture size, kernel, channel count and band height.
#include "engine/StreamingBoxFilter.h"

#include <cstring>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace lumivo {
namespace {

cv::Mat filterInBands(const cv::Mat& source, int ksize, int band) {
    StreamingBoxFilter filter(source.rows, source.cols, source.channels(), ksize, band);
    cv::Mat out(source.size(), source.type());
    for (int y = 0; y < source.rows || filter.emitted() < source.rows;) {
        y = std::min(source.rows, y + band);
        filter.addRows(y, [&](int row, double* dst) {
            std::memcpy(dst, source.ptr<double>(row), sizeof(double) * filter.width());
        });
        filter.emitRows(filter.ready(), [&](int row) { return out.ptr<double>(row); });
    }
    return out;
}

TEST(StreamingBoxFilter, MatchesOpenCvBitForBit) {
    struct Case {
        int rows, cols, channels, ksize, band;
    };
    const Case cases[] = {
        {61, 47, 3, 25, 8}, {61, 47, 3, 25, 64}, {30, 200, 1, 5, 4}, {9, 13, 3, 25, 2},
        {1, 40, 3, 25, 1},  {40, 1, 3, 25, 3},   {1, 1, 1, 5, 1},    {17, 19, 1, 3, 5},
        {33, 29, 3, 9, 7},  {12, 70, 2, 4, 5},   {25, 25, 1, 1, 6},  {100, 3, 3, 25, 16},
    };
    cv::RNG rng(99);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rows << "x" << c.cols << "x" << c.channels << " k "
                                          << c.ksize << " band " << c.band);
        // Values over a wide range, so that any change in the order of the
        // additions shows in the last bits.
        cv::Mat source(c.rows, c.cols, CV_64FC(c.channels));
        rng.fill(source, cv::RNG::UNIFORM, 0.0, 1.0);
        cv::Mat scale(c.rows, c.cols, CV_64FC(c.channels));
        rng.fill(scale, cv::RNG::UNIFORM, -8.0, 12.0);
        cv::exp(scale * 2.3, scale);
        source = source.mul(scale);

        cv::Mat expected;
        cv::boxFilter(source, expected, -1, cv::Size(c.ksize, c.ksize));
        cv::Mat actual = filterInBands(source, c.ksize, c.band);
        ASSERT_EQ(actual.size(), expected.size());
        for (int row = 0; row < c.rows; ++row)
            ASSERT_EQ(std::memcmp(actual.ptr(row), expected.ptr(row), c.cols * source.elemSize()),
                      0)
                << "row " << row;
    }
}

TEST(StreamingBoxFilter, KernelZeroPassesRowsThrough) {
    cv::Mat source(5, 4, CV_64FC3);
    cv::randu(source, -3.0, 3.0);
    cv::Mat out = filterInBands(source, 0, 2);
    EXPECT_EQ(cv::norm(out, source, cv::NORM_INF), 0.0);
}

} // namespace
} // namespace lumivo
