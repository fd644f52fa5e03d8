#include "pipeline/ColorBands.h"

#include "imagefiles/PictureHelpers.h"
#include "pipeline/Filter.h"
#include "pipeline/FilterGraph.h"
#include "pipeline/PixelOps.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <vector>

namespace lumivo {

namespace {

double stripesFor(int rows) {
    return std::min(rows, std::max(1, cv::getNumThreads()) * 4);
}

// The receiver's bytes with the band's pixels replaced by what `ops` make of them: one pass,
// each row rendered through the steps exactly as a filter render would.
PictureRef replaceBand(const PictureRef& receiver, ColorBand band,
                       const std::vector<PixelOp>& ops) {
    if (!receiver || !receiver->isValid()) {
        return receiver;
    }
    const cv::Mat& src = receiver->pixels();
    cv::Mat dst(src.size(), CV_8UC4);
    cv::parallel_for_(
        cv::Range(0, src.rows),
        [&](const cv::Range& r) {
            std::vector<float> scratch;
            std::vector<std::uint8_t> turned(static_cast<std::size_t>(src.cols) * 4);
            for (int y = r.start; y < r.end; ++y) {
                const std::uint8_t* in = src.ptr<std::uint8_t>(y);
                std::uint8_t* out = dst.ptr<std::uint8_t>(y);
                renderBytesRow(in, turned.data(), src.cols, ops, y, scratch);
                for (int x = 0; x < src.cols; ++x) {
                    const std::uint8_t* px = in + 4 * x;
                    const bool member = isHueInBand(rgbToHsl(px[0], px[1], px[2]).hue, band);
                    const std::uint8_t* from = member ? turned.data() + 4 * x : px;
                    out[4 * x] = from[0];
                    out[4 * x + 1] = from[1];
                    out[4 * x + 2] = from[2];
                    out[4 * x + 3] = px[3];
                }
            }
        },
        stripesFor(src.rows));
    return makePicture(std::move(dst), receiver->size());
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

std::uint8_t channelByte(double v) {
    return static_cast<std::uint8_t>(std::clamp(v * 255.0, 0.0, 255.0));
}

// Renders a single filter of `image` at its size.
PictureRef renderFiltered(const PictureRef& image, const char* name,
                          std::initializer_list<std::pair<std::string_view, FilterValue>> inputs) {
    auto filter = Filter::filterWithName(name);
    filter->setValue(kCIInputImageKey, getCIImageFromNSImage(image));
    for (const auto& [key, value] : inputs) {
        filter->setValue(key, value);
    }
    if (!image) {
        return nullptr;
    }
    const SizeF size = image->size();
    return getDrawedImage(filter->outputImage(), size, {0.0, 0.0},
                          {0.0, 0.0, size.width, size.height});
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
    const float r = static_cast<float>(r8) / 255.0f;
    const float g = static_cast<float>(g8) / 255.0f;
    const float b = static_cast<float>(b8) / 255.0f;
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

PictureRef hueAdjustWithColor(const PictureRef& receiver, ColorBand band, float amount) {
    const float angle = static_cast<float>(static_cast<double>(amount) * 3.14 / 600.0);
    return replaceBand(receiver, band, {colourMatrixOp(hueRotationMatrix(angle))});
}

PictureRef saturationAdjustWithColor(const PictureRef& receiver, ColorBand band, float amount) {
    const float factor = static_cast<float>(static_cast<double>(amount) / 100.0 + 1.0);
    return replaceBand(receiver, band, {colorControlsOp(0.0f, 1.0f, factor)});
}

PictureRef LuminanceAdjustWithColor(const PictureRef& receiver, ColorBand band, float amount) {
    if (!receiver || !receiver->isValid()) {
        return receiver;
    }
    const cv::Mat& src = receiver->pixels();
    cv::Mat dst = src.clone();
    cv::parallel_for_(
        cv::Range(0, dst.rows),
        [&](const cv::Range& r) {
            for (int y = r.start; y < r.end; ++y) {
                std::uint8_t* px = dst.ptr<std::uint8_t>(y);
                for (int x = 0; x < dst.cols; ++x, px += 4) {
                    const Hsl hsl = rgbToHsl(px[0], px[1], px[2]);
                    if (!isHueInBand(hsl.hue, band)) {
                        continue;
                    }
                    float l = hsl.lightness * amount / 800.0f + hsl.lightness;
                    if (l > 0.9f) {
                        l = 0.9f;
                    } else if (l < 0.1f) {
                        l = 0.1f;
                    }
                    if (hsl.saturation == 0.0) {
                        px[0] = px[1] = px[2] = channelByte(l);
                        continue;
                    }
                    const double s = hsl.saturation;
                    const double q = l < 0.5f ? l * (1.0 + s) : l + s - l * s;
                    const double p = 2.0 * l - q;
                    const double h = hsl.hue;
                    px[0] = channelByte(hueToChannel(p, q, h + 1.0 / 3.0));
                    px[1] = channelByte(hueToChannel(p, q, h));
                    px[2] = channelByte(hueToChannel(p, q, h - 1.0 / 3.0));
                }
            }
        },
        stripesFor(dst.rows));
    return makePicture(std::move(dst), receiver->size());
}

PictureRef hueImage(const PictureRef& image, float angle) {
    return renderFiltered(image, "CIHueAdjust", {{kCIInputAngleKey, static_cast<double>(angle)}});
}

PictureRef saturateImage(const PictureRef& image, float amount) {
    return renderFiltered(image, "CIColorControls",
                          {{"inputBrightness", 0.0},
                           {"inputContrast", 1.0},
                           {"inputSaturation", static_cast<double>(amount)}});
}

} // namespace lumivo
