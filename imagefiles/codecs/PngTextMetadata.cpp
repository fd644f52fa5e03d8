/*
 * Sorts the text chunks of a PNG into XMP, Exif and IPTC by their keyword. The PNG reader passes
 * each chunk to readTextChunk with one shared TextMetadata, whose still-empty fields show what is
 * yet to be found. XMP is stored as it stands, while Exif and IPTC first go through
 * rawProfileBytes, which turns hex text back into bytes.
 */
#include "imagefiles/codecs/PngTextMetadata.h"

#include "imagefiles/codecs/JpegMarkers.h"

#include <algorithm>
#include <cctype>

namespace lumivo::codecs::png {

namespace {

constexpr std::string_view kExifHeader("Exif\0\0", 6);

bool startsWith(const Bytes& bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// IPTC records start with the tag marker 0x1C; otherwise they come wrapped in
// a Photoshop image-resource block.
Bytes iptcOf(Bytes profile) {
    if (!profile.empty() && profile[0] == 0x1C) {
        return profile;
    }
    return jpeg::iptcFromPhotoshop(profile);
}

} // namespace

Bytes rawProfileBytes(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && isSpace(text[at])) {
        ++at;
    }
    at = text.find('\n', at); // past the profile's name
    if (at == std::string_view::npos) {
        return {};
    }
    while (at < text.size() && isSpace(text[at])) {
        ++at;
    }
    std::size_t length = 0;
    const std::size_t digitsAt = at;
    // Reading stops once the number exceeds the text's own size, so a long run of digits cannot
    // overflow length.
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) &&
           length <= text.size()) {
        length = length * 10 + static_cast<std::size_t>(text[at++] - '0');
    }
    // Each byte takes two hex digits, so a length above half the text cannot be met; refusing it
    // here also bounds the reserve below. "\nexif\n4\n49492a00" has 16 characters, so up to 8
    // would pass.
    if (at == digitsAt || length == 0 || length > text.size() / 2) {
        return {};
    }
    Bytes bytes;
    bytes.reserve(length);
    int high = -1;
    for (; at < text.size() && bytes.size() < length; ++at) {
        if (isSpace(text[at])) {
            continue;
        }
        const int value = hexValue(text[at]);
        if (value < 0) {
            return {};
        }
        // The first digit of a pair waits in high, even across a line break: '4' then '9' gives
        // 0x49.
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | value));
            high = -1;
        }
    }
    return bytes.size() == length ? bytes : Bytes{};
}

void readTextChunk(std::string_view keyword, std::string_view text, TextMetadata& metadata) {
    if (keyword == "XML:com.adobe.xmp") {
        if (metadata.xmp.empty()) {
            metadata.xmp = text;
        }
    } else if (keyword == "Raw profile type exif" || keyword == "Raw profile type APP1") {
        // A damaged or unrecognised profile leaves the field empty, so a later chunk can still
        // fill it.
        if (metadata.exif.empty()) {
            Bytes exif = rawProfileBytes(text);
            if (startsWith(exif, kExifHeader)) {
                exif.erase(exif.begin(), exif.begin() + kExifHeader.size());
            }
            // "APP1" may hold an XMP packet instead.
            if (startsWith(exif, std::string_view("II*\0", 4)) ||
                startsWith(exif, std::string_view("MM\0*", 4))) {
                metadata.exif = std::move(exif);
            }
        }
    } else if (keyword == "Raw profile type iptc") {
        if (metadata.iptc.empty()) {
            metadata.iptc = iptcOf(rawProfileBytes(text));
        }
    }
}

} // namespace lumivo::codecs::png
