// OpenCV's own HDR work on a BGR picture: Lab, CLAHE (clip limit 1, 8 x 8
// tiles) on all three planes, back to BGR. The yardstick the engine's
// benchmarks and the export floor program measure against.
#pragma once

#include <opencv2/imgproc.hpp>
#include <vector>

inline cv::Mat openCvHdr(const cv::Mat& bgr) {
    cv::Mat lab, merged, result;
    cv::cvtColor(bgr, lab, cv::COLOR_BGR2Lab);
    std::vector<cv::Mat> planes;
    cv::split(lab, planes);
    cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(1.0, cv::Size(8, 8));
    for (cv::Mat& plane : planes)
        clahe->apply(plane, plane);
    cv::merge(planes, merged);
    cv::cvtColor(merged, result, cv::COLOR_Lab2BGR);
    return result;
}
