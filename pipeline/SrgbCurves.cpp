#include "pipeline/SrgbCurves.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/core/hal/intrin.hpp>
#include <vector>

namespace lumivo {

namespace {

// Table resolution: with linear interpolation the largest error is about 2e-5 (encode,
// just above its linear segment), far below a byte step.
constexpr int kSteps = 4096;
// The tables cover [0, kRange]: adjustments push light colours past 1 before the final clamp.
constexpr int kRange = 2;
constexpr float kTop = static_cast<float>(kRange);

struct Tables {
    std::vector<float> decode;
    std::vector<float> encode;
    std::array<float, 256> decodeByte{};

    Tables() : decode(kRange * kSteps + 2), encode(kRange * kSteps + 2) {
        for (int i = 0; i <= kRange * kSteps + 1; ++i) {
            const double v = static_cast<double>(i) / kSteps;
            decode[i] = static_cast<float>(srgbDecodeExact(v));
            encode[i] = static_cast<float>(srgbEncodeExact(v));
        }
        for (int b = 0; b < 256; ++b) {
            decodeByte[b] = static_cast<float>(srgbDecodeExact(b / 255.0));
        }
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

inline float lookUp(const float* table, float v) {
    const float pos = v * kSteps;
    const int i = static_cast<int>(pos);
    const float frac = pos - static_cast<float>(i);
    return table[i] + (table[i + 1] - table[i]) * frac;
}

} // namespace

double srgbDecodeExact(double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double srgbEncodeExact(double l) {
    return l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
}

float srgbDecode(float v) {
    if (v >= 0.0f && v <= kTop) {
        return lookUp(tables().decode.data(), v);
    }
    return static_cast<float>(srgbDecodeExact(v));
}

float srgbEncode(float l) {
    if (l >= 0.0f && l <= kTop) {
        return lookUp(tables().encode.data(), l);
    }
    return static_cast<float>(srgbEncodeExact(l));
}

const float* srgbDecodeByteTable() {
    return tables().decodeByte.data();
}

namespace {

// One pixel exactly as srgbDecode / srgbEncode compute it, the table path unrolled.
template <bool Encode> inline void convertPixel(const float* table, float* px) {
    // Each channel compared on its own: a NaN fails its test (a minimum or maximum of the
    // three could hide it and send it to the table with an invalid index).
    auto onTable = [](float v) { return v >= 0.0f && v <= kTop; };
    if (onTable(px[0]) && onTable(px[1]) && onTable(px[2])) {
        // The common case: all three channels on the table.
        const float p0 = px[0] * kSteps, p1 = px[1] * kSteps, p2 = px[2] * kSteps;
        const int i0 = static_cast<int>(p0), i1 = static_cast<int>(p1), i2 = static_cast<int>(p2);
        px[0] = table[i0] + (table[i0 + 1] - table[i0]) * (p0 - static_cast<float>(i0));
        px[1] = table[i1] + (table[i1 + 1] - table[i1]) * (p1 - static_cast<float>(i1));
        px[2] = table[i2] + (table[i2 + 1] - table[i2]) * (p2 - static_cast<float>(i2));
        return;
    }
    for (int c = 0; c < 3; ++c) {
        const float v = px[c];
        if (v >= 0.0f && v <= kTop) {
            px[c] = lookUp(table, v);
        } else {
            px[c] = static_cast<float>(Encode ? srgbEncodeExact(v) : srgbDecodeExact(v));
        }
    }
}

#if CV_SIMD128
// The table path of four values at once: the same multiplication, truncation and
// interpolation as lookUp, so the results are the same floats.
inline cv::v_float32x4 lookUp4(const float* table, const cv::v_float32x4& v) {
    const cv::v_float32x4 pos = v * cv::v_setall_f32(static_cast<float>(kSteps));
    const cv::v_int32x4 i = cv::v_trunc(pos);
    const cv::v_float32x4 frac = pos - cv::v_cvt_f32(i);
    const cv::v_float32x4 t0 = cv::v_lut(table, i);
    const cv::v_float32x4 t1 = cv::v_lut(table + 1, i);
    return t0 + (t1 - t0) * frac;
}
#endif

template <bool Encode> void convertRow(float* px, int count) {
    const float* table = Encode ? tables().encode.data() : tables().decode.data();
    int i = 0;
#if CV_SIMD128
    const cv::v_float32x4 zero = cv::v_setzero_f32(), top = cv::v_setall_f32(kTop);
    for (; i + 4 <= count; i += 4, px += 16) {
        cv::v_float32x4 r, g, b, a;
        cv::v_load_deinterleave(px, r, g, b, a);
        // NaN fails both comparisons and takes the per-pixel path with the rest.
        const cv::v_float32x4 inside =
            (r >= zero) & (r <= top) & (g >= zero) & (g <= top) & (b >= zero) & (b <= top);
        if (cv::v_check_all(inside)) {
            cv::v_store_interleave(px, lookUp4(table, r), lookUp4(table, g), lookUp4(table, b), a);
        } else {
            for (int k = 0; k < 4; ++k) {
                convertPixel<Encode>(table, px + 4 * k);
            }
        }
    }
#endif
    for (; i < count; ++i, px += 4) {
        convertPixel<Encode>(table, px);
    }
}

} // namespace

void srgbDecodeRow(float* rgba, int count) {
    convertRow<false>(rgba, count);
}
void srgbEncodeRow(float* rgba, int count) {
    convertRow<true>(rgba, count);
}

} // namespace lumivo
