#include "pipeline/EngineRun.h"

#include "engine/EnhanceInMemory.h"
#include "engine/LargeMemory.h"
#include "imagefiles/TemporaryImageFile.h"

#include <opencv2/imgproc.hpp>

namespace lumivo {

namespace {

void setError(std::string* error, const char* reason) {
    if (error != nullptr) {
        *error = reason;
    }
}

// The engine's input: colour with alpha taken out (straight, not composited),
// in blue-green-red order, as the engine reads a PNG of the picture.
cv::Mat engineInput(const cv::Mat& rgba) {
    cv::Mat bgr = makeLargeMat(rgba.rows, rgba.cols, CV_8UC3);
    if (isOpaque(rgba)) {
        // Nothing to undo: skip the straight copy, a whole picture's worth of memory.
        cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
        return bgr;
    }
    cv::Mat straight;
    cv::cvtColor(rgba, straight, cv::COLOR_mRGBA2RGBA);
    cv::cvtColor(straight, bgr, cv::COLOR_RGBA2BGR);
    return bgr;
}

// The picture's colour with alpha taken out, in red-green-blue-alpha order:
// the picture's own pixels when it is opaque (nothing to undo, no copy).
cv::Mat straightRgba(const cv::Mat& rgba) {
    if (isOpaque(rgba)) {
        return rgba;
    }
    cv::Mat straight = makeLargeMat(rgba.rows, rgba.cols, CV_8UC4);
    cv::cvtColor(rgba, straight, cv::COLOR_mRGBA2RGBA);
    return straight;
}

} // namespace

PictureRef getHDROfImage(PictureRef image, const EngineSwitches& switches, std::string* error) {
    if (!switches.hdr && !switches.contrast) {
        return image;
    }
    if (!image || !image->isValid()) {
        setError(error, "no picture to enhance");
        return nullptr;
    }
    if (switches.hdr && !switches.contrast) {
        // The HDR step alone runs on the picture's own channel order.
        cv::Mat rgba;
        try {
            rgba = straightRgba(image->pixels());
        } catch (const cv::Exception&) {
            setError(error, "not enough memory for the enhancement");
            return nullptr;
        }
        image.reset(); // let the decoded pixels go as soon as the engine is done with them
        rgba = hdrOperationRgba(std::move(rgba), switches.level, switches.colour ? 1 : 0);
        if (rgba.empty()) {
            setError(error, "the enhancement engine gave no picture");
            return nullptr;
        }
        return makePicture(std::move(rgba));
    }
    cv::Mat bgr;
    try {
        bgr = engineInput(image->pixels());
    } catch (const cv::Exception&) {
        setError(error, "not enough memory for the enhancement");
        return nullptr;
    }
    image.reset(); // the engine has its copy: let the decoded pixels go

    if (switches.hdr) {
        bgr = hdrOperation(std::move(bgr), switches.level, switches.colour ? 1 : 0);
    }
    if (switches.contrast && !bgr.empty()) {
        bgr = contrastEnhancement(std::move(bgr), 0);
    }
    if (bgr.empty()) {
        setError(error, "the enhancement engine gave no picture");
        return nullptr;
    }
    try {
        cv::Mat rgba = makeLargeMat(bgr.rows, bgr.cols, CV_8UC4);
        cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
        return makePicture(std::move(rgba));
    } catch (const cv::Exception&) {
        setError(error, "not enough memory for the enhancement");
        return nullptr;
    }
}

} // namespace lumivo
