// The vectorised row loops against the scalar expressions they stand for,
// on the values where a conversion or comparison could go another way: ties
// at .5, both zeros, NaN, infinities, values beyond int and beyond 255.
#include "engine/RowArithmetic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <type_traits>
#include <vector>

namespace lumivo {
namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

const std::vector<double> kValues = {
    255.0,        65535.0,       1.0,    0.0,    -0.0,    0.5,   1.5,    2.5,  -0.5,   -1.5,
    254.5,        255.5,         255.49, 256.0,  -1.0,    1e10,  -1e10,  3e9,  -3e9,   kNan,
    kInf,         -kInf,         127.0,  0.4999, 65535.5, 7.0,   1e-300, -7.0, 100.25, 3.999,
    2147483647.6, -2147483648.4, 12.5,   13.5,   200.0,   199.5, 0.1};

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every length from 0 to past a few whole vectors, from every start, so
// that each value passes through the vector part and the scalar rest.
template <typename F> void forEveryStretch(F f) {
    for (size_t start = 0; start < kValues.size(); ++start)
        for (size_t n = 0; n <= 9 && start + n <= kValues.size(); ++n)
            f(kValues.data() + start, static_cast<long long>(n));
}

TEST(RowArithmetic, SaturateRowIsSaturateCast) {
    forEveryStretch([](const double* in, long long n) {
        std::vector<uchar> bytes(n + 1, 77);
        std::vector<ushort> words(n + 1, 77);
        std::vector<float> floats(n + 1, 77);
        saturateRow(in, n, bytes.data());
        saturateRow(in, n, words.data());
        saturateRow(in, n, floats.data());
        for (long long i = 0; i < n; ++i) {
            EXPECT_EQ(bytes[i], cv::saturate_cast<uchar>(in[i])) << in[i];
            EXPECT_EQ(words[i], cv::saturate_cast<ushort>(in[i])) << in[i];
            const float expected = cv::saturate_cast<float>(in[i]);
            EXPECT_EQ(std::memcmp(&floats[i], &expected, sizeof expected), 0) << in[i];
        }
        EXPECT_EQ(bytes[n], 77) << "written past the end";
    });
}

// The form the processor takes and the SSE2 one.
using DivideRow = void (*)(const double*, const double*, long long, double*);
const DivideRow kDivideRows[] = {divideOrZeroRow, divideOrZeroRowSse2};

TEST(RowArithmetic, DivideOrZeroRowDividesOrGivesZero) {
    for (const DivideRow divide : kDivideRows) {
        forEveryStretch([divide](const double* a, long long n) {
            // Divisors: the same values in reverse order, zeros of both signs among them.
            std::vector<double> b(a, a + n);
            std::reverse(b.begin(), b.end());
            std::vector<double> out(n);
            divide(a, b.data(), n, out.data());
            for (long long i = 0; i < n; ++i) {
                const double expected = b[i] != 0 ? a[i] / b[i] : 0.0;
                EXPECT_TRUE(sameBits(out[i], expected)) << a[i] << " / " << b[i];
            }
            // In place, over the dividend.
            std::vector<double> inPlace(a, a + n);
            divide(inPlace.data(), b.data(), n, inPlace.data());
            for (long long i = 0; i < n; ++i)
                EXPECT_TRUE(sameBits(inPlace[i], out[i]));
        });
    }
}

// Ratios of samples of each type to maxima of that type, zero maxima among
// them, added to sums that are already there.
template <typename T> void expectRatiosAdded() {
    forEveryStretch([](const double* values, long long n) {
        std::vector<T> num(n), den(n);
        std::vector<double> sum(n), expected(n);
        for (long long i = 0; i < n; ++i) {
            num[i] = cv::saturate_cast<T>(values[i]);
            den[i] = cv::saturate_cast<T>(values[n - 1 - i]);
            sum[i] = expected[i] = 0.25 * static_cast<double>(i) - 1.0;
        }
        if constexpr (std::is_floating_point_v<T>) {
            // Samples that are not plain numbers reach the ratios as they are.
            for (long long i = 0; i < n; ++i)
                num[i] = static_cast<T>(values[i]);
        }
        for (long long i = 0; i < n; ++i) {
            const double d = static_cast<double>(den[i]);
            expected[i] = expected[i] + static_cast<double>(num[i]) / (d == 0 ? 1.0 : d);
        }
        std::vector<double> sumSse2 = sum;
        addRatiosRow(num.data(), den.data(), n, sum.data());
        addRatiosRowSse2(num.data(), den.data(), n, sumSse2.data());
        for (long long i = 0; i < n; ++i) {
            EXPECT_TRUE(sameBits(sum[i], expected[i])) << num[i] << " / " << den[i];
            EXPECT_TRUE(sameBits(sumSse2[i], expected[i])) << num[i] << " / " << den[i];
        }
    });
}

TEST(RowArithmetic, AddRatiosRowCountsZeroMaximaAsOne) {
    expectRatiosAdded<uchar>();
    expectRatiosAdded<ushort>();
    expectRatiosAdded<float>();
}

TEST(RowArithmetic, CapBelowRowKeepsValuesUnderTheBound) {
    for (const double upper : {255.0, 65535.0, 1.0}) {
        forEveryStretch([upper](const double* in, long long n) {
            std::vector<double> v(in, in + n);
            capBelowRow(v.data(), n, upper);
            for (long long i = 0; i < n; ++i) {
                const double expected = in[i] >= upper ? upper - 1 : in[i];
                EXPECT_TRUE(sameBits(v[i], expected)) << in[i] << " against " << upper;
            }
        });
    }
}

} // namespace
} // namespace lumivo
