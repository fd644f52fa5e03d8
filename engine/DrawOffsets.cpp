#include "engine/DrawOffsets.h"

#include <immintrin.h>

namespace lumivo {

namespace {

constexpr double kPiOver2Hi = 1.5707963267948966;
constexpr double kPiOver2Lo = 6.123233995736766e-17;
constexpr double kTwoOverPi = 0.6366197723675814;
constexpr double kTolerance = 1e-6;

// Taylor coefficients of sin y / y - 1 and cos y - 1 in y^2, innermost first
// (|y| <= pi/4: the first term left out is below 1e-16).
constexpr double kSin[] = {-1.0 / 1307674368000.0,
                           1.0 / 6227020800.0,
                           -1.0 / 39916800,
                           1.0 / 362880,
                           -1.0 / 5040,
                           1.0 / 120,
                           -1.0 / 6};
constexpr double kCos[] = {-1.0 / 87178291200.0,
                           1.0 / 479001600.0,
                           -1.0 / 3628800,
                           1.0 / 40320,
                           -1.0 / 720,
                           1.0 / 24,
                           -0.5};

// Floor of v, or kExactOffset when v is within kTolerance of an integer.
inline std::int32_t floorOrExact(double v) {
    std::int32_t f = static_cast<std::int32_t>(v);
    f -= static_cast<double>(f) > v;
    const double fraction = v - static_cast<double>(f);
    return ((fraction < kTolerance) | (fraction > 1.0 - kTolerance)) ? kExactOffset : f;
}

void offsetsScalar(const double* angle, const double* length, int count, std::int32_t* rowFloor,
                   std::int32_t* colFloor) {
    for (int i = 0; i < count; ++i) {
        const double a = angle[i];
        const int quadrant = static_cast<int>(a * kTwoOverPi + 0.5);
        const double y = (a - quadrant * kPiOver2Hi) - quadrant * kPiOver2Lo;
        const double y2 = y * y;
        double ps = kSin[0], pc = kCos[0];
        for (int k = 1; k < 7; ++k) {
            ps = kSin[k] + y2 * ps;
            pc = kCos[k] + y2 * pc;
        }
        const double sy = y + y * y2 * ps;
        const double cy = 1.0 + y2 * pc;
        // Quadrant by table, not branches: it is random, so a branch would
        // mostly be mispredicted. Swap for odd quadrants, then the signs.
        static constexpr double kSinSign[4] = {1.0, 1.0, -1.0, -1.0};
        static constexpr double kCosSign[4] = {1.0, -1.0, -1.0, 1.0};
        const double both[2] = {sy, cy};
        const int q = quadrant & 3;
        const double s = both[q & 1] * kSinSign[q];
        const double c = both[(q & 1) ^ 1] * kCosSign[q];
        const std::int32_t r = floorOrExact(s * length[i]);
        const std::int32_t col = floorOrExact(c * length[i]);
        const bool near = r == kExactOffset || col == kExactOffset;
        rowFloor[i] = near ? kExactOffset : r;
        colFloor[i] = near ? kExactOffset : col;
    }
}

// The same arithmetic four draws at a time (no fused multiply-adds, so every
// operation rounds as the scalar one does).
__attribute__((target("avx2"))) void offsetsAvx2(const double* angle, const double* length,
                                                 int count, std::int32_t* rowFloor,
                                                 std::int32_t* colFloor) {
    const __m256d twoOverPi = _mm256_set1_pd(kTwoOverPi);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d hi = _mm256_set1_pd(kPiOver2Hi);
    const __m256d lo = _mm256_set1_pd(kPiOver2Lo);
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d low = _mm256_set1_pd(kTolerance);
    const __m256d high = _mm256_set1_pd(1.0 - kTolerance);
    const __m256i bit0 = _mm256_set1_epi64x(1);
    const __m256i bit1 = _mm256_set1_epi64x(2);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d a = _mm256_loadu_pd(angle + i);
        const __m128i quadrant32 =
            _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(a, twoOverPi), half));
        const __m256d qd = _mm256_cvtepi32_pd(quadrant32);
        const __m256d y =
            _mm256_sub_pd(_mm256_sub_pd(a, _mm256_mul_pd(qd, hi)), _mm256_mul_pd(qd, lo));
        const __m256d y2 = _mm256_mul_pd(y, y);
        __m256d ps = _mm256_set1_pd(kSin[0]), pc = _mm256_set1_pd(kCos[0]);
        for (int k = 1; k < 7; ++k) {
            ps = _mm256_add_pd(_mm256_set1_pd(kSin[k]), _mm256_mul_pd(y2, ps));
            pc = _mm256_add_pd(_mm256_set1_pd(kCos[k]), _mm256_mul_pd(y2, pc));
        }
        const __m256d sy = _mm256_add_pd(y, _mm256_mul_pd(_mm256_mul_pd(y, y2), ps));
        const __m256d cy = _mm256_add_pd(one, _mm256_mul_pd(y2, pc));
        const __m256i q = _mm256_cvtepi32_epi64(quadrant32);
        const __m256d odd =
            _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(q, bit0), bit0));
        const __m256d s0 = _mm256_blendv_pd(sy, cy, odd);
        const __m256d c0 = _mm256_blendv_pd(cy, sy, odd);
        // Negative sine in quadrants 2 and 3, negative cosine in 1 and 2.
        const __m256d sinSign =
            _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_and_si256(q, bit1), 62));
        const __m256d cosSign = _mm256_castsi256_pd(
            _mm256_slli_epi64(_mm256_and_si256(_mm256_add_epi64(q, bit0), bit1), 62));
        const __m256d len = _mm256_loadu_pd(length + i);
        const __m256d vr = _mm256_mul_pd(_mm256_xor_pd(s0, sinSign), len);
        const __m256d vc = _mm256_mul_pd(_mm256_xor_pd(c0, cosSign), len);
        const __m256d fr = _mm256_floor_pd(vr);
        const __m256d fc = _mm256_floor_pd(vc);
        const __m256d dr = _mm256_sub_pd(vr, fr);
        const __m256d dc = _mm256_sub_pd(vc, fc);
        const __m256d near = _mm256_or_pd(
            _mm256_or_pd(_mm256_cmp_pd(dr, low, _CMP_LT_OQ), _mm256_cmp_pd(dr, high, _CMP_GT_OQ)),
            _mm256_or_pd(_mm256_cmp_pd(dc, low, _CMP_LT_OQ), _mm256_cmp_pd(dc, high, _CMP_GT_OQ)));
        __m128i rows = _mm256_cvttpd_epi32(fr);
        __m128i cols = _mm256_cvttpd_epi32(fc);
        // Narrow the 64-bit lane mask to 32-bit lanes: the low halves.
        const __m128i nearMask = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
            _mm256_castpd_si256(near), _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0)));
        const __m128i exact = _mm_set1_epi32(kExactOffset);
        rows = _mm_blendv_epi8(rows, exact, nearMask);
        cols = _mm_blendv_epi8(cols, exact, nearMask);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rowFloor + i), rows);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(colFloor + i), cols);
    }
    offsetsScalar(angle + i, length + i, count - i, rowFloor + i, colFloor + i);
}

bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

} // namespace

void drawOffsets(const double* angle, const double* length, int count, std::int32_t* rowFloor,
                 std::int32_t* colFloor) {
    if (hasAvx2())
        offsetsAvx2(angle, length, count, rowFloor, colFloor);
    else
        offsetsScalar(angle, length, count, rowFloor, colFloor);
}

void drawOffsetsPortable(const double* angle, const double* length, int count,
                         std::int32_t* rowFloor, std::int32_t* colFloor) {
    offsetsScalar(angle, length, count, rowFloor, colFloor);
}

} // namespace lumivo
