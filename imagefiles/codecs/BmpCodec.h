// Windows bitmaps through OpenCV's reader and writer.
//
// A BMP written here is 24-bit RGB (or 8-bit grey) without a profile or
// alpha; the reader also takes an embedded ICC profile and the resolution
// from the header.
#pragma once

#include "imagefiles/codecs/CodecTypes.h"

#include <string>

namespace lumivo::codecs {

// True when `head` starts with "BM" and, when long enough to tell, a known
// size of the bitmap header.
bool isBmp(ByteView head);

DecodedPhoto decodeBmp(ByteView file, bool withPixels);

// 8-bit RGB or grey only: the caller composes RGBA over a background and
// converts 16-bit pixels first. `request.icc` is not stored.
std::string encodeBmp(const EncodeRequest& request, Bytes& file);

} // namespace lumivo::codecs
