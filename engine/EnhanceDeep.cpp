// The 16-bit variants of the two enhancement operations (EnhanceInMemory.h).
#include "engine/EnhanceInMemory.h"
#include "engine/FineClahe.h"
#include "engine/LargeMemory.h"
#include "engine/Retinex.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace lumivo {

namespace {

// Lab on the scale of the 16-bit planes: L 0..100 to 0..65535, and a and b
// where OpenCV's 8-bit Lab puts them (a + 128), times 257.
constexpr double kLightnessScale = 65535.0 / 100.0;
constexpr double kColourScale = 257.0;
constexpr double kColourOffset = 128.0 * 257.0;

// Rows converted at once: a few hundred kilobytes of floats per strip.
int stripRowsFor(int cols) {
    return std::max(1, (1 << 16) / std::max(cols, 1));
}

// Every strip of rows of a picture with `rows` rows, over all cores.
template <typename F> void forStrips(int rows, int strip, F&& work) {
    const int count = (rows + strip - 1) / strip;
    cv::parallel_for_(cv::Range(0, count), [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i) {
            const int y = i * strip;
            work(y, std::min(rows, y + strip));
        }
    });
}

// Linear light of every 16-bit sRGB-encoded level. OpenCV's float
// sRGB-to-Lab conversion interpolates in a coarse fixed-point table and
// returns one lightness for runs of several neighbouring 16-bit levels; from
// linear light its conversion is exact, so the curve is applied here.
const std::vector<float>& linearTable() {
    static const std::vector<float> table = [] {
        std::vector<float> linear(65536);
        for (int v = 0; v < 65536; ++v) {
            const double c = v / 65535.0;
            linear[v] =
                static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return linear;
    }();
    return table;
}

// The picture's Lab as three 16-bit planes.
std::array<cv::Mat, 3> toLabPlanes(const cv::Mat& picture) {
    const int rows = picture.rows, cols = picture.cols, channels = picture.channels();
    std::array<cv::Mat, 3> planes;
    for (cv::Mat& plane : planes) {
        plane = makeLargeMat(rows, cols, CV_16UC1);
    }
    const float* linear = linearTable().data();
    forStrips(rows, stripRowsFor(cols), [&](int y0, int y1) {
        cv::Mat rgb(y1 - y0, cols, CV_32FC3), lab;
        for (int y = y0; y < y1; ++y) {
            const ushort* in = picture.ptr<ushort>(y);
            float* out = rgb.ptr<float>(y - y0);
            for (int x = 0; x < cols; ++x) {
                for (int c = 0; c < 3; ++c) {
                    out[3 * x + c] = linear[in[channels * x + c]];
                }
            }
        }
        cv::cvtColor(rgb, lab, cv::COLOR_LRGB2Lab);
        std::array<cv::Mat, 3> parts;
        cv::split(lab, parts.data());
        parts[0].convertTo(planes[0].rowRange(y0, y1), CV_16U, kLightnessScale);
        parts[1].convertTo(planes[1].rowRange(y0, y1), CV_16U, kColourScale, kColourOffset);
        parts[2].convertTo(planes[2].rowRange(y0, y1), CV_16U, kColourScale, kColourOffset);
    });
    return planes;
}

// Lab planes (16-bit, or equalised in float on the same scale) back to a
// red-green-blue picture in `result`.
void fromLabPlanes(const std::array<cv::Mat, 3>& planes, cv::Mat& result) {
    const int rows = result.rows, cols = result.cols;
    forStrips(rows, stripRowsFor(cols), [&](int y0, int y1) {
        std::array<cv::Mat, 3> parts;
        planes[0].rowRange(y0, y1).convertTo(parts[0], CV_32F, 1.0 / kLightnessScale);
        for (int c = 1; c < 3; ++c) {
            planes[c].rowRange(y0, y1).convertTo(parts[c], CV_32F, 1.0 / kColourScale, -128.0);
        }
        cv::Mat lab, rgb;
        cv::merge(parts.data(), 3, lab);
        cv::cvtColor(lab, rgb, cv::COLOR_Lab2RGB);
        cv::Mat out = result.rowRange(y0, y1);
        rgb.convertTo(out, CV_16U, 65535.0);
    });
}

// Equalises one plane; its 16-bit memory is let go as soon as it is read.
void equalise(cv::Mat& plane, int clipLimit) {
    cv::Mat equalised;
    fineClahe(plane, equalised, static_cast<double>(clipLimit));
    plane = std::move(equalised);
}

} // namespace

cv::Mat hdrOperation16(cv::Mat rgb, int clipLimit, int colour) noexcept {
    if (rgb.empty() || (rgb.type() != CV_16UC3 && rgb.type() != CV_16UC4)) {
        return {};
    }
    try {
        std::array<cv::Mat, 3> planes = toLabPlanes(rgb);
        // A three-channel picture nobody else holds takes the result; any
        // other is let go before the result is made.
        cv::Mat result;
        if (rgb.type() == CV_16UC3 && ownedAlone(rgb)) {
            result = std::move(rgb);
        } else {
            rgb.release();
            result = makeLargeMat(planes[0].rows, planes[0].cols, CV_16UC3);
        }
        // The equalised planes stay in floating point until the conversion
        // back: rounding them to 16 bits would add a step to the colours.
        equalise(planes[0], clipLimit);
        if (colour == 1) {
            equalise(planes[1], clipLimit);
            equalise(planes[2], clipLimit);
        }
        fromLabPlanes(planes, result);
        return result;
    } catch (...) {
        return {};
    }
}

cv::Mat contrastEnhancement16(cv::Mat bgr, int level) noexcept {
    if (bgr.empty() || bgr.type() != CV_16UC3) {
        return {};
    }
    try {
        cv::Mat result;
        Adjust(std::move(bgr), result, spraySizeForLevel(level), 0.55, 25, 5, 65535.0);
        return result;
    } catch (...) {
        return {};
    }
}

} // namespace lumivo
