#include "pipeline/SrgbCurves.h"

#include <algorithm>
#include <array>
#include <cmath>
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

template <bool Encode> void convertRow(float* px, int count) {
    const float* table = Encode ? tables().encode.data() : tables().decode.data();
    for (int i = 0; i < count; ++i, px += 4) {
        const float lo = std::min(px[0], std::min(px[1], px[2]));
        const float hi = std::max(px[0], std::max(px[1], px[2]));
        if (lo >= 0.0f && hi <= kTop) {
            // The common case: all three channels on the table.
            const float p0 = px[0] * kSteps, p1 = px[1] * kSteps, p2 = px[2] * kSteps;
            const int i0 = static_cast<int>(p0), i1 = static_cast<int>(p1),
                      i2 = static_cast<int>(p2);
            px[0] = table[i0] + (table[i0 + 1] - table[i0]) * (p0 - static_cast<float>(i0));
            px[1] = table[i1] + (table[i1 + 1] - table[i1]) * (p1 - static_cast<float>(i1));
            px[2] = table[i2] + (table[i2 + 1] - table[i2]) * (p2 - static_cast<float>(i2));
            continue;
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
}

} // namespace

void srgbDecodeRow(float* rgba, int count) {
    convertRow<false>(rgba, count);
}
void srgbEncodeRow(float* rgba, int count) {
    convertRow<true>(rgba, count);
}

} // namespace lumivo
