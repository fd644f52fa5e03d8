#include "engine/EnhanceInMemory.h"

#include "engine/LargeMemory.h"
#include "engine/Retinex.h"

#include <opencv2/imgproc.hpp>
#include <vector>

namespace lumivo {

namespace {

// The HDR step from an 8-bit picture of 3 or 4 channels to one of `outChannels`:
// to Lab (`toLab`), CLAHE on the lightness (and on both colour planes when
// `colour` is 1), back (`fromLab`, alpha 255 where the result has four
// channels). Every picture-sized matrix is made in huge pages (LargeMemory.h).
// A picture that the caller handed over alone is reused once it is in Lab:
// its memory holds the three planes and then the result, which saves two
// picture-sized buffers that the kernel would otherwise have to map and zero.
cv::Mat hdrThroughLab(cv::Mat picture, int clipLimit, int colour, int toLab, int fromLab,
                      int outChannels) {
    const int rows = picture.rows, cols = picture.cols;
    cv::Mat lab = makeLargeMat(rows, cols, CV_8UC3);
    cv::cvtColor(picture, lab, toLab);
    const size_t planeBytes = static_cast<size_t>(rows) * cols;
    const bool reuse =
        ownedAlone(picture) && picture.total() * picture.elemSize() >= 3 * planeBytes;
    if (!reuse) {
        picture.release();
    }
    std::vector<cv::Mat> planes;
    for (size_t i = 0; i < 3; ++i) {
        planes.push_back(reuse ? cv::Mat(rows, cols, CV_8UC1, picture.data + i * planeBytes)
                               : makeLargeMat(rows, cols, CV_8UC1));
    }
    cv::split(lab, planes);
    cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(40.0, cv::Size(8, 8));
    clahe->setClipLimit(static_cast<double>(clipLimit));
    clahe->apply(planes[0], planes[0]);
    if (colour == 1) {
        clahe->apply(planes[1], planes[1]);
        clahe->apply(planes[2], planes[2]);
    }
    cv::merge(planes, lab); // same size and type: back into the Lab buffer
    planes.clear();
    cv::Mat result = reuse && picture.type() == CV_8UC(outChannels)
                         ? picture
                         : makeLargeMat(rows, cols, CV_8UC(outChannels));
    picture.release();
    cv::cvtColor(lab, result, fromLab, outChannels);
    return result;
}

} // namespace

cv::Mat hdrOperation(cv::Mat bgr, int clipLimit, int colour) noexcept {
    if (bgr.empty() || bgr.type() != CV_8UC3) {
        return {};
    }
    // Any failure of the matrix library (no memory, above all) gives no picture.
    try {
        return hdrThroughLab(std::move(bgr), clipLimit, colour, cv::COLOR_BGR2Lab,
                             cv::COLOR_Lab2BGR, 3);
    } catch (...) {
        return {};
    }
}

cv::Mat hdrOperationRgba(cv::Mat rgba, int clipLimit, int colour) noexcept {
    if (rgba.empty() || rgba.type() != CV_8UC4) {
        return {};
    }
    try {
        return hdrThroughLab(std::move(rgba), clipLimit, colour, cv::COLOR_RGB2Lab,
                             cv::COLOR_Lab2RGB, 4);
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
