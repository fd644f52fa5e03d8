// WebP files through libwebp (with its mux and demux parts for the chunks).
#pragma once

#include "imagefiles/codecs/CodecTypes.h"

#include <string>

namespace lumivo::codecs {

// WebP's largest side, in pixels.
inline constexpr int kWebpMaxSide = 16383;

// True when `head` starts with "RIFF", a size and "WEBP".
bool isWebp(ByteView head);

// Reads a WebP file: size, alpha, the ICCP profile and the EXIF and XMP
// chunks; with `withPixels` also the pixels as RGB, or RGBA when the file has
// alpha. Of an animation, the first frame (on its canvas) is the picture.
DecodedPhoto decodeWebp(ByteView file, bool withPixels);

// Writes 8-bit RGB(A) as WebP, lossy at `quality` or lossless at 100, with
// the ICC profile as an ICCP chunk. Exif and XMP are not written here (exiv2
// adds them to the finished file).
std::string encodeWebp(const EncodeRequest& request, Bytes& file);

} // namespace lumivo::codecs
