#include "pipeline/EngineRun.h"

#include "engine/EnhanceInMemory.h"
#include "engine/LargeMemory.h"
#include "imagefiles/TemporaryImageFile.h"

#include <algorithm>
#include <cstring>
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

// Rows per strip of the in-place conversions: a strip of about 256 KB stays
// in the processor's cache between converting and copying.
int stripRows(int cols) {
    return std::max(1, (1 << 18) / (4 * std::max(cols, 1)));
}

// The engine's input from an opaque picture that nobody else holds, made in
// the picture's own memory: strip by strip from the top, each strip converted
// through a small buffer and copied to three quarters of its place, which
// never reaches rows not yet read. Saves a picture-sized buffer.
cv::Mat engineInputInPlace(cv::Mat rgba) {
    const int rows = rgba.rows, cols = rgba.cols, strip = stripRows(cols);
    cv::Mat bgr = sameBlock(rgba, rows, cols, CV_8UC3);
    cv::Mat buffer(std::min(strip, rows), cols, CV_8UC3);
    for (int y = 0; y < rows; y += strip) {
        const int n = std::min(strip, rows - y);
        cv::Mat part = buffer.rowRange(0, n);
        cv::cvtColor(rgba.rowRange(y, y + n), part, cv::COLOR_RGBA2BGR);
        std::memcpy(bgr.ptr(y), part.data, part.total() * part.elemSize());
    }
    return bgr;
}

// The engine's result as an opaque picture in red-green-blue-alpha order, in
// the result's own memory when nobody else holds it and its block has room for
// four channels (the block of the picture that went in): strip by strip from
// the bottom, so that every strip lands past the rows still to be read.
cv::Mat resultPicture(cv::Mat bgr) {
    const int rows = bgr.rows, cols = bgr.cols;
    const std::size_t bytes = static_cast<std::size_t>(rows) * cols * 4;
    if (!ownedAlone(bgr) || !blockHolds(bgr, bytes)) {
        cv::Mat rgba = makeLargeMat(rows, cols, CV_8UC4);
        cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
        return rgba;
    }
    const int strip = stripRows(cols);
    cv::Mat rgba = sameBlock(bgr, rows, cols, CV_8UC4);
    cv::Mat buffer(std::min(strip, rows), cols, CV_8UC4);
    for (int end = rows; end > 0; end -= strip) {
        const int y = std::max(0, end - strip);
        cv::Mat part = buffer.rowRange(0, end - y);
        cv::cvtColor(bgr.rowRange(y, end), part, cv::COLOR_BGR2RGBA);
        std::memcpy(rgba.ptr(y), part.data, part.total() * part.elemSize());
    }
    return rgba;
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

// The alpha plane of a picture that has transparency; empty for an opaque one.
cv::Mat alphaPlane(const cv::Mat& rgba) {
    cv::Mat alpha;
    if (!isOpaque(rgba)) {
        cv::extractChannel(rgba, alpha, 3);
    }
    return alpha;
}

// The engine's opaque result with the picture's own transparency put back:
// the engine works on the colour, and alpha passes through it unchanged.
PictureRef withAlpha(cv::Mat rgba, const cv::Mat& alpha) {
    if (!alpha.empty()) {
        cv::insertChannel(alpha, rgba, 3);
        cv::cvtColor(rgba, rgba, cv::COLOR_RGBA2mRGBA);
    }
    return makePicture(std::move(rgba));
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
    cv::Mat alpha;
    try {
        alpha = alphaPlane(image->pixels());
    } catch (const cv::Exception&) {
        setError(error, "not enough memory for the enhancement");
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
        return withAlpha(std::move(rgba), alpha);
    }
    cv::Mat bgr;
    try {
        cv::Mat rgba = image->pixels();
        image.reset(); // let the decoded pixels go as soon as the engine has its copy
        const bool inPlace = ownedAlone(rgba) && isOpaque(rgba);
        bgr = inPlace ? engineInputInPlace(std::move(rgba)) : engineInput(rgba);
    } catch (const cv::Exception&) {
        setError(error, "not enough memory for the enhancement");
        return nullptr;
    }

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
        return withAlpha(resultPicture(std::move(bgr)), alpha);
    } catch (const cv::Exception&) {
        setError(error, "not enough memory for the enhancement");
        return nullptr;
    }
}

} // namespace lumivo
