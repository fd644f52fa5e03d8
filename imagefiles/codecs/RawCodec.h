// Camera RAW files through LibRaw: developed as dcraw does, with the
// camera's white balance, into 16-bit sRGB.
#pragma once

#include "imagefiles/codecs/CodecTypes.h"

namespace lumivo::codecs {

// Always false: RAW formats are TIFF-like or proprietary containers with no
// common signature, so the caller picks RAW files by their extension.
bool isRaw(ByteView head);

// Pixels are 16-bit RGB (grey for monochrome sensors) in sRGB, already
// turned upright as the camera held it (`upright` is set). LibRaw hands out
// no Exif block: `exif` stays empty and exiv2 reads the file itself.
DecodedPhoto decodeRaw(ByteView file, bool withPixels);

} // namespace lumivo::codecs
