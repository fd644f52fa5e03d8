#include "imagefiles/TemporaryImageFile.h"

#include "files/AtomicFile.h"
#include "imagefiles/MappedFile.h"
#include "imagefiles/codecs/CodecTable.h"
#include "imagefiles/codecs/PngCodec.h"

#include <filesystem>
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
    codecs::EncodeRequest request;
    request.quick = true;
    if (isOpaque(rgba)) {
        cv::cvtColor(rgba, request.pixels, cv::COLOR_RGBA2RGB);
    } else {
        cv::cvtColor(rgba, request.pixels, cv::COLOR_mRGBA2RGBA);
    }
    // Encoded in memory, then written through the checked atomic writer.
    codecs::Bytes file;
    if (!codecs::encodePng(request, file).empty()) {
        return false;
    }
    return writeFileAtomically(
               filePath, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()))
        .empty();
}

PictureRef readTemporaryImageFile(const std::string& filePath) {
    const MappedFile file(filePath);
    if (!file.error().empty()) {
        return nullptr;
    }
    const codecs::Reader* reader = codecs::readerForContent(file.bytes());
    if (!reader) {
        return nullptr;
    }
    codecs::DecodedPhoto decoded = reader->decode(file.bytes(), true);
    if (!decoded.ok() || decoded.pixels.empty()) {
        return nullptr;
    }
    cv::Mat read = std::move(decoded.pixels);
    if (read.depth() != CV_8U) {
        // Deeper samples are scaled to 8 bits.
        read.convertTo(read, CV_8U, 1.0 / 257.0);
    }
    cv::Mat rgba;
    switch (read.channels()) {
    case 1:
        cv::cvtColor(read, rgba, cv::COLOR_GRAY2RGBA);
        break;
    case 2: {
        rgba.create(read.size(), CV_8UC4);
        const int fromTo[] = {0, 0, 0, 1, 0, 2, 1, 3};
        cv::mixChannels(&read, 1, &rgba, 1, fromTo, 4);
        cv::cvtColor(rgba, rgba, cv::COLOR_RGBA2mRGBA);
        break;
    }
    case 3:
        cv::cvtColor(read, rgba, cv::COLOR_RGB2RGBA);
        break;
    case 4:
        cv::cvtColor(read, rgba, cv::COLOR_RGBA2mRGBA);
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
