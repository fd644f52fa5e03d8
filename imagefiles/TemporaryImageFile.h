// The editor's temporary PNG files (the processing file the preview works on).
#pragma once

#include "platform/Picture.h"

#include <string>

namespace lumivo {

// The format index of PNG, the one every caller passes.
inline constexpr int kPNG_TYPE = 4;

// Writes `image` to `filePath` as a PNG file (8 bits a sample; with an alpha
// channel only when the picture is not opaque; uncompressed, as the file is
// read back at once), replacing any file there, whatever the path's extension
// says. Only PNG is written here; the index is kept for the callers' sake.
// Returns false, leaving no file, when the picture is missing or the file
// cannot be written.
bool saveImageInSelectedFormat(int formatIndex, const std::string& filePath,
                               const PictureRef& image);

// Reads a PNG written by the engine's file entry points (or by the function
// above) into a picture; none when the file is missing or unreadable. No orientation is
// applied: these files have none.
PictureRef readTemporaryImageFile(const std::string& filePath);

// Removes the file or directory at `path`; silent when there is none.
void deleteFileAtPath(const std::string& path);

// True when every pixel of the 8-bit RGBA raster has alpha 255.
bool isOpaque(const cv::Mat& rgba);

} // namespace lumivo
