// TIFF through libtiff: the first directory of a file, and RGB(A) files
// compressed with deflate.
#pragma once

#include "imagefiles/codecs/CodecTypes.h"

#include <string>

namespace lumivo::codecs {

// True when `head` starts with a TIFF or BigTIFF byte-order mark and version.
bool isTiff(ByteView head);

// The first directory: 8- and 16-bit samples as stored, 32- and 64-bit
// floats scaled from 0..1 to 16 bits, CMYK turned into RGB (into sRGB
// through the file's CMYK profile when it has one), anything else libtiff
// reads (palette, 1-bit, ...) at 8 bits. Alpha comes out straight. `exif`
// is the whole file: its first directory is the Exif IFD0.
DecodedPhoto decodeTiff(ByteView file, bool withPixels);

// Grey, grey and alpha, RGB or RGBA at 8 or 16 bits, deflate-compressed with
// the ICC profile, the resolution in inches and unassociated alpha.
std::string encodeTiff(const EncodeRequest& request, Bytes& file);

} // namespace lumivo::codecs
