#include "pipeline/ColorBands.h"

#include "imagefiles/PictureHelpers.h"
#include "pipeline/BufferPool.h"
#include "pipeline/Filter.h"
#include "pipeline/FilterGraph.h"
#include "pipeline/PixelOps.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>
#include <vector>

namespace lumivo {

namespace {

// Membership test of one band with its limits looked up once.
struct BandTest {
    explicit BandTest(ColorBand band)
        : none(band == ColorBand::NoBand), wraps(band == ColorBand::Red),
          lo(getMinHueLimitForColor(band)), hi(getMaxHueLimitForColor(band)),
          wrapFrom(getMaxHueLimitForColor(ColorBand::Violet)) {}
    bool operator()(float h) const {
        return !none && (wraps ? (h < hi || h >= wrapFrom) : (h >= lo && h < hi));
    }
    bool none, wraps;
    float lo, hi, wrapFrom;
};

// The HSL hue of red, green and blue in [0, 1], by the same float operations as rgbToHsl.
inline float hueOfUnit(float r, float g, float b) {
    const float M = std::max(r, std::max(g, b));
    const float m = std::min(r, std::min(g, b));
    const float l = 0.5f * (m + M);
    const float d = M - m;
    if (!(l > 0.0f) || !(d > 0.0f)) {
        return 0.0f;
    }
    float h6;
    if (r == M) {
        h6 = g == m ? 5.0f + (M - b) / d : 1.0f - (M - g) / d;
    } else if (g == M) {
        h6 = b == m ? 1.0f + (M - r) / d : 3.0f - (M - b) / d;
    } else {
        h6 = r == m ? 3.0f + (M - g) / d : 5.0f - (M - r) / d;
    }
    return h6 / 6.0f;
}

double stripesFor(int rows) {
    return std::min(rows, std::max(1, cv::getNumThreads()) * 4);
}

// The hues of one row of stored pixels, in either layout (see StoredSamples).
void rowHues(const std::uint8_t* px, int count, int /*channels*/, float* hue) {
    hueRow(px, count, hue);
}

void rowHues(const std::uint16_t* px, int count, int channels, float* hue) {
    for (int x = 0; x < count; ++x, px += channels) {
        hue[x] = hueOfUnit(px[0] / 65535.0f, px[1] / 65535.0f, px[2] / 65535.0f);
    }
}

// Runs `work` on the layout `pixels` hold, or gives an empty matrix for any other.
template <class Work> cv::Mat forLayout(const cv::Mat& pixels, Work&& work) {
    if (pixels.type() == CV_8UC4) {
        return work(std::uint8_t{});
    }
    if (pixels.type() == CV_16UC3 || pixels.type() == CV_16UC4) {
        return work(std::uint16_t{});
    }
    return {};
}

// The pixels with the band's pixels replaced by what `ops` make of them: one pass; the
// members of each row are gathered and rendered through the steps exactly as a filter
// render would render them.
template <class T>
cv::Mat replaceBand(const cv::Mat& src, ColorBand band, const std::vector<PixelOp>& ops) {
    cv::Mat dst = BufferPool::shared().take(src.size(), src.type());
    const int w = src.cols;
    const int cn = src.channels();
    const BandTest inBand(band);
    cv::parallel_for_(
        cv::Range(0, src.rows),
        [&](const cv::Range& r) {
            std::vector<float> scratch;
            std::vector<float> hue(w);
            std::vector<int> members;
            std::vector<T> gathered;
            members.reserve(w);
            for (int y = r.start; y < r.end; ++y) {
                const T* in = src.ptr<T>(y);
                T* out = dst.ptr<T>(y);
                std::copy_n(in, cn * w, out);
                rowHues(in, w, cn, hue.data());
                members.clear();
                for (int x = 0; x < w; ++x) {
                    if (inBand(hue[x])) {
                        members.push_back(x);
                    }
                }
                if (members.empty()) {
                    continue;
                }
                const int n = static_cast<int>(members.size());
                gathered.resize(static_cast<std::size_t>(n) * cn);
                for (int i = 0; i < n; ++i) {
                    std::copy_n(in + cn * members[i], cn, gathered.data() + cn * i);
                }
                StoredSamples<T>::renderRow(gathered.data(), gathered.data(), n, cn, ops, y,
                                            scratch);
                for (int i = 0; i < n; ++i) {
                    std::copy_n(gathered.data() + cn * i, 3, out + cn * members[i]);
                }
            }
        },
        stripesFor(src.rows));
    return dst;
}

cv::Mat replaceBand(const cv::Mat& pixels, ColorBand band, const std::vector<PixelOp>& ops) {
    return forLayout(pixels, [&]<class T>(T) { return replaceBand<T>(pixels, band, ops); });
}

// A picture of the receiver's size made of what `work` makes of its pixels.
template <class Work> PictureRef onPixels(const PictureRef& receiver, Work&& work) {
    if (!receiver || !receiver->isValid()) {
        return receiver;
    }
    return makePicture(work(receiver->pixels()), receiver->size());
}

// One channel of HSL to RGB.
double hueToChannel(double p, double q, double t) {
    if (t < 0.0) {
        t += 1.0;
    }
    if (t > 1.0) {
        t -= 1.0;
    }
    if (6.0 * t < 1.0) {
        return p + (q - p) * 6.0 * t;
    }
    if (2.0 * t < 1.0) {
        return q;
    }
    if (3.0 * t < 2.0) {
        return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    }
    return p;
}

// A channel in [0, 1] as a sample of type T (truncated).
template <class T> T channelSample(double v) {
    return static_cast<T>(std::clamp(v * StoredSamples<T>::kMax, 0.0, StoredSamples<T>::kMax));
}

} // namespace

float getMinHueLimitForColor(ColorBand band) {
    switch (band) {
    case ColorBand::Red:
        return 0.0f;
    case ColorBand::Yellow:
        return 0.09f;
    case ColorBand::Green:
        return 0.20f;
    case ColorBand::Cyan:
        return 0.37f;
    case ColorBand::Blue:
        return 0.55f;
    case ColorBand::Violet:
        return 0.725f;
    case ColorBand::NoBand:
        break;
    }
    return 0.0f;
}

float getMaxHueLimitForColor(ColorBand band) {
    switch (band) {
    case ColorBand::Red:
        return 0.09f;
    case ColorBand::Yellow:
        return 0.20f;
    case ColorBand::Green:
        return 0.37f;
    case ColorBand::Cyan:
        return 0.55f;
    case ColorBand::Blue:
        return 0.725f;
    case ColorBand::Violet:
        return 0.95f;
    case ColorBand::NoBand:
        break;
    }
    return 0.0f;
}

bool isHueInBand(float hue, ColorBand band) {
    if (band == ColorBand::NoBand) {
        return false;
    }
    const float lo = getMinHueLimitForColor(band);
    const float hi = getMaxHueLimitForColor(band);
    if (band == ColorBand::Red) {
        return hue < hi || hue >= getMaxHueLimitForColor(ColorBand::Violet);
    }
    return hue >= lo && hue < hi;
}

Hsl rgbToHsl(std::uint8_t r8, std::uint8_t g8, std::uint8_t b8) {
    return unitRgbToHsl(static_cast<float>(r8) / 255.0f, static_cast<float>(g8) / 255.0f,
                        static_cast<float>(b8) / 255.0f);
}

Hsl unitRgbToHsl(float r, float g, float b) {
    const float M = std::max({r, g, b});
    const float m = std::min({r, g, b});
    Hsl out;
    out.lightness = 0.5f * (m + M);
    if (out.lightness <= 0.0f) {
        return out;
    }
    const float d = M - m;
    if (d <= 0.0f) {
        return out;
    }
    out.saturation = out.lightness <= 0.5f
                         ? static_cast<double>(d) / static_cast<double>(m + M)
                         : static_cast<double>(d) / (2.0 - static_cast<double>(M) - m);
    const float r2 = (M - r) / d;
    const float g2 = (M - g) / d;
    const float b2 = (M - b) / d;
    float hue6;
    if (r == M) {
        hue6 = g == m ? 5.0f + b2 : 1.0f - g2;
    } else if (g == M) {
        hue6 = b == m ? 1.0f + r2 : 3.0f - b2;
    } else {
        hue6 = r == m ? 3.0f + g2 : 5.0f - r2;
    }
    out.hue = hue6 / 6.0f;
    return out;
}

namespace {

// One pixel's hue by the same float operations as rgbToHsl.
inline float hueOf(const std::uint8_t* p) {
    return hueOfUnit(static_cast<float>(p[0]) / 255.0f, static_cast<float>(p[1]) / 255.0f,
                     static_cast<float>(p[2]) / 255.0f);
}

#if CV_SIMD128
// Four hues at once; every lane follows hueOf's operations exactly.
inline cv::v_float32x4 hueOf4(const cv::v_float32x4& r, const cv::v_float32x4& g,
                              const cv::v_float32x4& b) {
    const cv::v_float32x4 zero = cv::v_setzero_f32();
    const cv::v_float32x4 one = cv::v_setall_f32(1.0f);
    const cv::v_float32x4 M = cv::v_max(r, cv::v_max(g, b));
    const cv::v_float32x4 m = cv::v_min(r, cv::v_min(g, b));
    const cv::v_float32x4 l = cv::v_setall_f32(0.5f) * (m + M);
    const cv::v_float32x4 d = M - m;
    const cv::v_float32x4 valid = (l > zero) & (d > zero);
    const cv::v_float32x4 dd = cv::v_select(valid, d, one);
    // Each case adds or subtracts one of (M - r) / d, (M - g) / d, (M - b) / d to a base:
    // pick the base, the sign and the numerator first, then divide once. Adding -q is
    // subtracting q, so every lane computes exactly what the scalar code computes.
    const cv::v_float32x4 c1 = cv::v_setall_f32(1.0f), c3 = cv::v_setall_f32(3.0f),
                          c5 = cv::v_setall_f32(5.0f), minus = cv::v_setall_f32(-1.0f);
    const cv::v_float32x4 rTop = r == M, gTop = g == M;
    const cv::v_float32x4 gLow = g == m, bLow = b == m, rLow = r == m;
    // r is largest: g lowest -> 5 + b2, else 1 - g2
    const cv::v_float32x4 baseR = cv::v_select(gLow, c5, c1);
    const cv::v_float32x4 signR = cv::v_select(gLow, c1, minus);
    const cv::v_float32x4 numR = cv::v_select(gLow, M - b, M - g);
    // g is largest: b lowest -> 1 + r2, else 3 - b2
    const cv::v_float32x4 baseG = cv::v_select(bLow, c1, c3);
    const cv::v_float32x4 signG = cv::v_select(bLow, c1, minus);
    const cv::v_float32x4 numG = cv::v_select(bLow, M - r, M - b);
    // b is largest: r lowest -> 3 + g2, else 5 - r2
    const cv::v_float32x4 baseB = cv::v_select(rLow, c3, c5);
    const cv::v_float32x4 signB = cv::v_select(rLow, c1, minus);
    const cv::v_float32x4 numB = cv::v_select(rLow, M - g, M - r);
    const cv::v_float32x4 base = cv::v_select(rTop, baseR, cv::v_select(gTop, baseG, baseB));
    const cv::v_float32x4 sign = cv::v_select(rTop, signR, cv::v_select(gTop, signG, signB));
    const cv::v_float32x4 num = cv::v_select(rTop, numR, cv::v_select(gTop, numG, numB));
    const cv::v_float32x4 h6 = base + sign * (num / dd);
    return cv::v_select(valid, h6 / cv::v_setall_f32(6.0f), zero);
}
#endif

} // namespace

void hueRow(const std::uint8_t* rgba, int count, float* hue) {
    int i = 0;
#if CV_SIMD128
    const cv::v_float32x4 scale = cv::v_setall_f32(255.0f);
    for (; i + 16 <= count; i += 16) {
        cv::v_uint8x16 r8, g8, b8, a8;
        cv::v_load_deinterleave(rgba + 4 * i, r8, g8, b8, a8);
        cv::v_uint16x8 rLo, rHi, gLo, gHi, bLo, bHi;
        cv::v_expand(r8, rLo, rHi);
        cv::v_expand(g8, gLo, gHi);
        cv::v_expand(b8, bLo, bHi);
        const cv::v_uint16x8 rs[2] = {rLo, rHi}, gs[2] = {gLo, gHi}, bs[2] = {bLo, bHi};
        for (int half = 0; half < 2; ++half) {
            cv::v_uint32x4 r32[2], g32[2], b32[2];
            cv::v_expand(rs[half], r32[0], r32[1]);
            cv::v_expand(gs[half], g32[0], g32[1]);
            cv::v_expand(bs[half], b32[0], b32[1]);
            for (int q = 0; q < 2; ++q) {
                const cv::v_float32x4 r = cv::v_cvt_f32(cv::v_reinterpret_as_s32(r32[q])) / scale;
                const cv::v_float32x4 g = cv::v_cvt_f32(cv::v_reinterpret_as_s32(g32[q])) / scale;
                const cv::v_float32x4 b = cv::v_cvt_f32(cv::v_reinterpret_as_s32(b32[q])) / scale;
                cv::v_store(hue + i + half * 8 + q * 4, hueOf4(r, g, b));
            }
        }
    }
#endif
    for (; i < count; ++i) {
        hue[i] = hueOf(rgba + 4 * i);
    }
}

namespace {

// The band's pixels lighter or darker, in either layout.
template <class T> cv::Mat adjustBandLuminance(const cv::Mat& src, ColorBand band, float amount) {
    cv::Mat dst = BufferPool::shared().take(src.size(), src.type());
    const int cn = src.channels();
    const BandTest inBand(band);
    cv::parallel_for_(
        cv::Range(0, dst.rows),
        [&](const cv::Range& r) {
            std::vector<float> hue(dst.cols);
            for (int y = r.start; y < r.end; ++y) {
                T* px = dst.ptr<T>(y);
                std::copy_n(src.ptr<T>(y), cn * dst.cols, px);
                rowHues(px, dst.cols, cn, hue.data());
                for (int x = 0; x < dst.cols; ++x, px += cn) {
                    if (!inBand(hue[x])) {
                        continue;
                    }
                    const float unit = static_cast<float>(StoredSamples<T>::kMax);
                    const Hsl hsl = unitRgbToHsl(static_cast<float>(px[0]) / unit,
                                                 static_cast<float>(px[1]) / unit,
                                                 static_cast<float>(px[2]) / unit);
                    float l = hsl.lightness * amount / 800.0f + hsl.lightness;
                    if (l > 0.9f) {
                        l = 0.9f;
                    } else if (l < 0.1f) {
                        l = 0.1f;
                    }
                    if (hsl.saturation == 0.0) {
                        px[0] = px[1] = px[2] = channelSample<T>(l);
                        continue;
                    }
                    const double s = hsl.saturation;
                    const double q = l < 0.5f ? l * (1.0 + s) : l + s - l * s;
                    const double p = 2.0 * l - q;
                    const double h = hsl.hue;
                    px[0] = channelSample<T>(hueToChannel(p, q, h + 1.0 / 3.0));
                    px[1] = channelSample<T>(hueToChannel(p, q, h));
                    px[2] = channelSample<T>(hueToChannel(p, q, h - 1.0 / 3.0));
                }
            }
        },
        stripesFor(dst.rows));
    return dst;
}

} // namespace

cv::Mat hueAdjustWithColor(const cv::Mat& pixels, ColorBand band, float amount) {
    const float angle = static_cast<float>(static_cast<double>(amount) * 3.14 / 600.0);
    return replaceBand(pixels, band, {colourMatrixOp(hueRotationMatrix(angle))});
}

cv::Mat saturationAdjustWithColor(const cv::Mat& pixels, ColorBand band, float amount) {
    const float factor = static_cast<float>(static_cast<double>(amount) / 100.0 + 1.0);
    return replaceBand(pixels, band, {colorControlsOp(0.0f, 1.0f, factor)});
}

cv::Mat LuminanceAdjustWithColor(const cv::Mat& pixels, ColorBand band, float amount) {
    return forLayout(pixels,
                     [&]<class T>(T) { return adjustBandLuminance<T>(pixels, band, amount); });
}

PictureRef hueAdjustWithColor(const PictureRef& receiver, ColorBand band, float amount) {
    return onPixels(receiver,
                    [&](const cv::Mat& px) { return hueAdjustWithColor(px, band, amount); });
}

PictureRef saturationAdjustWithColor(const PictureRef& receiver, ColorBand band, float amount) {
    return onPixels(receiver,
                    [&](const cv::Mat& px) { return saturationAdjustWithColor(px, band, amount); });
}

PictureRef LuminanceAdjustWithColor(const PictureRef& receiver, ColorBand band, float amount) {
    return onPixels(receiver,
                    [&](const cv::Mat& px) { return LuminanceAdjustWithColor(px, band, amount); });
}

PictureRef hueImage(const PictureRef& image, float angle) {
    return filteredPicture(image, filters::HueAdjust{.angle = static_cast<double>(angle)});
}

PictureRef saturateImage(const PictureRef& image, float amount) {
    return filteredPicture(image,
                           filters::ColorControls{.saturation = static_cast<double>(amount)});
}

} // namespace lumivo
