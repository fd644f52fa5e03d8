#include "editor/ProgressEstimate.h"

#include <gtest/gtest.h>
#include <limits>

namespace lumivo {
namespace {

TEST(ProgressEstimate, WholeSecondsWithHalfSecondFloorAndExportSurcharge) {
    EXPECT_EQ(estimatedRunSeconds(1'000'000, 2'000'000, false), 0.5);
    EXPECT_EQ(estimatedRunSeconds(1'000'000, 2'000'000, true), 2.5);
    EXPECT_EQ(estimatedRunSeconds(5'900'000, 1'000'000, false), 5.0);
    EXPECT_EQ(estimatedRunSeconds(24'000'000, 2'000'000, true), 14.0);
    // An unmeasurable rate never divides by zero.
    EXPECT_EQ(estimatedRunSeconds(1'000'000, 0, false), 0.5);
}

TEST(ProgressEstimate, TenSecondEstimateTicksByPointTwoAndHaltsAtNinePointSevenFive) {
    double counter = 0;
    counter = progressTick(counter, 10.0);
    EXPECT_DOUBLE_EQ(counter, 0.2);
    for (int i = 0; i < 100; ++i) {
        counter = progressTick(counter, 10.0);
    }
    EXPECT_DOUBLE_EQ(counter, 9.75);
}

TEST(ProgressEstimate, RateFromBenchmark) {
    EXPECT_EQ(pixelsPerSecond(1'000'000, 0.5), 2'000'000);
    EXPECT_EQ(pixelsPerSecond(1'000'000, 3.0), 333'333);
    // Nothing timed (both engine steps off): very fast.
    EXPECT_EQ(pixelsPerSecond(1'000'000, 0.0), std::numeric_limits<std::int64_t>::max());
}

} // namespace
} // namespace lumivo
