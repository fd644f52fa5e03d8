// exiv2 inside the image-file layer: the data blocks kept with a metadata
// dictionary, and the one-time library set-up. Included by this layer's
// sources only.
#pragma once

#include <exiv2/exiv2.hpp>

namespace lumivo {

struct ExivBlocks {
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
};

// Prepares exiv2 for use from several threads (the XMP toolkit needs a lock),
// silences its console warnings and registers the XMP namespaces this layer
// writes that exiv2 does not know. Safe to call any number of times.
void initializeExiv2();

} // namespace lumivo
