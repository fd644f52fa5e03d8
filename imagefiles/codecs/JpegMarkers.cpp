/*
 * Sorts APP1 and APP13 payloads into Exif, XMP and Photoshop data by their leading identifier, and
 * finds the IPTC resource in the Photoshop data. readAppSegment takes one segment at a time, in
 * file order, because Photoshop parts are appended as they come. iptcFromPhotoshop needs the
 * joined result, since one resource may run across two segments.
 */
#include "imagefiles/codecs/JpegMarkers.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace lumivo::codecs::jpeg {

namespace {

constexpr int kApp1 = 0xE1;
constexpr int kApp13 = 0xED;

// "Exif\0" and a pad byte (normally another \0; a few writers put 0xFF).
constexpr std::string_view kExifHeader("Exif\0", 5);
constexpr std::size_t kExifHeaderSize = 6;
constexpr std::string_view kXmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);
constexpr std::string_view kPhotoshopHeader("Photoshop 3.0\0", 14);

bool startsWith(ByteView bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

std::uint32_t bigEndian(ByteView bytes, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value = (value << 8) | bytes[at + i];
    }
    return value;
}

} // namespace

void readAppSegment(int marker, ByteView payload, AppSegments& segments) {
    // A payload of the six header bytes alone is passed over, so exif stays empty and a later
    // segment can still fill it.
    if (marker == kApp1 && segments.exif.empty() && startsWith(payload, kExifHeader) &&
        payload.size() > kExifHeaderSize) {
        segments.exif.assign(payload.begin() + kExifHeaderSize, payload.end());
    } else if (marker == kApp1 && segments.xmp.empty() && startsWith(payload, kXmpHeader)) {
        segments.xmp.assign(payload.begin() + kXmpHeader.size(), payload.end());
    } else if (marker == kApp13 && startsWith(payload, kPhotoshopHeader)) {
        segments.photoshop.insert(segments.photoshop.end(),
                                  payload.begin() + kPhotoshopHeader.size(), payload.end());
    }
}

Bytes iptcFromPhotoshop(ByteView resources) {
    // Each resource: a 4-byte signature, a 2-byte id, a Pascal-string name
    // padded to an even length, a 4-byte size and the data padded to an even
    // length; all big-endian.
    static constexpr std::array<std::string_view, 4> kSignatures = {"8BIM", "AgHg", "DCSR", "PHUT"};
    constexpr std::uint32_t kIptcResource = 0x0404;
    std::size_t at = 0;
    // Seven bytes cover the signature, the id and the name's length byte, which are read before
    // the next bounds check.
    while (at + 7 <= resources.size()) {
        const ByteView rest = resources.subspan(at);
        if (std::none_of(kSignatures.begin(), kSignatures.end(),
                         [&](std::string_view s) { return startsWith(rest, s); })) {
            return {};
        }
        const std::uint32_t id = bigEndian(resources, at + 4, 2);
        const std::size_t nameLength = resources[at + 6];
        // The length byte and the name together are rounded up to even: a length of 0 takes 2
        // bytes, 3 takes 4 and 4 takes 6.
        std::size_t sizeAt = at + 6 + ((nameLength + 2) & ~std::size_t{1});
        if (sizeAt + 4 > resources.size()) {
            return {};
        }
        const std::size_t size = bigEndian(resources, sizeAt, 4);
        const std::size_t dataAt = sizeAt + 4;
        // dataAt is within the block by now, so the subtraction cannot wrap, while adding a huge
        // size to dataAt could where size_t has 32 bits.
        if (size > resources.size() - dataAt) {
            return {};
        }
        if (id == kIptcResource) {
            return Bytes(resources.begin() + dataAt, resources.begin() + dataAt + size);
        }
        at = dataAt + size + (size & 1);
    }
    return {};
}

} // namespace lumivo::codecs::jpeg
