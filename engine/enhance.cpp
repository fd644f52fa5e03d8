#include "engine/enhance.h"

#include "engine/EnhanceInMemory.h"
#include "engine/PictureWriter.h"

#include <opencv2/imgcodecs.hpp>

namespace {

// Reads a picture; an empty matrix when the file cannot be read or decoded.
cv::Mat readPicture(const char* path, int flags) noexcept {
    try {
        return cv::imread(path, flags);
    } catch (...) {
        return {};
    }
}

} // namespace

int applyHDRalgoUsingOpenCv(const char* input, const char* output, int clipLimit, int colour) {
    if (input == nullptr || output == nullptr)
        return 0;
    const cv::Mat result =
        lumivo::hdrOperation(readPicture(input, cv::IMREAD_COLOR), clipLimit, colour);
    if (!result.empty())
        lumivo::writePictureReplacing(output, result);
    return 0;
}

int applySlrmsr(const char* input, const char* output, int level) {
    if (input == nullptr || output == nullptr)
        return 0;
    const cv::Mat result = lumivo::contrastEnhancement(
        readPicture(input, cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR), level);
    if (!result.empty())
        lumivo::writePictureReplacing(output, result);
    return 0;
}
