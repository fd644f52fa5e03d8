// Loading a photo for the editor: its record and its upright picture together.
#pragma once

#include "imagefiles/ImageDecoder.h"
#include "imagefiles/PhotoFile.h"

#include <memory>
#include <string>

namespace lumivo {

struct LoadedPhoto {
    DecodeResult decoded;              // the upright picture, or why there is none
    std::shared_ptr<PhotoFile> record; // null when there is no picture
};

// What PhotoFile(path) and decodeUprightPicture(path) give, from one opening
// of the file by the image library and one by the metadata library.
LoadedPhoto loadPhoto(const std::string& path);

} // namespace lumivo
