// A small photo-like test picture: blue rises across, green down, red fixed,
// so that every pixel differs from its neighbours and a crop or a flip shows.
#pragma once

#include <opencv2/core.hpp>

namespace lumivo::test {

inline cv::Mat gradientPhoto(int width, int height) {
    cv::Mat bgr(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bgr.at<cv::Vec3b>(y, x) =
                cv::Vec3b(uchar(x * 255 / width), uchar(y * 255 / height), 90);
        }
    }
    return bgr;
}

} // namespace lumivo::test
