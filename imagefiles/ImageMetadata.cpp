#include "imagefiles/ImageMetadata.h"

#include "imagefiles/ExivSupport.h"
#include "imagefiles/JpegExtendedXmp.h"
#include "imagefiles/PhotoInput.h"
#include "imagefiles/XmpLimits.h"

#include <cmath>
#include <utility>

namespace lumivo {

std::size_t MetadataValue::count() const {
    switch (kind) {
    case Kind::Integer:
        return integers.size();
    case Kind::Rational:
        return integers.size() / 2;
    case Kind::Real:
        return reals.size();
    case Kind::Text:
        return 1;
    case Kind::Bytes:
        return bytes.size();
    }
    return 0;
}

std::optional<std::int64_t> MetadataValue::toInteger(std::size_t i) const {
    switch (kind) {
    case Kind::Integer:
        if (i < integers.size()) {
            return integers[i];
        }
        return std::nullopt;
    case Kind::Bytes:
        if (i < bytes.size()) {
            return bytes[i];
        }
        return std::nullopt;
    default:
        break;
    }
    const std::optional<double> real = toReal(i);
    if (!real || !std::isfinite(*real)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*real);
}

std::optional<double> MetadataValue::toReal(std::size_t i) const {
    switch (kind) {
    case Kind::Integer:
    case Kind::Bytes: {
        const std::optional<std::int64_t> value = toInteger(i);
        if (value) {
            return static_cast<double>(*value);
        }
        return std::nullopt;
    }
    case Kind::Rational:
        if (2 * i + 1 < integers.size() && integers[2 * i + 1] != 0) {
            return static_cast<double>(integers[2 * i]) / static_cast<double>(integers[2 * i + 1]);
        }
        return std::nullopt;
    case Kind::Real:
        if (i < reals.size()) {
            return reals[i];
        }
        return std::nullopt;
    case Kind::Text:
        if (i == 0) {
            try {
                std::size_t used = 0;
                const double value = std::stod(text, &used);
                return used > 0 ? std::optional<double>(value) : std::nullopt;
            } catch (const std::exception&) {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

ImageMetadata::ImageMetadata() : blocks_(std::make_unique<ExivBlocks>()) {}
ImageMetadata::~ImageMetadata() = default;

const MetadataValue* ImageMetadata::find(const std::string& key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

std::optional<std::int64_t> ImageMetadata::integer(const std::string& key) const {
    const MetadataValue* value = find(key);
    return value ? value->toInteger() : std::nullopt;
}

std::string ImageMetadata::text(const std::string& key) const {
    const MetadataValue* value = find(key);
    return value ? value->text : std::string();
}

int ImageMetadata::orientation() const {
    const std::optional<std::int64_t> value = integer("Orientation");
    return value && *value >= 1 && *value <= 8 ? static_cast<int>(*value) : 1;
}

namespace {

MetadataValue integerValue(std::int64_t v) {
    MetadataValue value;
    value.kind = MetadataValue::Kind::Integer;
    value.typeName = "Integer";
    value.integers = {v};
    value.text = std::to_string(v);
    return value;
}

MetadataValue realValue(double v) {
    MetadataValue value;
    value.kind = MetadataValue::Kind::Real;
    value.typeName = "Real";
    value.reals = {v};
    value.text = std::to_string(v);
    return value;
}

MetadataValue textValue(std::string v) {
    MetadataValue value;
    value.kind = MetadataValue::Kind::Text;
    value.typeName = "Text";
    value.text = std::move(v);
    return value;
}

// An exiv2 value as a dictionary value of the matching kind.
MetadataValue fromExiv(const Exiv2::Value& v) {
    MetadataValue value;
    const Exiv2::TypeId type = v.typeId();
    const char* name = Exiv2::TypeInfo::typeName(type);
    value.typeName = name ? name : "Unknown";
    const long count = v.count();
    switch (type) {
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::tiffIfd:
        value.kind = MetadataValue::Kind::Integer;
        for (long i = 0; i < count; ++i) {
            value.integers.push_back(v.toLong(i));
        }
        value.text = v.toString();
        break;
    case Exiv2::unsignedRational:
    case Exiv2::signedRational:
        value.kind = MetadataValue::Kind::Rational;
        for (long i = 0; i < count; ++i) {
            const Exiv2::Rational r = v.toRational(i);
            value.integers.push_back(r.first);
            value.integers.push_back(r.second);
        }
        value.text = v.toString();
        break;
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble:
        value.kind = MetadataValue::Kind::Real;
        for (long i = 0; i < count; ++i) {
            value.reals.push_back(v.toFloat(i));
        }
        value.text = v.toString();
        break;
    case Exiv2::undefined:
        value.kind = MetadataValue::Kind::Bytes;
        value.bytes.resize(static_cast<std::size_t>(v.size()));
        if (!value.bytes.empty()) {
            v.copy(value.bytes.data(), Exiv2::littleEndian);
        }
        break;
    default:
        value.kind = MetadataValue::Kind::Text;
        value.text = v.toString();
        break;
    }
    return value;
}

std::optional<std::int64_t> exivOrientation(const ExivBlocks& blocks) {
    const auto exif = blocks.exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (exif != blocks.exif.end() && exif->count() > 0) {
        return exif->toLong();
    }
    const auto xmp = blocks.xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation"));
    if (xmp != blocks.xmp.end() && xmp->count() > 0) {
        return xmp->toLong();
    }
    return std::nullopt;
}

} // namespace

ImageMetadataRef readImageMetadata(const std::string& path) {
    const OpenedPhoto opened = openPhotoInput(path);
    if (!opened.ok()) {
        return nullptr;
    }
    return readImageMetadata(opened);
}

namespace {

// The Exif, IPTC and XMP blocks the reader found, decoded by exiv2. A block
// exiv2 cannot decode is left out; the others stay. An XMP packet beyond the
// limits is not decoded: `problem` says why.
void decodeBlocks(const codecs::DecodedPhoto& header, ExivBlocks& blocks, std::string& problem) {
    if (!header.exif.empty()) {
        try {
            Exiv2::ExifParser::decode(blocks.exif, header.exif.data(),
                                      static_cast<std::uint32_t>(header.exif.size()));
        } catch (const std::exception&) {
            blocks.exif.clear();
        }
    }
    if (!header.iptc.empty()) {
        try {
            if (Exiv2::IptcParser::decode(blocks.iptc, header.iptc.data(),
                                          static_cast<std::uint32_t>(header.iptc.size())) != 0) {
                blocks.iptc.clear();
            }
        } catch (const std::exception&) {
            blocks.iptc.clear();
        }
    }
    if (!header.xmp.empty()) {
        // Checked before the XMP parser sees it: a hostile packet could
        // exhaust its stack or take minutes. The photo still opens without it.
        problem = xmpPacketProblem(header.xmp);
        if (!problem.empty()) {
            return;
        }
        try {
            if (Exiv2::XmpParser::decode(blocks.xmp, header.xmp) != 0) {
                blocks.xmp.clear();
            }
        } catch (const std::exception&) {
            blocks.xmp.clear();
        }
    }
}

// A reader that has turned the pixels upright leaves an Exif orientation
// that no longer applies: the copy written later must not turn them again.
void markUpright(ExivBlocks& blocks) {
    const auto exif = blocks.exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (exif != blocks.exif.end()) {
        exif->setValue("1");
    }
    const auto xmp = blocks.xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation"));
    if (xmp != blocks.xmp.end()) {
        xmp->setValue("1");
    }
}

// The resolution the Exif block states, in pixels per inch; {0, 0} when none.
std::pair<double, double> exifResolution(const Exiv2::ExifData& exif) {
    const auto x = exif.findKey(Exiv2::ExifKey("Exif.Image.XResolution"));
    const auto y = exif.findKey(Exiv2::ExifKey("Exif.Image.YResolution"));
    if (x == exif.end() || y == exif.end() || x->count() == 0 || y->count() == 0) {
        return {0.0, 0.0};
    }
    const auto unit = exif.findKey(Exiv2::ExifKey("Exif.Image.ResolutionUnit"));
    const long code = unit != exif.end() && unit->count() > 0 ? unit->toLong() : 2;
    if (code != 2 && code != 3) {
        return {0.0, 0.0}; // no unit: only an aspect ratio
    }
    const double perInch = code == 3 ? 2.54 : 1.0;
    const double dpiX = x->toFloat() * perInch;
    const double dpiY = y->toFloat() * perInch;
    if (!std::isfinite(dpiX) || !std::isfinite(dpiY) || dpiX <= 0.0 || dpiY <= 0.0) {
        return {0.0, 0.0};
    }
    return {dpiX, dpiY};
}

MetadataValue bytesValue(const std::vector<std::uint8_t>& bytes) {
    MetadataValue value;
    value.kind = MetadataValue::Kind::Bytes;
    value.typeName = "Bytes";
    value.bytes = bytes;
    return value;
}

} // namespace

ImageMetadataRef readImageMetadata(const OpenedPhoto& opened) {
    const codecs::DecodedPhoto& header = opened.header;

    auto metadata = std::make_shared<ImageMetadata>();
    auto& entries = metadata->entries_;

    initializeExiv2();
    ExivBlocks& blocks = *metadata->blocks_;
    if (opened.reader && opened.reader->format == "raw") {
        // A camera's own container: exiv2 knows where each maker keeps its Exif.
        // It reads the bytes already mapped, not the file again.
        try {
            const auto bytes = opened.file.bytes();
            auto image =
                Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                                          static_cast<long>(bytes.size()));
            image->readMetadata();
            blocks.exif = image->exifData();
            blocks.iptc = image->iptcData();
            blocks.xmp = image->xmpData();
        } catch (const std::exception&) {
            blocks = ExivBlocks();
        }
    } else {
        decodeBlocks(header, blocks, metadata->problem_);
        if (opened.reader && opened.reader->format == "jpeg") {
            // From the bytes already mapped, not the file again.
            MappedBytesStream jpeg(opened.file.bytes());
            mergeExtendedXmp(jpeg, blocks.xmp);
        }
    }
    if (header.upright) {
        markUpright(blocks);
    }
    for (const auto& datum : blocks.exif) {
        entries[datum.key()] = fromExiv(datum.value());
    }
    for (const auto& datum : blocks.iptc) {
        entries[datum.key()] = fromExiv(datum.value());
    }
    for (const auto& datum : blocks.xmp) {
        entries[datum.key()] = fromExiv(datum.value());
    }

    entries["PixelWidth"] = integerValue(header.width);
    entries["PixelHeight"] = integerValue(header.height);
    const std::optional<std::int64_t> orientation = exivOrientation(blocks);
    entries["Orientation"] = integerValue(header.upright ? 1 : orientation.value_or(1));

    const auto [dpiX, dpiY] = header.dpiX > 0.0 && header.dpiY > 0.0
                                  ? std::pair(header.dpiX, header.dpiY)
                                  : exifResolution(blocks.exif);
    if (dpiX > 0.0 && dpiY > 0.0) {
        entries["DPIWidth"] = realValue(dpiX);
        entries["DPIHeight"] = realValue(dpiY);
    }
    entries["ColorModel"] = textValue(header.colourModel);
    entries["Depth"] = integerValue(header.bitsPerSample);
    entries["HasAlpha"] = integerValue(header.hasAlpha ? 1 : 0);
    if (!header.icc.empty()) {
        entries["ICCProfile"] = bytesValue(header.icc);
    }
    return metadata;
}

} // namespace lumivo
