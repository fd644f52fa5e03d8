// HEIF and AVIF files through libheif: one reader for both, and a writer
// that compresses with HEVC (.heic) or AV1 (.avif).
#pragma once

#include "imagefiles/codecs/CodecTypes.h"

#include <string>

namespace lumivo::codecs {

// The compression of the picture inside a HEIF container.
enum class HeifCompression { Hevc, Av1 };

// True when `head` (the first bytes of a file, maybe fewer than 32) starts
// with an ftyp box whose brands libheif reads (heic, heix, avif, mif1, ...).
bool isHeif(ByteView head);

// Reads the primary image of a HEIF or AVIF file: size, depth, alpha, colour
// profile (embedded ICC, or one made from the nclx colour tags), Exif and XMP;
// with `withPixels` also the pixels, turned upright as the file asks.
DecodedPhoto decodeHeif(ByteView file, bool withPixels);

// Writes `request` as one HEIF image compressed with `compression`: 8-bit
// pixels as 8 bits, 16-bit pixels as 10 bits (HEVC) or 12 bits (AV1);
// quality 100 is lossless.
// Embeds the ICC profile (or tags the picture as sRGB), the Exif and the XMP.
std::string encodeHeif(const EncodeRequest& request, Bytes& file, HeifCompression compression);

} // namespace lumivo::codecs
