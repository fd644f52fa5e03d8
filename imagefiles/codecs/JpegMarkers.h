// The metadata blocks of a JPEG's application segments, and the IPTC
// records inside a Photoshop image-resource block (which PNG's "Raw profile
// type iptc" text carries too).
#pragma once

#include "imagefiles/codecs/CodecTypes.h"

#include <string>

namespace lumivo::codecs::jpeg {

struct AppSegments {
    Bytes exif;      // from the first APP1 "Exif" segment, from its TIFF byte-order mark
    std::string xmp; // the first APP1 XMP packet (extended-XMP segments are left out)
    Bytes photoshop; // the image resources of every APP13 "Photoshop 3.0" segment, joined
};

// Takes what it knows from one segment's payload (the bytes after its length).
void readAppSegment(int marker, ByteView payload, AppSegments& segments);

// The IPTC-NAA resource (0x0404) of a Photoshop image-resource block, or
// empty when there is none or the block is damaged.
Bytes iptcFromPhotoshop(ByteView resources);

} // namespace lumivo::codecs::jpeg
