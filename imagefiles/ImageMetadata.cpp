#include "imagefiles/ImageMetadata.h"

#include "imagefiles/ExivSupport.h"
#include "imagefiles/JpegExtendedXmp.h"
#include "imagefiles/PhotoInput.h"

#include <OpenImageIO/imageio.h>
#include <cmath>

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
    if (!opened.input) {
        return nullptr;
    }
    return readImageMetadata(path, opened);
}

ImageMetadataRef readImageMetadata(const std::string& path, const OpenedPhoto& opened) {
    const OIIO::ImageSpec& layout = opened.input->spec();

    auto metadata = std::make_shared<ImageMetadata>();
    auto& entries = metadata->entries_;

    initializeExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        metadata->blocks_->exif = image->exifData();
        metadata->blocks_->iptc = image->iptcData();
        metadata->blocks_->xmp = image->xmpData();
        mergeExtendedXmp(path, metadata->blocks_->xmp);
    } catch (const std::exception&) {
        // A format exiv2 does not know, or broken metadata: the file's own properties remain.
        *metadata->blocks_ = ExivBlocks();
    }
    const ExivBlocks& blocks = metadata->blocks();
    for (const auto& datum : blocks.exif) {
        entries[datum.key()] = fromExiv(datum.value());
    }
    for (const auto& datum : blocks.iptc) {
        entries[datum.key()] = fromExiv(datum.value());
    }
    for (const auto& datum : blocks.xmp) {
        entries[datum.key()] = fromExiv(datum.value());
    }

    entries["PixelWidth"] = integerValue(layout.width);
    entries["PixelHeight"] = integerValue(layout.height);
    std::optional<std::int64_t> orientation = exivOrientation(blocks);
    if (!orientation) {
        orientation = layout.get_int_attribute("Orientation", 1);
    }
    entries["Orientation"] = integerValue(*orientation);

    const float xres = layout.get_float_attribute("XResolution", 0.0f);
    const float yres = layout.get_float_attribute("YResolution", 0.0f);
    const std::string unit = layout.get_string_attribute("ResolutionUnit", "");
    if (xres > 0.0f && yres > 0.0f && (unit == "in" || unit == "inch" || unit == "cm")) {
        const double perInch = unit == "cm" ? 2.54 : 1.0;
        entries["DPIWidth"] = realValue(xres * perInch);
        entries["DPIHeight"] = realValue(yres * perInch);
    }

    const int colourChannels = layout.nchannels - (layout.alpha_channel >= 0 ? 1 : 0);
    std::string model = colourChannels >= 3 ? "RGB" : "Gray";
    if (layout.get_string_attribute("jpeg:ColorSpace") == "CMYK" || colourChannels == 4) {
        model = "CMYK";
    }
    entries["ColorModel"] = textValue(model);
    const int bits = layout.get_int_attribute("oiio:BitsPerSample", 0);
    entries["Depth"] = integerValue(bits > 0 ? bits : static_cast<int>(layout.format.size() * 8));
    entries["HasAlpha"] = integerValue(layout.alpha_channel >= 0 ? 1 : 0);

    if (const OIIO::ParamValue* icc = layout.find_attribute("ICCProfile");
        icc && icc->type().basetype == OIIO::TypeDesc::UINT8) {
        MetadataValue profile;
        profile.kind = MetadataValue::Kind::Bytes;
        profile.typeName = "Bytes";
        const auto* data = static_cast<const std::uint8_t*>(icc->data());
        profile.bytes.assign(data, data + icc->type().numelements() * icc->nvalues());
        entries["ICCProfile"] = std::move(profile);
    }
    return metadata;
}

} // namespace lumivo
