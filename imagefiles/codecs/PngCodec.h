// PNG through libpng: the reader and the writer.
#pragma once

#include "imagefiles/codecs/CodecTypes.h"

#include <string>

namespace lumivo::codecs {

// True when `head` starts with PNG's eight-byte signature.
bool isPng(ByteView head);

// Reads a PNG: header, colour profile (iCCP, or one made from the sRGB,
// cHRM and gAMA chunks), Exif (eXIf, or ImageMagick's raw-profile text),
// XMP, IPTC and pHYs resolution, and with `withPixels` its pixels: palette
// and 1-, 2- and 4-bit grey expanded to 8 bits, transparency as an alpha
// channel, 16 bits kept, grey kept as 1 channel (2 with alpha). CRC errors,
// damaged compressed data and a file that ends early refuse the file.
DecodedPhoto decodePng(ByteView file, bool withPixels);

// Writes 8- or 16-bit RGB or RGBA pixels with the request's ICC profile
// (iCCP) and resolution (pHYs). Returns "" or why not.
std::string encodePng(const EncodeRequest& request, Bytes& file);

} // namespace lumivo::codecs
