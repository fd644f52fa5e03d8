#include "engine/enhance.h"

#include "engine/PictureWriter.h"
#include "engine/Retinex.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

int applyHDRalgoUsingOpenCv(const char* input, const char* output, int clipLimit, int colour) {
    if (input == nullptr || output == nullptr)
        return 0;
    // Any failure of the matrix library (unreadable data, no memory, no
    // encoder for the output's extension) ends the call with nothing written.
    try {
        cv::Mat bgr = cv::imread(input, cv::IMREAD_COLOR);
        if (bgr.empty())
            return 0;
        cv::Mat lab;
        cv::cvtColor(bgr, lab, cv::COLOR_BGR2Lab);
        bgr.release();
        std::vector<cv::Mat> planes;
        cv::split(lab, planes);
        lab.release();
        cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(40.0, cv::Size(8, 8));
        clahe->setClipLimit(static_cast<double>(clipLimit));
        clahe->apply(planes[0], planes[0]);
        if (colour == 1) {
            clahe->apply(planes[1], planes[1]);
            clahe->apply(planes[2], planes[2]);
        }
        cv::Mat merged;
        cv::merge(planes, merged);
        planes.clear();
        cv::Mat result;
        cv::cvtColor(merged, result, cv::COLOR_Lab2BGR);
        merged.release();
        lumivo::writePictureReplacing(output, result);
    } catch (...) {
    }
    return 0;
}

int applySlrmsr(const char* input, const char* output, int level) {
    if (input == nullptr || output == nullptr)
        return 0;
    try {
        cv::Mat picture = cv::imread(input, cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR);
        if (static_cast<long long>(picture.rows) * picture.cols == 0)
            return 0;
        cv::Mat result;
        lumivo::AdjustToEightBits(picture, result, lumivo::spraySizeForLevel(level), 0.55, 25, 5,
                                  255.0);
        picture.release();
        lumivo::writePictureReplacing(output, result);
    } catch (...) {
    }
    return 0;
}
