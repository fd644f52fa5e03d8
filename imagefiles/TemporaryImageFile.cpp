#include "imagefiles/TemporaryImageFile.h"

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace lumivo {

bool isOpaque(const cv::Mat& rgba) {
    for (int y = 0; y < rgba.rows; ++y) {
        const std::uint8_t* row = rgba.ptr<std::uint8_t>(y);
        for (int x = 3; x < rgba.cols * 4; x += 4) {
            if (row[x] != 255) {
                return false;
            }
        }
    }
    return true;
}

bool saveImageInSelectedFormat(int /*formatIndex*/, const std::string& filePath,
                               const PictureRef& image) {
    if (!image || !image->isValid() || filePath.empty()) {
        return false;
    }
    const cv::Mat& rgba = image->pixels();
    cv::Mat encoded;
    if (isOpaque(rgba)) {
        cv::cvtColor(rgba, encoded, cv::COLOR_RGBA2BGR);
    } else {
        cv::cvtColor(rgba, encoded, cv::COLOR_mRGBA2RGBA);
        cv::cvtColor(encoded, encoded, cv::COLOR_RGBA2BGRA);
    }
    // The file lives only until the engine has read it: favour speed over size.
    const std::vector<int> params = {cv::IMWRITE_PNG_COMPRESSION, 1};
    bool written = false;
    try {
        written = cv::imwrite(filePath + ".png", encoded, params);
    } catch (const cv::Exception&) {
        written = false;
    }
    std::error_code ec;
    if (written) {
        std::filesystem::rename(filePath + ".png", filePath, ec);
    }
    if (!written || ec) {
        std::filesystem::remove(filePath + ".png", ec);
        return false;
    }
    return true;
}

void deleteFileAtPath(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

} // namespace lumivo
