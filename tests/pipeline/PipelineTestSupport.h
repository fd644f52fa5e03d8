// Small pictures and reference sRGB arithmetic for the pipeline tests.
#pragma once

#include "model/SettingObject.h"
#include "platform/Picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <opencv2/core.hpp>
#include <utility>

namespace lumivo::testing {

inline PictureRef solid(int w, int h, cv::Vec4b px) {
    return makePicture(cv::Mat(h, w, CV_8UC4, cv::Scalar(px[0], px[1], px[2], px[3])));
}

inline cv::Vec4b at(const PictureRef& p, int x, int y) {
    return p->pixels().at<cv::Vec4b>(y, x);
}

inline bool sameBytes(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

inline double maxDifference(const cv::Mat& a, const cv::Mat& b) {
    return cv::norm(a, b, cv::NORM_INF);
}

// The sRGB curves by their definition, for expected values.
inline double decode(double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
inline double encode(double l) {
    return l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
}
inline double toByte(double encoded) {
    return std::round(std::clamp(encoded, 0.0, 1.0) * 255.0);
}
// Linear light of a byte.
inline double lin(int byte) {
    return decode(byte / 255.0);
}

// A picture with a varied, smooth-ish pattern (every channel different), opaque.
inline PictureRef pattern(int w, int h) {
    cv::Mat m(h, w, CV_8UC4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            m.at<cv::Vec4b>(y, x) =
                cv::Vec4b(static_cast<uchar>((x * 37 + y * 11) % 256),
                          static_cast<uchar>((x * 5 + y * 23 + 60) % 256),
                          static_cast<uchar>((x * 13 + y * 7 + 120) % 256), 255);
        }
    }
    return makePicture(m);
}

// A record with the given amounts set, every other field left as it is made.
inline SettingObject with(std::initializer_list<std::pair<SettingField, float>> amounts) {
    SettingObject record;
    for (const auto& [field, value] : amounts) {
        record.setField(field, BoxedValue::ofFloat(value));
    }
    return record;
}

} // namespace lumivo::testing
