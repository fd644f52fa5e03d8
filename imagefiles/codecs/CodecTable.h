// Which reader and writer serve each photo format: the one place that maps
// the format table of PhotoFormats.h to the codecs.
#pragma once

#include "imagefiles/PhotoFormats.h"
#include "imagefiles/codecs/CodecTypes.h"

#include <string>
#include <string_view>

namespace lumivo::codecs {

struct Reader {
    std::string_view format;      // a PhotoFormat's name
    bool (*sniff)(ByteView head); // the format's signature
    DecodedPhoto (*decode)(ByteView file, bool withPixels);
};

// The reader of the photo format `format` ("jpeg", "raw", ...); null for none.
const Reader* readerNamed(std::string_view format);

// The reader whose signature `file` starts with; null for none. (Camera RAW
// files carry no signature of their own: see readerNamed("raw").)
const Reader* readerForContent(ByteView file);

// Encodes with the writer of `format`; "" or why it failed.
std::string encodeAs(ImageFileFormat format, const EncodeRequest& request, Bytes& file);

} // namespace lumivo::codecs
