// The metadata PNG writers keep in text chunks: XMP under its own keyword,
// and Exif and IPTC as ImageMagick's hex "Raw profile type" texts (exiv2
// writes them so too).
#pragma once

#include "imagefiles/codecs/CodecTypes.h"

#include <string>
#include <string_view>

namespace lumivo::codecs::png {

struct TextMetadata {
    Bytes exif; // from its TIFF byte-order mark
    std::string xmp;
    Bytes iptc; // IPTC-NAA records
};

// Takes what it knows from one tEXt, zTXt or iTXt chunk; the first of each kind wins.
void readTextChunk(std::string_view keyword, std::string_view text, TextMetadata& metadata);

// The bytes of a raw-profile text: "\n<name>\n<length>\n<hex digits in lines>";
// empty when it is damaged.
Bytes rawProfileBytes(std::string_view text);

} // namespace lumivo::codecs::png
