#include "pipeline/DeepEnhance.h"

#include "engine/EnhanceInMemory.h"
#include "pipeline/CustomEnhance.h"

#include <new>
#include <opencv2/imgproc.hpp>

namespace lumivo {

namespace {

void setError(std::string* error, const char* reason) {
    if (error != nullptr) {
        *error = reason;
    }
}

} // namespace

cv::Mat getHDROfImage16(cv::Mat pixels, const EngineSwitches& switches, std::string* error) {
    if (!switches.hdr && !switches.contrast) {
        return pixels;
    }
    if (pixels.empty() || (pixels.type() != CV_16UC3 && pixels.type() != CV_16UC4)) {
        setError(error, "no 16-bit picture to enhance");
        return {};
    }
    cv::Mat alpha, rgb;
    try {
        if (pixels.channels() == 4) {
            cv::extractChannel(pixels, alpha, 3);
        }
        if (switches.hdr) {
            // The step reads the colour of four channels itself.
            rgb = hdrOperation16(std::move(pixels), switches.level, switches.colour ? 1 : 0);
        } else if (pixels.channels() == 4) {
            cv::cvtColor(pixels, rgb, cv::COLOR_RGBA2RGB);
            pixels.release();
        } else {
            rgb = std::move(pixels);
        }
        if (switches.contrast && !rgb.empty()) {
            // The contrast step weighs the channels as blue, green, red.
            cv::Mat bgr;
            cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
            rgb.release();
            bgr = contrastEnhancement16(std::move(bgr), 0);
            if (!bgr.empty()) {
                cv::cvtColor(bgr, bgr, cv::COLOR_BGR2RGB);
            }
            rgb = std::move(bgr);
        }
        if (rgb.empty()) {
            setError(error, "the enhancement engine gave no picture");
            return {};
        }
        if (alpha.empty()) {
            return rgb;
        }
        cv::Mat rgba;
        cv::cvtColor(rgb, rgba, cv::COLOR_RGB2RGBA);
        cv::insertChannel(alpha, rgba, 3);
        return rgba;
    } catch (const cv::Exception&) {
        setError(error, "not enough memory for the enhancement");
        return {};
    }
}

cv::Mat enhanceAndAdjust16(cv::Mat pixels, const EngineSwitches& switches,
                           const SettingObject& preset, std::string* error) {
    if (pixels.empty() || (pixels.type() != CV_16UC3 && pixels.type() != CV_16UC4)) {
        setError(error, "no 16-bit picture to enhance");
        return {};
    }
    cv::Mat engineOutput = getHDROfImage16(std::move(pixels), switches, error);
    if (engineOutput.empty()) {
        return {};
    }
    try {
        cv::Mat adjusted = customEnhancePixels(std::move(engineOutput), preset);
        if (adjusted.empty()) {
            setError(error, "the adjustments gave no picture");
        }
        return adjusted;
    } catch (const cv::Exception&) {
        setError(error, "not enough memory for the adjustments");
        return {};
    } catch (const std::bad_alloc&) {
        setError(error, "not enough memory for the adjustments");
        return {};
    }
}

} // namespace lumivo
