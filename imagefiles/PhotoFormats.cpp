#include "imagefiles/PhotoFormats.h"

#include <algorithm>
#include <cctype>

namespace lumivo {

std::string lowercaseAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

const std::vector<PhotoFormat>& photoFormats() {
    // Photos only. The RAW list is that of the cameras libraw reads whose
    // makers use their own extension.
    static const std::vector<PhotoFormat> formats = {
        {"jpeg", {"jpg", "jpeg", "jpe", "jfif"}},
        {"png", {"png"}},
        {"tiff", {"tif", "tiff"}},
        {"webp", {"webp"}},
        {"heif", {"heic", "heif", "hif", "avif"}},
        {"jxl", {"jxl"}},
        {"bmp", {"bmp", "dib"}},
        {"gif", {"gif"}},
        {"raw",
         {"dng", "cr2", "cr3", "nef", "nrw", "arw", "orf", "rw2", "raf", "pef", "srw", "3fr"}},
    };
    return formats;
}

const std::vector<std::string>& photoFormatNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> result;
        for (const PhotoFormat& format : photoFormats()) {
            result.emplace_back(format.name);
        }
        return result;
    }();
    return names;
}

const PhotoFormat* photoFormatForExtension(const std::string& extension) {
    const std::string wanted = lowercaseAscii(extension);
    if (wanted.empty()) {
        return nullptr;
    }
    for (const PhotoFormat& format : photoFormats()) {
        for (std::string_view known : format.extensions) {
            if (!known.empty() && known == wanted) {
                return &format;
            }
        }
    }
    return nullptr;
}

const std::vector<std::string>& readableImageExtensions() {
    static const std::vector<std::string> extensions = [] {
        std::vector<std::string> result;
        for (const PhotoFormat& format : photoFormats()) {
            for (std::string_view extension : format.extensions) {
                if (!extension.empty()) {
                    result.emplace_back(extension);
                }
            }
        }
        return result;
    }();
    return extensions;
}

std::string unsupportedFormatForExtension(const std::string& extension) {
    // Film, scientific, texture and editor formats people may try to open.
    static const std::array<std::pair<std::string_view, std::string_view>, 17> others = {{
        {"exr", "openexr"},
        {"hdr", "hdr"},
        {"sgi", "sgi"},
        {"rgb", "sgi"},
        {"dpx", "dpx"},
        {"cin", "cineon"},
        {"fits", "fits"},
        {"fit", "fits"},
        {"psd", "psd"},
        {"tga", "targa"},
        {"ico", "ico"},
        {"dds", "dds"},
        {"jp2", "openjpeg"},
        {"j2k", "openjpeg"},
        {"ppm", "pnm"},
        {"pgm", "pnm"},
        {"pbm", "pnm"},
    }};
    const std::string wanted = lowercaseAscii(extension);
    for (const auto& [known, name] : others) {
        if (known == wanted) {
            return std::string(name);
        }
    }
    return "";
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
