// PhotoFile: the record of one image file, read once when it is created.
#pragma once

#include "imagefiles/ImageMetadata.h"

#include <cstdint>
#include <string>

namespace lumivo {

class PhotoFile {
public:
    // An empty record (no path).
    PhotoFile() = default;

    // Fills the record from the file at `path` (a plain file-system path).
    // Creation never fails: a missing file gives size "0", no pixels and no
    // metadata; a file that is not an image gives no pixels and no metadata.
    explicit PhotoFile(const std::string& path);
    // A record of `path` with a size and metadata already read from the file
    // (see loadPhoto); only the byte count is looked up.
    static PhotoFile describing(const std::string& path, std::int64_t width, std::int64_t height,
                                ImageMetadataRef metadata);

    // A record of a picture held in memory only (the preview's cut): no path,
    // size in bytes "0" and no metadata; `name` gives the name and extension.
    static PhotoFile inMemory(const std::string& name, std::int64_t width, std::int64_t height);

    // The metadata dictionary of the file at `path`; none when it is not a readable image.
    static ImageMetadataRef exifDict(const std::string& path);

    std::string filePath;          // the path given at creation
    std::string fileURL;           // the same path string
    std::string fileName;          // last path component, extension included
    std::string fileExtension;     // extension without the dot, case kept; "" when none
    std::int64_t width = 0;        // pixel width of the file's first (main) image; 0 when none
    std::int64_t height = 0;       // pixel height, same rule
    std::string fileSize = "0";    // size in bytes as decimal digits; "0" when unreadable
    ImageMetadataRef metaInfoDict; // none when the file is not a readable image
};

// The last component of `path` ("beach.jpg" for "/a/beach.jpg"), trailing separators ignored.
std::string lastPathComponent(const std::string& path);
// The extension of the last component without the dot, case kept; "" when there is none.
std::string pathExtension(const std::string& path);
// `name` without its extension ("beach" for "beach.jpg").
std::string deletingPathExtension(const std::string& name);

} // namespace lumivo
