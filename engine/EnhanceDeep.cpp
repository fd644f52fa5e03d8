// The 16-bit variants of the two enhancement operations (EnhanceInMemory.h).
#include "engine/EnhanceInMemory.h"
#include "engine/FineClahe.h"
#include "engine/LargeMemory.h"
#include "engine/Retinex.h"

#include <algorithm>
#include <array>
#include <opencv2/imgproc.hpp>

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

// The picture's Lab as three 16-bit planes.
std::array<cv::Mat, 3> toLabPlanes(const cv::Mat& picture) {
    const int rows = picture.rows, cols = picture.cols;
    std::array<cv::Mat, 3> planes;
    for (cv::Mat& plane : planes) {
        plane = makeLargeMat(rows, cols, CV_16UC1);
    }
    forStrips(rows, stripRowsFor(cols), [&](int y0, int y1) {
        cv::Mat rgb, lab;
        if (picture.channels() == 4) {
            cv::cvtColor(picture.rowRange(y0, y1), rgb, cv::COLOR_RGBA2RGB);
            rgb.convertTo(rgb, CV_32F, 1.0 / 65535.0);
        } else {
            picture.rowRange(y0, y1).convertTo(rgb, CV_32F, 1.0 / 65535.0);
        }
        cv::cvtColor(rgb, lab, cv::COLOR_RGB2Lab);
        std::array<cv::Mat, 3> parts;
        cv::split(lab, parts.data());
        parts[0].convertTo(planes[0].rowRange(y0, y1), CV_16U, kLightnessScale);
        parts[1].convertTo(planes[1].rowRange(y0, y1), CV_16U, kColourScale, kColourOffset);
        parts[2].convertTo(planes[2].rowRange(y0, y1), CV_16U, kColourScale, kColourOffset);
    });
    return planes;
}

// Three 16-bit Lab planes back to a red-green-blue picture in `result`.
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
        fineClahe(planes[0], static_cast<double>(clipLimit));
        if (colour == 1) {
            fineClahe(planes[1], static_cast<double>(clipLimit));
            fineClahe(planes[2], static_cast<double>(clipLimit));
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
