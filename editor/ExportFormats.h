// The formats the save panel offers for a source photo: the source's own
// format first, the others in the base order (jpeg, tiff, bmp, gif, png).
#pragma once

#include <string>
#include <vector>

namespace lumivo {

struct ExportFormatList {
    std::vector<std::string> types;  // lower-case extensions; index i matches titles[i]
    std::vector<std::string> titles; // the format pop-up's titles
    bool qualityShown = true;        // the JPEG quality view at first
};

// Compares the extension exactly (png and PNG match, Png does not).
ExportFormatList exportFormatsForSourceExtension(const std::string& extension);

// The pop-up title of a type ("jpg" and "jpeg" are both "JPEG (*.jpg)").
std::string exportFormatTitle(const std::string& type);

// True for the types written as JPEG with the quality slider's value.
bool isJpegType(const std::string& type);

} // namespace lumivo
