// Row loops of the retinex written with SSE2 (which every x86-64 processor
// has), two doubles at a time, and the divisions four at a time with AVX
// where the processor has it (the *Sse2 forms are there for the tests).
// Each gives, element for element, exactly the result of the scalar
// expression in its comment: the same IEEE operations, and conversions
// under the same rounding mode as cvRound.
#pragma once

#include <cstring>
#include <immintrin.h>
#include <opencv2/core.hpp>
#include <type_traits>

namespace lumivo {

// out[i] = b[i] != 0 ? a[i] / b[i] : 0.0 (out may be a or b): element-wise
// division where a zero divisor gives 0, as OpenCV 3's divide did. OpenCV 4
// gives inf or NaN there, and the box filters' running sums would then carry
// one NaN along the rest of its row and down its columns, ruining far more of
// the picture than the black area it came from.
inline void divideOrZeroRowSse2(const double* a, const double* b, long long n, double* out) {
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

// The same four doubles at a time (AVX): twice the divisions per
// instruction, which the retinex's rows are mostly made of.
__attribute__((target("avx"))) inline void divideOrZeroRowAvx(const double* a, const double* b,
                                                              long long n, double* out) {
    const __m256d zero = _mm256_setzero_pd();
    const __m256d one = _mm256_set1_pd(1.0);
    long long i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d divisor = _mm256_loadu_pd(b + i);
        const __m256d divides = _mm256_cmp_pd(divisor, zero, _CMP_NEQ_UQ);
        const __m256d safe = _mm256_blendv_pd(one, divisor, divides);
        _mm256_storeu_pd(out + i,
                         _mm256_and_pd(divides, _mm256_div_pd(_mm256_loadu_pd(a + i), safe)));
    }
    divideOrZeroRowSse2(a + i, b + i, n - i, out + i);
}

inline bool rowsHaveAvx() {
    static const bool has = __builtin_cpu_supports("avx");
    return has;
}

inline void divideOrZeroRow(const double* a, const double* b, long long n, double* out) {
    if (rowsHaveAvx())
        divideOrZeroRowAvx(a, b, n, out);
    else
        divideOrZeroRowSse2(a, b, n, out);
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
template <typename T> void addRatiosRowSse2(const T* num, const T* den, long long n, double* sum) {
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

template <typename T>
__attribute__((target("avx"))) void addRatiosRowAvx(const T* num, const T* den, long long n,
                                                    double* sum) {
    const __m256d zero = _mm256_setzero_pd();
    const __m256d one = _mm256_set1_pd(1.0);
    long long i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d d =
            _mm256_setr_pd(static_cast<double>(den[i]), static_cast<double>(den[i + 1]),
                           static_cast<double>(den[i + 2]), static_cast<double>(den[i + 3]));
        const __m256d safe = _mm256_blendv_pd(d, one, _mm256_cmp_pd(d, zero, _CMP_EQ_OQ));
        const __m256d q = _mm256_div_pd(
            _mm256_setr_pd(static_cast<double>(num[i]), static_cast<double>(num[i + 1]),
                           static_cast<double>(num[i + 2]), static_cast<double>(num[i + 3])),
            safe);
        _mm256_storeu_pd(sum + i, _mm256_add_pd(_mm256_loadu_pd(sum + i), q));
    }
    addRatiosRowSse2(num + i, den + i, n - i, sum + i);
}

template <typename T> void addRatiosRow(const T* num, const T* den, long long n, double* sum) {
    if (rowsHaveAvx())
        addRatiosRowAvx(num, den, n, sum);
    else
        addRatiosRowSse2(num, den, n, sum);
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
