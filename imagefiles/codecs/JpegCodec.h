// JPEG through libjpeg-turbo: the reader and the writer.
#pragma once

#include "imagefiles/codecs/CodecTypes.h"

#include <string>

namespace lumivo::codecs {

// True when `head` starts with a JPEG's start-of-image marker and another marker.
bool isJpeg(ByteView head);

// Reads a JPEG: its header, ICC profile, Exif, XMP and IPTC blocks and JFIF
// resolution, and with `withPixels` its pixels (grey as 1 channel; YCbCr and
// RGB as RGB; CMYK turned into RGB). Any warning of the library (corrupt
// data, a file that ends early) refuses the file.
DecodedPhoto decodeJpeg(ByteView file, bool withPixels);

// Writes 8-bit RGB pixels as a baseline-compatible, Huffman-optimised JPEG
// with the request's ICC profile and resolution. Returns "" or why not.
std::string encodeJpeg(const EncodeRequest& request, Bytes& file);

} // namespace lumivo::codecs
