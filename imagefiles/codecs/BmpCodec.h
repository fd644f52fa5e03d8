// BMP: read and written here directly. The format is a small header over
// uncompressed rows; a general image library would bring in far more code
// (and shared libraries at every start) than the format needs.
#pragma once

#include "imagefiles/codecs/CodecTypes.h"

#include <string>

namespace lumivo::codecs {

bool isBmp(ByteView head);

// Windows bitmaps of 1, 4, 8 (palette), 16, 24 and 32 bits per pixel,
// uncompressed or with bit-field masks, bottom-up or top-down; alpha from a
// 32-bit file's alpha mask, the profile a version 5 header embeds; a grey
// palette gives grey pixels. Run-length compressed and embedded JPEG/PNG
// bitmaps are refused as unsupported.
DecodedPhoto decodeBmp(ByteView file, bool withPixels);

// 24-bit (RGB) or 8-bit grey-palette (grey) uncompressed, bottom-up, with
// the resolution. 8-bit samples without alpha only; no profile.
std::string encodeBmp(const EncodeRequest& request, Bytes& file);

} // namespace lumivo::codecs
