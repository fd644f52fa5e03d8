// GIF through giflib, with libimagequant choosing the writer's palette.
//
// A GIF holds up to 256 colours of 8-bit RGB, one of which may be
// transparent, and no colour profile: its colours are taken as sRGB.
#pragma once

#include "imagefiles/codecs/CodecTypes.h"

#include <string>

namespace lumivo::codecs {

// True when `head` starts with "GIF87a" or "GIF89a".
bool isGif(ByteView head);

// The first frame composed onto the logical screen. Pixels are RGB, or RGBA
// when the frame uses a transparent colour or leaves part of the screen
// uncovered; later frames of an animation are not read.
DecodedPhoto decodeGif(ByteView file, bool withPixels);

// One frame with the best palette of at most 256 colours, dithered. Pixels
// whose alpha is below 128 become the transparent colour; `request.icc` is
// ignored (the caller converts to sRGB first). 8-bit RGB or RGBA only, at
// most 65535 pixels either side.
std::string encodeGif(const EncodeRequest& request, Bytes& file);

} // namespace lumivo::codecs
