// Row loops of the retinex written with SSE2 (which every x86-64 processor
// has), two doubles at a time. Each gives, element for element, exactly the
// result of the scalar expression in its comment: the same IEEE operations,
// and conversions under the same rounding mode as cvRound.
#pragma once

#include <cstring>
#include <emmintrin.h>
#include <opencv2/core.hpp>
#include <type_traits>

namespace lumivo {

// out[i] = b[i] != 0 ? a[i] / b[i] : 0.0 (out may be a or b): element-wise
// division where a zero divisor gives 0, as OpenCV 3's divide did. OpenCV 4
// gives inf or NaN there, and the box filters' running sums would then carry
// one NaN along the rest of its row and down its columns, ruining far more of
// the picture than the black area it came from.
inline void divideOrZeroRow(const double* a, const double* b, long long n, double* out) {
    const __m128d zero = _mm_setzero_pd();
    const __m128d one = _mm_set1_pd(1.0);
    long long i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128d divisor = _mm_loadu_pd(b + i);
        const __m128d divides = _mm_cmpneq_pd(divisor, zero);
        const __m128d safe = _mm_or_pd(_mm_and_pd(divides, divisor), _mm_andnot_pd(divides, one));
        _mm_storeu_pd(out + i, _mm_and_pd(divides, _mm_div_pd(_mm_loadu_pd(a + i), safe)));
    }
    for (; i < n; ++i)
        out[i] = b[i] != 0 ? a[i] / b[i] : 0.0;
}

// v[i] = v[i] >= upper ? upper - 1 : v[i]
inline void capBelowRow(double* v, long long n, double upper) {
    const __m128d bound = _mm_set1_pd(upper);
    const __m128d below = _mm_set1_pd(upper - 1);
    long long i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128d x = _mm_loadu_pd(v + i);
        const __m128d over = _mm_cmpge_pd(x, bound);
        _mm_storeu_pd(v + i, _mm_or_pd(_mm_and_pd(over, below), _mm_andnot_pd(over, x)));
    }
    for (; i < n; ++i)
        if (v[i] >= upper)
            v[i] = upper - 1;
}

// sum[i] = sum[i] + num[i] / (den[i] == 0 ? 1.0 : den[i]), in doubles (a
// maximum of 0 counts as 1).
template <typename T> void addRatiosRow(const T* num, const T* den, long long n, double* sum) {
    const __m128d zero = _mm_setzero_pd();
    const __m128d one = _mm_set1_pd(1.0);
    long long i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128d d = _mm_setr_pd(static_cast<double>(den[i]), static_cast<double>(den[i + 1]));
        const __m128d isZero = _mm_cmpeq_pd(d, zero);
        const __m128d safe = _mm_or_pd(_mm_and_pd(isZero, one), _mm_andnot_pd(isZero, d));
        const __m128d q = _mm_div_pd(
            _mm_setr_pd(static_cast<double>(num[i]), static_cast<double>(num[i + 1])), safe);
        _mm_storeu_pd(sum + i, _mm_add_pd(_mm_loadu_pd(sum + i), q));
    }
    for (; i < n; ++i) {
        const double d = static_cast<double>(den[i]);
        sum[i] = sum[i] + static_cast<double>(num[i]) / (d == 0 ? 1.0 : d);
    }
}

// out[i] = static_cast<double>(in[i])
template <typename T> void toDoublesRow(const T* in, long long n, double* out) {
    for (long long i = 0; i < n; ++i)
        out[i] = static_cast<double>(in[i]);
}

// out[i] = cv::saturate_cast<T>(in[i]). For 8-bit samples: rounded to int
// as cvRound does (cvtpd2dq rounds as cvtsd2si, and both give INT_MIN for NaN
// and out-of-range values), then narrowed with saturation, which clamps to
// 0..255 as saturate_cast<uchar>(int) does.
template <typename T> void saturateRow(const double* in, long long n, T* out) {
    long long i = 0;
    if constexpr (std::is_same_v<T, uchar>) {
        for (; i + 4 <= n; i += 4) {
            const __m128i lo = _mm_cvtpd_epi32(_mm_loadu_pd(in + i));
            const __m128i hi = _mm_cvtpd_epi32(_mm_loadu_pd(in + i + 2));
            const __m128i words = _mm_packs_epi32(_mm_unpacklo_epi64(lo, hi), _mm_setzero_si128());
            const int four = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
            std::memcpy(out + i, &four, sizeof four);
        }
    }
    for (; i < n; ++i)
        out[i] = cv::saturate_cast<T>(in[i]);
}

} // namespace lumivo
