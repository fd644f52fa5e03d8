#include "editor/ExportFormats.h"

#include <algorithm>
#include <array>
#include <utility>

namespace lumivo {

std::string exportFormatTitle(const std::string& type) {
    if (type == "jpeg" || type == "jpg") {
        return "JPEG (*.jpg)";
    }
    if (type == "tiff") {
        return "Tiff (*.tiff)";
    }
    if (type == "bmp") {
        return "BMP (*.bmp)";
    }
    if (type == "gif") {
        return "GIF (*.gif)";
    }
    if (type == "png") {
        return "PNG (*.png)";
    }
    return {};
}

bool isJpegType(const std::string& type) {
    return type == "jpg" || type == "jpeg";
}

ExportFormatList exportFormatsForSourceExtension(const std::string& extension) {
    // Source extension -> the type string that moves to the front.
    static const std::array<std::pair<const char*, const char*>, 12> kFront{{
        {"png", "png"},
        {"PNG", "png"},
        {"jpeg", "jpeg"},
        {"JPEG", "jpeg"},
        {"jpg", "jpg"},
        {"JPG", "jpg"},
        {"bmp", "bmp"},
        {"BMP", "bmp"},
        {"tiff", "tiff"},
        {"TIFF", "tiff"},
        {"gif", "gif"},
        {"GIF", "gif"},
    }};
    ExportFormatList list;
    list.types = {"jpeg", "tiff", "bmp", "gif", "png"};
    const auto match = std::find_if(kFront.begin(), kFront.end(),
                                    [&](const auto& entry) { return extension == entry.first; });
    if (match != kFront.end()) {
        const std::string front = match->second;
        // jpg stands in the place of jpeg.
        const std::string base = front == "jpg" ? "jpeg" : front;
        list.types.erase(std::find(list.types.begin(), list.types.end(), base));
        list.types.insert(list.types.begin(), front);
    }
    for (const std::string& type : list.types) {
        list.titles.push_back(exportFormatTitle(type));
    }
    list.qualityShown = isJpegType(list.types.front());
    return list;
}

} // namespace lumivo
