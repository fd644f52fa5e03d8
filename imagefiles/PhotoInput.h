// Opening a photo file with the image library, through the format table of
// PhotoFormats.h only. Included by this layer's sources.
#pragma once

#include "imagefiles/ImageDecoder.h"
#include "imagefiles/ImageMetadata.h"

#include <OpenImageIO/imageio.h>
#include <memory>
#include <string>

namespace lumivo {

struct OpenedPhoto {
    std::unique_ptr<OIIO::ImageInput> input; // null on failure
    std::string error;                       // why the file cannot be opened
    long long fileBytes = 0;
};

// Opens the first image of `path` with the reader of one of the photo
// formats: the one its extension names first, then the others (the camera RAW
// reader only for files with a RAW extension). Never hands
// the file to another reader. Refuses with a reason: a missing or unreadable
// file ("permission denied"), a format that is not a photo format ("this
// picture format is not supported"), a GIF or WebP whose declared canvas is too
// large or implausible for the file's size, or data
// no photo reader accepts ("not a readable image"). Never throws.
OpenedPhoto openPhotoInput(const std::string& path);

// The metadata dictionary of `path` with the layout of its opened first image
// (`opened.input` not null); the image library does not open the file again.
std::shared_ptr<const ImageMetadata> readImageMetadata(const std::string& path,
                                                       const OpenedPhoto& opened);

// Decodes the opened first image (see decodePicture); consumes `opened`.
DecodeResult decodeOpenedPhoto(OpenedPhoto& opened, int orientation);

} // namespace lumivo
