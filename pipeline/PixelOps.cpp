/*
 * Builds the per-pixel steps of a render and converts rows between linear and encoded colour. Each
 * factory works out its constants once and returns a PixelOp whose function holds them by value
 * and rewrites a row in place. That function does not check its input, so the row must already be
 * in the step's declared input domain. Where a step has a four-pixel path, a scalar loop finishes
 * the row and also takes values the vector code cannot handle. Two steps keep per-thread scratch
 * buffers, so concurrent rows do not share them.
 */
#include "pipeline/PixelOps.h"

#include "pipeline/SrgbCurves.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <opencv2/core/hal/hal.hpp>
#include <opencv2/core/hal/intrin.hpp>
#include <vector>

namespace lumivo {

// Does nothing when the domains agree. Otherwise the target alone decides the direction, as there
// are only two domains: a Linear target decodes and an Encoded one encodes.
void convertRow(float* rgba, int count, ColourDomain from, ColourDomain to) {
    if (from == to) {
        return;
    }
    if (to == ColourDomain::Linear) {
        srgbDecodeRow(rgba, count);
    } else {
        srgbEncodeRow(rgba, count);
    }
}

PixelOp colorControlsOp(float brightness, float contrast, float saturation) {
    return {ColourDomain::Encoded, ColourDomain::Encoded,
            [b = brightness, k = contrast, s = saturation](float* px, int count, int) {
                int i = 0;
#if CV_SIMD128
                // Four pixels at a time, the same operations in the same order as below.
                using V = cv::v_float32x4;
                const V wr = cv::v_setall_f32(0.2126f), wg = cv::v_setall_f32(0.7152f),
                        wb = cv::v_setall_f32(0.0722f), half = cv::v_setall_f32(0.5f);
                const V vb = cv::v_setall_f32(b), vk = cv::v_setall_f32(k),
                        vs = cv::v_setall_f32(s);
                // Both i and px advance here, so the scalar loop carries on at the first pixel
                // left over: with 10 pixels, two groups cover 8 and the loop does the last 2.
                for (; i + 4 <= count; i += 4, px += 16) {
                    V r, g, bl, a;
                    cv::v_load_deinterleave(px, r, g, bl, a);
                    const V y = wr * r + wg * g + wb * bl;
                    auto channel = [&](const V& c) {
                        const V c1 = y + vs * (c - y);
                        return (c1 - half) * vk + half + vb;
                    };
                    cv::v_store_interleave(px, channel(r), channel(g), channel(bl), a);
                }
#endif
                for (; i < count; ++i, px += 4) {
                    // Taken once before the channels are overwritten: all three must move relative
                    // to the luma of the original pixel.
                    const float g = luma(px);
                    for (int c = 0; c < 3; ++c) {
                        const float c1 = g + s * (px[c] - g);
                        px[c] = (c1 - 0.5f) * k + 0.5f + b;
                    }
                }
            }};
}

// Adds a shadow change and a highlight change to the luma, both measured from the same starting
// value. Up to luma 1, shadow 0 and highlight 1 leave it as it is, since both changes clamp to 0;
// below 0.001 it is raised to that floor first.
float highlightShadowLuma(float luma, float highlight, float shadow) {
    const double l = std::max(static_cast<double>(luma), 0.001);
    const double sa = 1.0 / (1.0 + std::abs(static_cast<double>(shadow)));
    const double lift = std::pow(l, sa);
    // With shadow 1 and luma 0.1, lift is 0.316 and the change 0.316 - 0.076 - 0.1 = 0.140, so the
    // luma rises to 0.240. Shadow -1 subtracts the same amount, and the final maximum stops the
    // result at 0. In bright tones the difference is negative and the clamp leaves them alone.
    double deltaS = std::clamp(lift - 0.76 * lift * lift - l, 0.0, 1.0);
    if (shadow < 0.0f) {
        deltaS = -deltaS;
    }
    // A highlight amount of 2 or more would divide by zero; the curve is held just short.
    const double ha = 1.0 / std::max(2.0 - highlight, 0.01);
    // The maximum keeps the base of the power from going negative for luma above 1. With highlight
    // 0 and luma 0.8, pull is the square root of 0.2, 0.447, and the change is 1 - 0.287 - 0.8 =
    // -0.087. For luma between 1 and 2 pull is 0, so this term brings the luma back to 1 whatever
    // the highlight amount.
    const double pull = std::pow(std::max(1.0 - l, 0.0), ha);
    const double deltaH = std::clamp(1.0 - (pull - 0.8 * pull * pull) - l, -1.0, 0.0);
    return static_cast<float>(std::max(0.0, l + deltaS + deltaH));
}

// Finds one gain per pixel from its encoded luma and applies it to the linear channels, so the
// ratios between the channels stay as they were. This is the one step here whose output domain
// differs from its input.
PixelOp highlightShadowOp(float highlight, float shadow) {
    // The gain depends on the encoded luma alone: tabulate it on [0, 1].
    constexpr int kSteps = 4096;
    // The ratio of new to old luma, both in linear light. The floor of 0.001 keeps the divisor
    // above zero, so black gets a finite gain, the same one as luma 0.001.
    auto gainAt = [highlight, shadow](float l) {
        const float guarded = std::max(l, 0.001f);
        return static_cast<float>(srgbDecodeExact(highlightShadowLuma(guarded, highlight, shadow)) /
                                  srgbDecodeExact(guarded));
    };
    // Encoded luma runs past 1 after contrast or brightness: the table covers [0, 2].
    auto table = std::make_shared<std::vector<float>>(2 * kSteps + 2);
    // The last index, 8193, lies one past luma 2. A luma of exactly 2 gives index 8192, and the
    // interpolation still reads the entry after it.
    for (int i = 0; i <= 2 * kSteps + 1; ++i) {
        (*table)[i] = gainAt(static_cast<float>(i) / kSteps);
    }
    return {ColourDomain::Encoded, ColourDomain::Linear,
            [table, gainAt](float* px, int count, int) {
                const float* t = table->data();
                // Per-thread scratch: no allocation or clearing per row.
                thread_local std::vector<float> gains;
                // Each of the first count entries is written by one of the two loops before it is
                // read, so values left from an earlier row do no harm.
                gains.resize(static_cast<std::size_t>(count));
                int i = 0;
#if CV_SIMD128
                // Four pixels at a time where all four lumas lie on the table: the same luma
                // sum, index and interpolation as below.
                using V = cv::v_float32x4;
                const V wr = cv::v_setall_f32(0.2126f), wg = cv::v_setall_f32(0.7152f),
                        wb = cv::v_setall_f32(0.0722f), zero = cv::v_setzero_f32(),
                        top = cv::v_setall_f32(2.0f),
                        steps = cv::v_setall_f32(static_cast<float>(kSteps));
                for (; i + 4 <= count; i += 4) {
                    V r, g, b, a;
                    cv::v_load_deinterleave(px + 4 * i, r, g, b, a);
                    const V l = wr * r + wg * g + wb * b;
                    // A NaN luma fails these comparisons too, so it is never turned into a table
                    // index.
                    if (!cv::v_check_all((l >= zero) & (l <= top))) {
                        break; // this group and the rest of the row take the loop below
                    }
                    const V pos = l * steps;
                    const cv::v_int32x4 j = cv::v_trunc(pos);
                    const V t0 = cv::v_lut(t, j), t1 = cv::v_lut(t + 1, j);
                    cv::v_store(gains.data() + i, t0 + (t1 - t0) * (pos - cv::v_cvt_f32(j)));
                }
#endif
                for (; i < count; ++i) {
                    const float l = luma(px + 4 * i);
                    if (l >= 0.0f && l <= 2.0f) {
                        const float pos = l * kSteps;
                        const int j = static_cast<int>(pos);
                        gains[i] = t[j] + (t[j + 1] - t[j]) * (pos - static_cast<float>(j));
                    } else {
                        gains[i] = gainAt(l);
                    }
                }
                // Must come after all gains are known: they are looked up by encoded luma, and
                // this call overwrites the encoded values. The row then stays linear, as the
                // declared output says.
                srgbDecodeRow(px, count);
                for (int k = 0; k < count; ++k) {
                    for (int c = 0; c < 3; ++c) {
                        px[4 * k + c] *= gains[k];
                    }
                }
            }};
}

// The factor is computed once per step: ev 1 doubles the light, ev -1 halves it and ev 0 leaves
// it. Values above 1 are kept.
PixelOp exposureOp(float ev) {
    const float f = static_cast<float>(std::pow(2.0, static_cast<double>(ev)));
    return {ColourDomain::Linear, ColourDomain::Linear, [f](float* px, int count, int) {
                int i = 0;
#if CV_SIMD128
                const cv::v_float32x4 vf = cv::v_setall_f32(f);
                for (; i + 4 <= count; i += 4, px += 16) {
                    cv::v_float32x4 r, g, b, a;
                    cv::v_load_deinterleave(px, r, g, b, a);
                    cv::v_store_interleave(px, r * vf, g * vf, b * vf, a);
                }
#endif
                for (; i < count; ++i, px += 4) {
                    px[0] *= f;
                    px[1] *= f;
                    px[2] *= f;
                }
            }};
}

// Row 0 of the matrix gives the new red, row 1 green and row 2 blue. The matrix is copied into the
// step, so the caller's need not outlive this call.
PixelOp colourMatrixOp(const cv::Matx33f& m) {
    return {ColourDomain::Linear, ColourDomain::Linear, [m](float* px, int count, int) {
                int i = 0;
#if CV_SIMD128
                // Four pixels at a time, the same sums in the same order as below.
                using V = cv::v_float32x4;
                V w[3][3];
                for (int row = 0; row < 3; ++row) {
                    for (int col = 0; col < 3; ++col) {
                        w[row][col] = cv::v_setall_f32(m(row, col));
                    }
                }
                for (; i + 4 <= count; i += 4, px += 16) {
                    V r, g, b, a;
                    cv::v_load_deinterleave(px, r, g, b, a);
                    cv::v_store_interleave(px, w[0][0] * r + w[0][1] * g + w[0][2] * b,
                                           w[1][0] * r + w[1][1] * g + w[1][2] * b,
                                           w[2][0] * r + w[2][1] * g + w[2][2] * b, a);
                }
#endif
                for (; i < count; ++i, px += 4) {
                    // Copies are needed because px[0] is overwritten while the old red still
                    // counts towards green and blue.
                    const float r = px[0], g = px[1], b = px[2];
                    px[0] = m(0, 0) * r + m(0, 1) * g + m(0, 2) * b;
                    px[1] = m(1, 0) * r + m(1, 1) * g + m(1, 2) * b;
                    px[2] = m(2, 0) * r + m(2, 1) * g + m(2, 2) * b;
                }
            }};
}

// An amount of zero or less scales each channel's distance from luma by 1 + a: at -0.5 a channel
// of 0.6 over luma 0.4 becomes 0.5, and at -1 the pixel turns grey. A positive amount takes the
// second path, where the push depends on how saturated and how reddish the colour already is.
PixelOp vibranceOp(float amount) {
    const float a = amount;
    if (a <= 0.0f) {
        return {ColourDomain::Encoded, ColourDomain::Encoded, [a](float* px, int count, int) {
                    for (int i = 0; i < count; ++i, px += 4) {
                        const float g = luma(px);
                        for (int c = 0; c < 3; ++c) {
                            px[c] = g + (1.0f + a) * (px[c] - g);
                        }
                    }
                }};
    }
    // P(S) = 3a - (4.5a^2 + 1.5a) S + (4.5a^3 - 0.5a) S^2 + (-4.5a^3 + 4.5a^2 - a) S^3
    const float p0 = 3.0f * a;
    const float p1 = -(4.5f * a * a + 1.5f * a);
    const float p2 = 4.5f * a * a * a - 0.5f * a;
    const float p3 = -4.5f * a * a * a + 4.5f * a * a - a;
    return {
        ColourDomain::Encoded, ColourDomain::Encoded, [p0, p1, p2, p3](float* px, int count, int) {
            // Holding the channels just inside 0 and 1 keeps their mean off both ends, so pure
            // black and pure white do not divide by zero below.
            constexpr float lo = 1e-4f, hi = 1.0f - 1e-4f;
            int i = 0;
#if CV_SIMD128
            // Four pixels at a time, the same operations as the loop below.
            using V = cv::v_float32x4;
            const V vlo = cv::v_setall_f32(lo), vhi = cv::v_setall_f32(hi);
            const V zero = cv::v_setzero_f32(), one = cv::v_setall_f32(1.0f);
            const V three = cv::v_setall_f32(3.0f), two = cv::v_setall_f32(2.0f),
                    four = cv::v_setall_f32(4.0f);
            const V w0 = cv::v_setall_f32(0.15f), w1 = cv::v_setall_f32(0.7f);
            const V q0 = cv::v_setall_f32(p0), q1 = cv::v_setall_f32(p1), q2 = cv::v_setall_f32(p2),
                    q3 = cv::v_setall_f32(p3);
            for (; i + 4 <= count; i += 4, px += 16) {
                V r, g, b, alpha;
                cv::v_load_deinterleave(px, r, g, b, alpha);
                const V cr = cv::v_min(cv::v_max(r, vlo), vhi);
                const V cg = cv::v_min(cv::v_max(g, vlo), vhi);
                const V cb = cv::v_min(cv::v_max(b, vlo), vhi);
                const V m = (cr + cg + cb) / three;
                const V overM = one / m;
                const V overRest = one / (one - m);
                const V sr = cv::v_max((cr - m) * overRest, (m - cr) * overM);
                const V sg = cv::v_max((cg - m) * overRest, (m - cg) * overM);
                const V sb = cv::v_max((cb - m) * overRest, (m - cb) * overM);
                const V s = cv::v_max(cv::v_max(cv::v_max(zero, sr), sg), sb);
                const V skin = cv::v_min(
                    cv::v_max(four * cv::v_min(cr - cg, two * cg - cb) * (one - sr) * overM, zero),
                    one);
                const V w = w0 + w1 * skin;
                const V p = q0 + s * (q1 + s * (q2 + s * q3));
                const V k = p * (one - w);
                const V outR = cv::v_min(cv::v_max(cr + k * (cr - m), zero), one) + (r - cr);
                const V outG = cv::v_min(cv::v_max(cg + k * (cg - m), zero), one) + (g - cg);
                const V outB = cv::v_min(cv::v_max(cb + k * (cb - m), zero), one) + (b - cb);
                cv::v_store_interleave(px, outR, outG, outB, alpha);
            }
#endif
            for (; i < count; ++i, px += 4) {
                float c[3], residual[3];
                for (int k = 0; k < 3; ++k) {
                    c[k] = std::clamp(px[k], lo, hi);
                    residual[k] = px[k] - c[k];
                }
                const float m = (c[0] + c[1] + c[2]) / 3.0f;
                const float overM = 1.0f / m; // m lies in (0, 1): both are finite
                const float overRest = 1.0f / (1.0f - m);
                float sigma[3];
                float s = 0.0f;
                for (int k = 0; k < 3; ++k) {
                    // How far the channel has gone from the mean towards the limit on its side,
                    // from 0 to 1. For (0.8, 0.5, 0.2) the mean is 0.5 and the values are 0.6, 0
                    // and 0.6, so s becomes 0.6.
                    sigma[k] = std::max((c[k] - m) * overRest, (m - c[k]) * overM);
                    s = std::max(s, sigma[k]);
                }
                // Positive only where red exceeds green and twice green exceeds blue. For (0.8,
                // 0.5, 0.2) it is 4 * 0.3 * 0.4 * 2 = 0.96, which makes w 0.822 and holds back
                // most of the push. With red and blue swapped it is 0 and w is 0.15.
                const float skin = std::clamp(4.0f * std::min(c[0] - c[1], 2.0f * c[1] - c[2]) *
                                                  (1.0f - sigma[0]) * overM,
                                              0.0f, 1.0f);
                const float w = 0.15f + 0.7f * skin;
                // The coefficients add up to 0, so a colour with s = 1 gets no push, while one
                // near grey gets almost 3a. With a = 1 they are 3, -6, 4 and -1, and s = 0.6 gives
                // 0.624.
                const float p = p0 + s * (p1 + s * (p2 + s * p3));
                for (int k = 0; k < 3; ++k) {
                    // In the same example red moves by 0.624 * 0.178 * 0.3 = 0.033, to 0.833.
                    // Adding the residual after the clamp keeps what a channel had beyond the
                    // working range, so a value of 1.3 is not cut to 1.
                    px[k] =
                        std::clamp(c[k] + p * (1.0f - w) * (c[k] - m), 0.0f, 1.0f) + residual[k];
                }
            }
        }};
}

PixelOp gammaOp(float power) {
    return {ColourDomain::Linear, ColourDomain::Linear, [power](float* px, int count, int) {
                // |c|^p = exp(p log|c|), vectorised over the row; zeros and special values
                // take the exact path.
                const int n = count * 4;
                thread_local std::vector<float> buf; // per-thread scratch, every entry set below
                buf.resize(static_cast<std::size_t>(n));
                // a <= FLT_MAX is isfinite(a) for a magnitude, in a form that vectorises.
                constexpr float kLargest = std::numeric_limits<float>::max();
                // Alpha goes through as well, only so that buf has the same layout as px; its
                // result is not used. Entries that cannot take the logarithm path hold 1, which
                // comes out as 1 and is ignored later.
                for (int i = 0; i < n; ++i) {
                    const float a = std::abs(px[i]);
                    buf[i] = (a > 1e-30f && a <= kLargest) ? a : 1.0f;
                }
                cv::hal::log32f(buf.data(), buf.data(), n);
                for (int i = 0; i < n; ++i) {
                    buf[i] *= power;
                }
                cv::hal::exp32f(buf.data(), buf.data(), n);
                int i = 0;
#if CV_SIMD128
                // Four pixels at a time where every colour took the table-free path above:
                // the power, negated for negative colours, zero for zero.
                using V = cv::v_float32x4;
                // -0.0f has just the sign bit set, so XOR with it negates a power.
                const V tiny = cv::v_setall_f32(1e-30f), largest = cv::v_setall_f32(kLargest),
                        zero = cv::v_setzero_f32(), sign = cv::v_setall_f32(-0.0f);
                for (; i + 4 <= count; i += 4) {
                    V r, g, b, alpha;
                    cv::v_load_deinterleave(px + 4 * i, r, g, b, alpha);
                    V pr, pg, pb, pa;
                    cv::v_load_deinterleave(buf.data() + 4 * i, pr, pg, pb, pa);
                    auto usable = [&](const V& v) {
                        const V a = cv::v_abs(v);
                        return (a > tiny) & (a <= largest);
                    };
                    if (!cv::v_check_all(usable(r) & usable(g) & usable(b))) {
                        break; // this group and the rest of the row take the loop below
                    }
                    // Only nonzero finite colours are here: the sign of c onto |c|^p.
                    auto signed_ = [&](const V& v, const V& p) {
                        return cv::v_select(v > zero, p, p ^ sign);
                    };
                    cv::v_store_interleave(px + 4 * i, signed_(r, pr), signed_(g, pg),
                                           signed_(b, pb), alpha);
                }
#endif
                for (; i < count; ++i) {
                    for (int c = 0; c < 3; ++c) {
                        float& v = px[4 * i + c];
                        const float a = std::abs(v);
                        const float r = (a > 1e-30f && a <= kLargest)
                                            ? buf[4 * i + c]
                                            : static_cast<float>(std::pow(a, power));
                        // The sign is put back after the power: -0.25 with power 0.5 gives -0.5.
                        // Zero stays 0 even for a negative power, where pow gives infinity, and
                        // NaN fails both comparisons and also becomes 0.
                        v = v > 0.0f ? r : (v < 0.0f ? -r : 0.0f);
                    }
                }
            }};
}

cv::Matx33f hueRotationMatrix(float angle) {
    const double c = std::cos(static_cast<double>(angle));
    const double s = std::sin(static_cast<double>(angle));
    const double p = (1.0 - c) / 3.0;
    const double q = s / std::sqrt(3.0);
    return cv::Matx33f(
        static_cast<float>(c + p), static_cast<float>(p - q), static_cast<float>(p + q),
        static_cast<float>(p + q), static_cast<float>(c + p), static_cast<float>(p - q),
        static_cast<float>(p - q), static_cast<float>(p + q), static_cast<float>(c + p));
}

// The change runs from e0 to e1 along a smooth step. With radius 100 and falloff 0.2 it spans
// distances 80 to 120, and at 100 t is 0.5, so intensity 0.6 gives a factor of 0.7.
PixelOp vignetteOp(double centreX, double centreY, float radius, float intensity, float falloff,
                   int gridHeight) {
    const double e0 = static_cast<double>(radius) * (1.0 - falloff);
    const double e1 = static_cast<double>(radius) * (1.0 + falloff);
    return {ColourDomain::Linear, ColourDomain::Linear, [=](float* px, int count, int row) {
                // Rows count from the top but the centre is measured from the bottom, hence the
                // flip: row 0 of a 100-row grid lies at 99.5.
                const double y = gridHeight - row - 0.5 - centreY; // pixel centre, from the bottom
                for (int x = 0; x < count; ++x, px += 4) {
                    const double dx = x + 0.5 - centreX;
                    const double d = std::sqrt(dx * dx + y * y);
                    double t;
                    // A falloff or radius of 0 leaves no width to divide by, so the edge becomes a
                    // hard step.
                    if (e1 == e0) {
                        t = d >= e0 ? 1.0 : 0.0;
                    } else {
                        t = std::clamp((d - e0) / (e1 - e0), 0.0, 1.0);
                        t = t * t * (3.0 - 2.0 * t);
                    }
                    // The floor at 0 keeps an intensity above 1 from turning colours negative.
                    const float f = static_cast<float>(std::max(0.0, 1.0 - intensity * t));
                    px[0] *= f;
                    px[1] *= f;
                    px[2] *= f;
                }
            }};
}

} // namespace lumivo
