#include "imagefiles/PhotoFormats.h"

#include <OpenImageIO/imageio.h>
#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace lumivo {

std::string lowercaseAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

const std::vector<std::string>& photoFormatNames() {
    // The table: photos only. A format whose reader this build of the image
    // library lacks (HEIF, RAW) drops out below.
    static const std::vector<std::string> names = [] {
        const std::vector<std::string> table = {"jpeg", "png", "tiff", "webp",
                                                "heif", "raw", "bmp",  "gif"};
        std::string inputs;
        OIIO::getattribute("input_format_list", inputs);
        std::set<std::string> available;
        std::stringstream list(inputs);
        for (std::string format; std::getline(list, format, ',');) {
            available.insert(format);
        }
        std::vector<std::string> present;
        for (const std::string& name : table) {
            if (available.count(name)) {
                present.push_back(name);
            }
        }
        return present;
    }();
    return names;
}

const std::vector<std::string>& readableImageExtensions() {
    static const std::vector<std::string> extensions = [] {
        const std::vector<std::string>& formats = photoFormatNames();
        std::string list;
        OIIO::getattribute("extension_list", list);
        std::vector<std::string> result;
        std::stringstream entries(list);
        for (std::string entry; std::getline(entries, entry, ';');) {
            const std::size_t colon = entry.find(':');
            if (colon == std::string::npos || std::find(formats.begin(), formats.end(),
                                                        entry.substr(0, colon)) == formats.end()) {
                continue;
            }
            std::stringstream names(entry.substr(colon + 1));
            for (std::string ext; std::getline(names, ext, ',');) {
                ext = lowercaseAscii(ext);
                if (!ext.empty() && std::find(result.begin(), result.end(), ext) == result.end()) {
                    result.push_back(ext);
                }
            }
        }
        return result;
    }();
    return extensions;
}

bool isReadableImageExtension(const std::string& extension) {
    const std::vector<std::string>& all = readableImageExtensions();
    return std::find(all.begin(), all.end(), lowercaseAscii(extension)) != all.end();
}

std::vector<std::string> readableImageNamePatterns() {
    std::vector<std::string> patterns;
    for (const std::string& extension : readableImageExtensions()) {
        patterns.push_back("*." + extension);
    }
    for (const std::string& extension : readableImageExtensions()) {
        std::string upper = extension;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        patterns.push_back("*." + upper);
    }
    return patterns;
}

const SaveFormat& saveFormat(ImageFileFormat format) {
    for (const SaveFormat& entry : kSaveFormats) {
        if (entry.format == format) {
            return entry;
        }
    }
    return kSaveFormats.front();
}

namespace {

bool sameInOneCase(std::string_view type, std::string_view name) {
    if (type.size() != name.size()) {
        return false;
    }
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return type == name || type == upper;
}

std::string joinedList(std::string_view SaveFormat::*field, const char* prefix) {
    std::string list;
    for (std::size_t i = 0; i < kSaveFormats.size(); ++i) {
        if (i > 0) {
            list += i + 1 == kSaveFormats.size() ? " or " : ", ";
        }
        list += prefix;
        list += kSaveFormats[i].*field;
    }
    return list;
}

} // namespace

const SaveFormat* saveFormatForType(std::string_view type) {
    for (const SaveFormat& entry : kSaveFormats) {
        if (sameInOneCase(type, entry.name) || sameInOneCase(type, entry.extension)) {
            return &entry;
        }
    }
    return nullptr;
}

const SaveFormat* saveFormatNamed(std::string_view nameOrExtension) {
    const std::string name = lowercaseAscii(std::string(nameOrExtension));
    for (const SaveFormat& entry : kSaveFormats) {
        if (name == entry.name || name == entry.extension ||
            (!entry.alias.empty() && name == entry.alias)) {
            return &entry;
        }
    }
    return nullptr;
}

std::vector<const SaveFormat*> saveFormatsInPanelOrder() {
    std::vector<const SaveFormat*> formats;
    for (const SaveFormat& entry : kSaveFormats) {
        formats.push_back(&entry);
    }
    std::sort(formats.begin(), formats.end(), [](const SaveFormat* a, const SaveFormat* b) {
        return a->panelOrder < b->panelOrder;
    });
    return formats;
}

std::string saveFormatNameList() {
    return joinedList(&SaveFormat::name, "");
}

std::string saveFormatExtensionList() {
    return joinedList(&SaveFormat::extension, ".");
}

std::string tooLargeProblem(long long width, long long height) {
    if (width <= 0 || height <= 0 || width * height <= kMaxDecodedPixels) {
        return "";
    }
    return "too large to edit (" + std::to_string(width) + " x " + std::to_string(height) +
           " pixels; the limit is " + std::to_string(kMaxDecodedPixels / 1'000'000) +
           " megapixels)";
}

std::string implausibleSizeProblem(long long width, long long height, long long fileBytes) {
    constexpr long long kSmallPictureLimit = 16'000'000;
    constexpr long long kMostPixelsPerByte = 10'000;
    std::string problem = tooLargeProblem(width, height);
    if (!problem.empty() || width <= 0 || height <= 0) {
        return problem;
    }
    const long long pixels = width * height;
    if (pixels > kSmallPictureLimit && fileBytes * kMostPixelsPerByte < pixels) {
        return "damaged image data (" + std::to_string(fileBytes) + " bytes cannot hold " +
               std::to_string(width) + " x " + std::to_string(height) + " pixels)";
    }
    return "";
}

} // namespace lumivo
