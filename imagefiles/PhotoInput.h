// Opening a photo file through the format table of PhotoFormats.h and the
// one reader of its format (codecs/). Included by this layer's sources.
#pragma once

#include "imagefiles/ImageDecoder.h"
#include "imagefiles/ImageMetadata.h"
#include "imagefiles/MappedFile.h"
#include "imagefiles/codecs/CodecTable.h"

#include <memory>
#include <string>

namespace lumivo {

struct OpenedPhoto {
    MappedFile file;
    const codecs::Reader* reader = nullptr; // null on failure
    codecs::DecodedPhoto header;            // size, colour, metadata blocks; no pixels
    std::string error;                      // why the file cannot be opened
    long long fileBytes = 0;

    bool ok() const { return reader != nullptr && error.empty(); }
};

// Opens the first image of `path` with the reader of one of the photo
// formats: the one whose signature the file carries (a camera RAW file by its
// extension only), and reads its header, colour profile and metadata blocks.
// Never hands the file to another reader. Refuses with a reason: a missing or
// unreadable file ("permission denied"), a format that is not a photo format
// ("this picture format is not supported"), a declared canvas too large or
// implausible for the file's size, or data no photo reader accepts ("not a
// readable image"). Never throws.
OpenedPhoto openPhotoInput(const std::string& path);

// The metadata dictionary of the opened photo (`opened.ok()`); the file is not read again.
std::shared_ptr<const ImageMetadata> readImageMetadata(const OpenedPhoto& opened);

// Decodes the opened first image (see decodePicture).
DecodeResult decodeOpenedPhoto(OpenedPhoto& opened, int orientation);
// Decodes the opened first image with 16 bits (see decodeDeepPicture).
DeepDecodeResult decodeDeepOpenedPhoto(OpenedPhoto& opened, int orientation);

} // namespace lumivo
