#include "imagefiles/PhotoFile.h"

#include "imagefiles/PhotoInput.h"

#include <algorithm>
#include <sys/stat.h>

namespace lumivo {

std::string lastPathComponent(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const std::size_t slash = trimmed.find_last_of('/');
    if (slash == std::string::npos || trimmed.size() == 1) {
        return trimmed;
    }
    return trimmed.substr(slash + 1);
}

std::string pathExtension(const std::string& path) {
    const std::string name = lastPathComponent(path);
    const std::size_t dot = name.find_last_of('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot == std::string::npos || dot == 0) {
        return "";
    }
    return name.substr(dot + 1);
}

std::string deletingPathExtension(const std::string& name) {
    const std::string extension = pathExtension(name);
    if (extension.empty()) {
        const std::string last = lastPathComponent(name);
        return last.size() > 1 && last.back() == '.' ? name.substr(0, name.size() - 1) : name;
    }
    return name.substr(0, name.size() - extension.size() - 1);
}

PhotoFile::PhotoFile(const std::string& path)
    : filePath(path), fileURL(path), fileName(lastPathComponent(path)),
      fileExtension(pathExtension(path)) {
    struct stat st {};
    if (!path.empty() && ::stat(path.c_str(), &st) == 0) {
        fileSize = std::to_string(static_cast<unsigned long long>(st.st_size));
    }
    if (!path.empty() && S_ISREG(st.st_mode)) {
        // The size of the first image, the one the decoder reads (for a multi-page
        // TIFF or a pyramid, the main picture, not a trailing thumbnail).
        const OpenedPhoto opened = openPhotoInput(path);
        if (opened.ok()) {
            width = std::max(opened.header.width, 0);
            height = std::max(opened.header.height, 0);
            metaInfoDict = readImageMetadata(opened);
        }
    }
}

PhotoFile PhotoFile::describing(const std::string& path, std::int64_t width, std::int64_t height,
                                ImageMetadataRef metadata) {
    PhotoFile record;
    record.filePath = path;
    record.fileURL = path;
    record.fileName = lastPathComponent(path);
    record.fileExtension = pathExtension(path);
    struct stat st {};
    if (!path.empty() && ::stat(path.c_str(), &st) == 0) {
        record.fileSize = std::to_string(static_cast<unsigned long long>(st.st_size));
    }
    record.width = std::max<std::int64_t>(width, 0);
    record.height = std::max<std::int64_t>(height, 0);
    record.metaInfoDict = std::move(metadata);
    return record;
}

PhotoFile PhotoFile::inMemory(const std::string& name, std::int64_t width, std::int64_t height) {
    PhotoFile record;
    record.fileName = lastPathComponent(name);
    record.fileExtension = pathExtension(record.fileName);
    record.width = std::max<std::int64_t>(width, 0);
    record.height = std::max<std::int64_t>(height, 0);
    return record;
}

ImageMetadataRef PhotoFile::exifDict(const std::string& path) {
    return readImageMetadata(path);
}

} // namespace lumivo
