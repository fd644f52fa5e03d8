// JPEG XL files through libjxl.
#pragma once

#include "imagefiles/codecs/CodecTypes.h"

#include <string>

namespace lumivo::codecs {

// True when `head` starts a JPEG XL file: a bare codestream (FF 0A) or the
// container's signature box.
bool isJxl(ByteView head);

// Reads the first frame of a JPEG XL file: size, depth, alpha, the colour
// profile of the decoded pixels, Exif and XMP boxes; with `withPixels` also
// the pixels (8 bits, or 16 for anything deeper), turned upright.
DecodedPhoto decodeJxl(ByteView file, bool withPixels);

// Writes `request` as JPEG XL: 8- or 16-bit RGB(A), lossless at quality 100,
// with its ICC profile (or tagged sRGB), Exif and XMP.
std::string encodeJxl(const EncodeRequest& request, Bytes& file);

} // namespace lumivo::codecs
