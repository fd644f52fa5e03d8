#include "editor/ExportFormats.h"

#include "imagefiles/PhotoFormats.h"

#include <algorithm>

namespace lumivo {

namespace {

// The format of a lower-case type string ("jpeg", "jpg", "tiff", ...).
const SaveFormat* formatOfType(const std::string& type) {
    const SaveFormat* format = saveFormatForType(type);
    return format && lowercaseAscii(type) == type ? format : nullptr;
}

} // namespace

std::string exportFormatTitle(const std::string& type) {
    const SaveFormat* format = formatOfType(type);
    return format ? std::string(format->title) : std::string();
}

bool takesQuality(const std::string& type) {
    const SaveFormat* format = formatOfType(type);
    return format && format->lossy;
}

ExportFormatList exportFormatsForSourceExtension(const std::string& extension) {
    ExportFormatList list;
    for (const SaveFormat* format : saveFormatsInPanelOrder()) {
        list.types.emplace_back(format->name);
    }
    // The source's own format moves to the front, spelt as its extension is
    // (jpg stands in the place of jpeg).
    if (const SaveFormat* source = saveFormatForType(extension)) {
        list.types.erase(std::find(list.types.begin(), list.types.end(), source->name));
        list.types.insert(list.types.begin(), lowercaseAscii(extension));
    }
    for (const std::string& type : list.types) {
        list.titles.push_back(exportFormatTitle(type));
    }
    list.qualityShown = takesQuality(list.types.front());
    return list;
}

} // namespace lumivo
