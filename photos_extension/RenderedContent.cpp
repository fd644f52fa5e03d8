#include "photos_extension/RenderedContent.h"

#include "imagefiles/ImageWriter.h"

namespace lumivo::extension {

std::string writeRenderedContent(const Picture& picture, const std::string& path) {
    if (picture.pixelWidth() <= 0 || picture.pixelHeight() <= 0) {
        return "the render is empty";
    }
    if (path.empty()) {
        return "no rendered-content path";
    }
    // The image writer puts the file in place only when it was written completely.
    const WriteResult result =
        writeImageFile(picture, path, ImageFileFormat::JPEG, nullptr, ImageWriteOptions{});
    return result.ok ? std::string() : result.error;
}

} // namespace lumivo::extension
