// The formats the save panel offers for a source photo: the source's own
// format first, the others in the base order (jpeg, tiff, bmp, gif, png,
// webp, heic, avif, jxl).
#pragma once

#include <string>
#include <vector>

namespace lumivo {

struct ExportFormatList {
    std::vector<std::string> types;  // lower-case extensions; index i matches titles[i]
    std::vector<std::string> titles; // the format pop-up's titles
    bool qualityShown = true;        // the quality view at first
};

// Compares the extension exactly (png and PNG match, Png does not).
ExportFormatList exportFormatsForSourceExtension(const std::string& extension);

// The pop-up title of a type ("jpg" and "jpeg" are both "JPEG (*.jpg)").
std::string exportFormatTitle(const std::string& type);

// True for the types written with the quality slider's value: the lossy
// formats (JPEG, WebP, HEIC, AVIF, JPEG XL).
bool takesQuality(const std::string& type);

} // namespace lumivo
