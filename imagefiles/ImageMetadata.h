// The metadata dictionary of an image file.
//
// Holds the file's Exif, IPTC and XMP entries under exiv2's keys
// ("Exif.Image.Make", "Iptc.Application2.Caption", "Xmp.dc.title") with their
// typed values, beside the file's own properties under plain keys:
// "PixelWidth", "PixelHeight", "Orientation" (the EXIF orientation, 1 when the
// file names none), "DPIWidth", "DPIHeight" (when the file states a
// resolution), "ColorModel" ("RGB", "Gray" or "CMYK"), "Depth" (bits per
// sample), "HasAlpha" and "ICCProfile" (the embedded profile's bytes, when
// present). The dictionary is read once and never changed; the image writer
// copies the Exif, IPTC and XMP blocks from it into the files it writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumivo {

// One typed value of the dictionary.
struct MetadataValue {
    enum class Kind { Integer, Rational, Real, Text, Bytes };

    Kind kind = Kind::Text;
    // exiv2's type name ("Short", "Rational", "Ascii", "XmpText", ...); for the
    // file's own properties "Integer", "Real", "Text" or "Bytes".
    std::string typeName;
    std::vector<std::int64_t> integers; // Integer: the values; Rational: numerator, denominator
    std::vector<double> reals;          // Real
    std::string text;                   // Text; for numbers a readable rendering
    std::vector<std::uint8_t> bytes;    // Bytes

    // Number of components (a rational counts as one).
    std::size_t count() const;
    // Component i as an integer (a rational or real is truncated); none when missing.
    std::optional<std::int64_t> toInteger(std::size_t i = 0) const;
    // Component i as a real number; none when missing or a rational divides by zero.
    std::optional<double> toReal(std::size_t i = 0) const;
};

struct ExivBlocks;  // the exiv2 data kept for writing (internal)
struct OpenedPhoto; // a file opened by its format's reader (internal)

class ImageMetadata {
public:
    ImageMetadata();
    ~ImageMetadata();
    ImageMetadata(const ImageMetadata&) = delete;
    ImageMetadata& operator=(const ImageMetadata&) = delete;

    // Every entry, keys sorted.
    const std::map<std::string, MetadataValue>& entries() const { return entries_; }
    // The entry under `key`; nullptr when there is none.
    const MetadataValue* find(const std::string& key) const;
    bool contains(const std::string& key) const { return find(key) != nullptr; }
    // The entry's first component as an integer; none when absent or not numeric.
    std::optional<std::int64_t> integer(const std::string& key) const;
    // The entry's text (the readable rendering for numbers); empty when absent.
    std::string text(const std::string& key) const;

    // "Orientation" as an EXIF orientation value; 1 when absent or outside 1 to 8.
    int orientation() const;

    // The exiv2 blocks for the writer; never null.
    const ExivBlocks& blocks() const { return *blocks_; }

    // Why part of the file's metadata was left out (XMP beyond the limits a
    // packet must keep); empty when everything was read.
    const std::string& problem() const { return problem_; }

private:
    friend std::shared_ptr<const ImageMetadata> readImageMetadata(const OpenedPhoto& opened);

    std::map<std::string, MetadataValue> entries_;
    std::unique_ptr<ExivBlocks> blocks_;
    std::string problem_;
};

using ImageMetadataRef = std::shared_ptr<const ImageMetadata>;

// Reads the dictionary of the file's first image; none when the file is
// missing or not an image that the decoder reads.
ImageMetadataRef readImageMetadata(const std::string& path);

} // namespace lumivo
