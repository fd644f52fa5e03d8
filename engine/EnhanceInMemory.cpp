#include "engine/EnhanceInMemory.h"

#include "engine/LargeMemory.h"
#include "engine/Retinex.h"

#include <opencv2/imgproc.hpp>
#include <vector>

namespace lumivo {

cv::Mat hdrOperation(cv::Mat bgr, int clipLimit, int colour) noexcept {
    if (bgr.empty() || bgr.type() != CV_8UC3) {
        return {};
    }
    // Any failure of the matrix library (no memory, above all) gives no picture.
    try {
        // Every picture-sized matrix is made in huge pages (LargeMemory.h).
        const int rows = bgr.rows, cols = bgr.cols;
        cv::Mat lab = makeLargeMat(rows, cols, CV_8UC3);
        cv::cvtColor(bgr, lab, cv::COLOR_BGR2Lab);
        bgr.release();
        std::vector<cv::Mat> planes;
        for (int i = 0; i < 3; ++i)
            planes.push_back(makeLargeMat(rows, cols, CV_8UC1));
        cv::split(lab, planes);
        lab.release();
        cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(40.0, cv::Size(8, 8));
        clahe->setClipLimit(static_cast<double>(clipLimit));
        clahe->apply(planes[0], planes[0]);
        if (colour == 1) {
            clahe->apply(planes[1], planes[1]);
            clahe->apply(planes[2], planes[2]);
        }
        cv::Mat merged = std::move(lab); // same size and type: its memory is free again
        cv::merge(planes, merged);
        planes.clear();
        cv::Mat result = makeLargeMat(rows, cols, CV_8UC3);
        cv::cvtColor(merged, result, cv::COLOR_Lab2BGR);
        return result;
    } catch (...) {
        return {};
    }
}

cv::Mat contrastEnhancement(cv::Mat picture, int level) noexcept {
    if (static_cast<long long>(picture.rows) * picture.cols == 0) {
        return {};
    }
    try {
        cv::Mat result;
        AdjustToEightBits(std::move(picture), result, spraySizeForLevel(level), 0.55, 25, 5, 255.0);
        return result;
    } catch (...) {
        return {};
    }
}

} // namespace lumivo
