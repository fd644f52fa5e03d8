// The spray walk's points against a literal walk (cv::RNG, std::sin and
// std::cos, one draw after the other), and the pieces that let it draw in
// parallel: generator jumps and the fast offsets.
#include "engine/DrawOffsets.h"
#include "engine/MultiplyWithCarry.h"
#include "engine/SprayWalk.h"

#include <cmath>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <vector>

namespace lumivo {
namespace {

struct WalkCase {
    int rows, cols, sprays, n;
    double radiusFactor;
};

void PrintTo(const WalkCase& c, std::ostream* out) {
    *out << c.rows << "x" << c.cols << " sprays " << c.sprays << " n " << c.n << " radius factor "
         << c.radiusFactor;
}

// The accepted points of every spray, in order, drawn one by one.
std::vector<std::vector<int>> literalWalk(const WalkCase& c) {
    const long long pixels = static_cast<long long>(c.rows) * c.cols;
    std::vector<std::vector<int>> accepted(c.sprays);
    cv::RNG rng(0xffffffffULL);
    const int radius = sprayRadius(c.rows, c.cols, c.radiusFactor);
    for (long long p = 0; p < pixels; ++p) {
        const int row0 = static_cast<int>(p / c.cols), col0 = static_cast<int>(p % c.cols);
        for (int k = 0; k < c.sprays; ++k) {
            while (static_cast<long long>(accepted[k].size()) - p < c.n) {
                double u1 = static_cast<double>(rng);
                double u2 = static_cast<double>(rng);
                double angle = u1 * 6.283185307179586, length = u2 * radius;
                int r = static_cast<int>(std::sin(angle) * length + row0);
                int col = static_cast<int>(std::cos(angle) * length + col0);
                if (r >= 0 && r < c.rows && col >= 0 && col < c.cols)
                    accepted[k].push_back(r * c.cols + col);
            }
        }
    }
    return accepted;
}

// Walks the whole picture in uneven pieces and compares every pixel's points.
void expectWalkMatches(const WalkCase& c, const std::vector<std::vector<int>>& expected,
                       int drawsPerBlock, int blocksPerRefill, bool parallel = true) {
    const long long pixels = static_cast<long long>(c.rows) * c.cols;
    SprayWalk walk(c.rows, c.cols, c.sprays, c.n, c.radiusFactor, 997, drawsPerBlock,
                   blocksPerRefill);
    walk.setParallel(parallel);
    for (long long first = 0, piece = 1; first < pixels; piece = piece * 3 % 997 + 1) {
        const long long last = std::min(pixels, first + piece);
        walk.walk(first, last);
        for (int k = 0; k < c.sprays; ++k)
            for (long long p = first; p < last; ++p)
                for (int j = 0; j < c.n; ++j)
                    ASSERT_EQ(walk.points(k)[p - first + j], expected[k][p + j])
                        << "pixel " << p << " spray " << k << " point " << j;
        first = last;
    }
}

// Radius factor 0.001 gives radius 0 here: every offset is exactly 0, so
// every draw takes the exact sine and cosine.
const WalkCase kWalkCases[] = {
    {211, 173, 1, 4, 1.0}, {40, 300, 2, 3, 0.7},  {1, 500, 1, 1, 1.0},  {300, 1, 1, 5, 2.0},
    {16, 16, 3, 20, 0.2},  {20, 30, 1, 3, 0.001}, {9, 11, 2, 2, 0.001},
};

// Draws computed by parallel loops and on the walking thread alone.
TEST(SprayWalk, MatchesALiteralWalk) {
    for (const WalkCase& c : kWalkCases) {
        const auto expected = literalWalk(c);
        for (const bool parallel : {true, false}) {
            SCOPED_TRACE(::testing::PrintToString(c) + (parallel ? " parallel" : " serial"));
            expectWalkMatches(c, expected, SprayWalk::kDrawsPerBlock, SprayWalk::kBlocksPerRefill,
                              parallel);
        }
    }
}

// The parallel blocks of draws must give the serial walk's points whatever
// the number of threads and wherever the blocks begin and end (block sizes
// that are not multiples of the generator lanes included).
TEST(SprayWalk, ParallelDrawsEqualTheSerialWalkForAnyThreadCount) {
    const int before = cv::getNumThreads();
    const WalkCase cases[] = {{211, 173, 1, 4, 1.0}, {40, 300, 2, 3, 0.7}};
    for (const WalkCase& c : cases) {
        const auto expected = literalWalk(c);
        for (int threads : {1, 2, 3, 7}) {
            cv::setNumThreads(threads);
            struct Blocks {
                int draws, perRefill;
            };
            for (Blocks b : {Blocks{37, 5}, Blocks{4096, 3}, Blocks{1, 64}}) {
                SCOPED_TRACE(::testing::Message()
                             << ::testing::PrintToString(c) << ", " << threads << " threads, "
                             << b.draws << " draws per block, " << b.perRefill << " per refill");
                expectWalkMatches(c, expected, b.draws, b.perRefill);
            }
        }
    }
    cv::setNumThreads(before);
}

TEST(MultiplyWithCarry, StepsAndJumpsFollowCvRng) {
    cv::RNG rng(0xffffffffULL);
    MultiplyWithCarry stepped(0xffffffffULL);
    std::vector<std::uint64_t> states{stepped.state()};
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(stepped.next(), rng.next()) << "step " << i;
        ASSERT_EQ(stepped.state(), rng.state) << "step " << i;
        states.push_back(stepped.state());
    }
    for (std::uint64_t steps : {0ULL, 1ULL, 2ULL, 4ULL, 999ULL, 4096ULL, 5000ULL}) {
        MultiplyWithCarry jumped(0xffffffffULL);
        jumped.jump(MultiplyWithCarry::jumpMultiplier(steps));
        EXPECT_EQ(jumped.state(), states[steps]) << steps << " steps";
    }
    // Jumps add up: 1234 then 3000 steps from an arbitrary position.
    MultiplyWithCarry twice(states[17]);
    twice.jump(MultiplyWithCarry::jumpMultiplier(1234));
    twice.jump(MultiplyWithCarry::jumpMultiplier(3000));
    EXPECT_EQ(twice.state(), states[17 + 1234 + 3000]);
}

// Fast offsets: the floor of the exact product wherever they are not marked
// for the exact path, the mark wherever a product is within rounding distance
// of an integer, and the same with and without AVX2.
TEST(DrawOffsets, FloorsAgreeWithTheExactProductsOrAreMarked) {
    constexpr double kTwoPi = 6.283185307179586;
    cv::RNG rng(7);
    std::vector<double> angle, length;
    for (int i = 0; i < 200000; ++i) {
        angle.push_back(static_cast<double>(rng) * kTwoPi);
        length.push_back(static_cast<double>(rng) * (i % 2 ? 7211.0 : 40.0));
    }
    // Products on or next to integers: the axes, zero length, 3-4-5 triangles.
    const double nearInteger[][2] = {
        {0.0, 12.0},
        {kTwoPi / 4, 9.0},
        {kTwoPi / 2, 100.0},
        {3 * kTwoPi / 4, 5.0},
        {1.0, 0.0},
        {std::atan2(3.0, 4.0), 5.0},
        {std::atan2(-4.0, 3.0) + kTwoPi, 10.0},
        {kTwoPi, 1.0},
    };
    const int special = static_cast<int>(angle.size());
    for (const auto& p : nearInteger) {
        angle.push_back(p[0]);
        length.push_back(p[1]);
    }
    const int count = static_cast<int>(angle.size());
    std::vector<std::int32_t> rows(count), cols(count), portableRows(count), portableCols(count);
    drawOffsets(angle.data(), length.data(), count, rows.data(), cols.data());
    drawOffsetsPortable(angle.data(), length.data(), count, portableRows.data(),
                        portableCols.data());
    EXPECT_EQ(rows, portableRows);
    EXPECT_EQ(cols, portableCols);
    int marked = 0;
    for (int i = 0; i < count; ++i) {
        const double r = std::sin(angle[i]) * length[i];
        const double c = std::cos(angle[i]) * length[i];
        if (rows[i] == kExactOffset) {
            ++marked;
            continue;
        }
        ASSERT_EQ(rows[i], static_cast<std::int32_t>(std::floor(r))) << "draw " << i;
        ASSERT_EQ(cols[i], static_cast<std::int32_t>(std::floor(c))) << "draw " << i;
        ASSERT_GT(std::fabs(r - std::round(r)), 1e-7) << "draw " << i;
        ASSERT_GT(std::fabs(c - std::round(c)), 1e-7) << "draw " << i;
    }
    for (int i = special; i < count; ++i)
        EXPECT_EQ(rows[i], kExactOffset) << "angle " << angle[i] << " length " << length[i];
    // The exact path stays rare on random draws.
    EXPECT_LT(marked - (count - special), count / 1000);
}

} // namespace
} // namespace lumivo
