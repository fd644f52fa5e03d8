// The high-bit path of the enhancement: the engine's 16-bit steps on a photo
// decoded with 16 bits per sample, then the adjustment chain at 16 bits
// (customEnhancePixels), for outputs that keep them.
#pragma once

#include "model/SettingObject.h"
#include "pipeline/EngineRun.h"

#include <opencv2/core.hpp>
#include <string>

namespace lumivo {

// getHDROfImage on straight 16-bit red-green-blue(-alpha) pixels (CV_16UC3 or
// CV_16UC4): the steps the switches ask for, at 16 bits, with the alpha
// channel passed through. Returns the pixels themselves when neither step is
// on, and an empty matrix (with `error` set when given) when the engine gives
// no picture. Pass the pixels with std::move when nothing else needs them.
cv::Mat getHDROfImage16(cv::Mat pixels, const EngineSwitches& switches,
                        std::string* error = nullptr);

// enhanceAndAdjust for the high-bit path: straight CV_16UC3 or CV_16UC4 pixels
// in, the same layout out, whatever the record. Empty (with `error` set when
// given) for any other matrix, or when a stage gives no picture. Pass the
// pixels with std::move when nothing else needs them.
cv::Mat enhanceAndAdjust16(cv::Mat pixels, const EngineSwitches& switches,
                           const SettingObject& preset, std::string* error = nullptr);

} // namespace lumivo
