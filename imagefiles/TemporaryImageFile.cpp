#include "imagefiles/TemporaryImageFile.h"

#include "engine/AtomicFile.h"

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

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
    cv::Mat bgr;
    if (isOpaque(rgba)) {
        cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
    } else {
        cv::cvtColor(rgba, bgr, cv::COLOR_mRGBA2RGBA);
        cv::cvtColor(bgr, bgr, cv::COLOR_RGBA2BGRA);
    }
    // The file lives only until the engine has read it: stored rows cost the
    // least time to write and to read back. Encoded in memory, then written
    // through the checked atomic writer.
    std::vector<unsigned char> file;
    try {
        if (!cv::imencode(".png", bgr, file, {cv::IMWRITE_PNG_COMPRESSION, 0})) {
            return false;
        }
    } catch (const cv::Exception&) {
        return false;
    }
    return writeFileAtomically(
               filePath, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()))
        .empty();
}

PictureRef readTemporaryImageFile(const std::string& filePath) {
    cv::Mat read;
    try {
        read = cv::imread(filePath, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception&) {
        return nullptr;
    }
    if (read.empty()) {
        return nullptr;
    }
    if (read.depth() != CV_8U) {
        // Deeper samples are scaled to 8 bits.
        const double scale = read.depth() == CV_16U ? 1.0 / 257.0 : 1.0;
        read.convertTo(read, CV_8U, scale);
    }
    cv::Mat rgba;
    switch (read.channels()) {
    case 1:
        cv::cvtColor(read, rgba, cv::COLOR_GRAY2RGBA);
        break;
    case 3:
        cv::cvtColor(read, rgba, cv::COLOR_BGR2RGBA);
        break;
    case 4:
        cv::cvtColor(read, rgba, cv::COLOR_BGRA2RGBA);
        cv::cvtColor(rgba, rgba, cv::COLOR_RGBA2mRGBA);
        break;
    default:
        return nullptr;
    }
    return makePicture(std::move(rgba));
}

void deleteFileAtPath(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

} // namespace lumivo
