#include "imagefiles/ImageWriter.h"

#include "files/AtomicFile.h"
#include "imagefiles/ColourProfiles.h"
#include "imagefiles/ExivSupport.h"
#include "imagefiles/JpegExtendedXmp.h"
#include "imagefiles/PictureHelpers.h"
#include "imagefiles/TemporaryImageFile.h"
#include "imagefiles/codecs/CodecTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <opencv2/imgproc.hpp>
#include <sys/stat.h>
#include <vector>

namespace lumivo {

namespace {

namespace fs = std::filesystem;

std::string firstLine(const std::string& message, const char* fallback) {
    std::string line = message.substr(0, message.find('\n'));
    return line.empty() ? std::string(fallback) : line;
}

bool isLayoutTag(const std::string& key) {
    // Tags that describe how the source file stored its pixels: the new file has its own.
    static const std::array<const char*, 30> layout = {
        "Exif.Image.NewSubfileType",
        "Exif.Image.SubfileType",
        "Exif.Image.ImageWidth",
        "Exif.Image.ImageLength",
        "Exif.Image.BitsPerSample",
        "Exif.Image.Compression",
        "Exif.Image.PhotometricInterpretation",
        "Exif.Image.FillOrder",
        "Exif.Image.StripOffsets",
        "Exif.Image.SamplesPerPixel",
        "Exif.Image.RowsPerStrip",
        "Exif.Image.StripByteCounts",
        "Exif.Image.PlanarConfiguration",
        "Exif.Image.Predictor",
        "Exif.Image.TileWidth",
        "Exif.Image.TileLength",
        "Exif.Image.TileOffsets",
        "Exif.Image.TileByteCounts",
        "Exif.Image.SubIFDs",
        "Exif.Image.ExtraSamples",
        "Exif.Image.SampleFormat",
        "Exif.Image.JPEGTables",
        "Exif.Image.JPEGInterchangeFormat",
        "Exif.Image.JPEGInterchangeFormatLength",
        "Exif.Image.YCbCrSubSampling",
        "Exif.Image.InterColorProfile",
        "Exif.Image.XMLPacket",
        "Exif.Image.IPTCNAA",
        "Exif.Image.ImageResources",
        "Exif.Image.PrintImageMatching",
    };
    for (const char* tag : layout) {
        if (key == tag) {
            return true;
        }
    }
    return false;
}

// The source's Exif entries as the new file should carry them.
Exiv2::ExifData exifForCopy(const Exiv2::ExifData& source, int width, int height) {
    Exiv2::ExifData exif = source;
    Exiv2::ExifThumb(exif).erase(); // the thumbnail would show the unedited photo
    for (auto it = exif.begin(); it != exif.end();) {
        const std::string group = it->groupName();
        const bool otherImage = group.rfind("SubImage", 0) == 0 || group == "Thumbnail" ||
                                (group.rfind("Image", 0) == 0 && group != "Image");
        if (otherImage || isLayoutTag(it->key())) {
            it = exif.erase(it);
        } else {
            ++it;
        }
    }
    for (const char* key : {"Exif.Photo.PixelXDimension", "Exif.Photo.PixelYDimension"}) {
        const auto it = exif.findKey(Exiv2::ExifKey(key));
        if (it != exif.end()) {
            const bool isX = std::strcmp(key, "Exif.Photo.PixelXDimension") == 0;
            exif[key] = static_cast<std::uint32_t>(isX ? width : height);
        }
    }
    return exif;
}

void eraseMakerNote(Exiv2::ExifData& exif) {
    for (auto it = exif.begin(); it != exif.end();) {
        if (it->key() == "Exif.Photo.MakerNote" || Exiv2::ExifTags::isMakerGroup(it->groupName())) {
            it = exif.erase(it);
        } else {
            ++it;
        }
    }
}

// The source's XMP as the new file should carry it.
Exiv2::XmpData xmpForCopy(const Exiv2::XmpData& source) {
    Exiv2::XmpData xmp = source;
    for (auto it = xmp.begin(); it != xmp.end();) {
        const std::string key = it->key();
        // The thumbnails would show the unedited photo.
        if (key == "Xmp.xmp.Thumbnails" || key.rfind("Xmp.xmp.Thumbnails[", 0) == 0 ||
            key == hasExtendedXmpKey) {
            it = xmp.erase(it);
        } else {
            ++it;
        }
    }
    return xmp;
}

// The photo's resolution in the Exif block, for formats without a header
// field of their own for it (WebP, HEIF, JPEG XL).
void stateResolution(Exiv2::ExifData& exif, const ImageMetadata& metadata) {
    const MetadataValue* dpiX = metadata.find("DPIWidth");
    const MetadataValue* dpiY = metadata.find("DPIHeight");
    if (!dpiX || !dpiY || !dpiX->toReal() || !dpiY->toReal()) {
        return;
    }
    const auto rational = [](double dpi) {
        return Exiv2::URational(static_cast<std::uint32_t>(std::lround(dpi * 100.0)), 100);
    };
    exif["Exif.Image.XResolution"] = rational(*dpiX->toReal());
    exif["Exif.Image.YResolution"] = rational(*dpiY->toReal());
    exif["Exif.Image.ResolutionUnit"] = static_cast<std::uint16_t>(2); // inches
}

// Copies the metadata into the encoded file held in `file`. A JPEG file's XMP
// too large for its one segment is split into the standard and extended packets.
WriteResult copyMetadata(std::vector<unsigned char>& file, ImageFileFormat format,
                         const ImageMetadata& metadata, int width, int height) {
    const ExivBlocks& blocks = metadata.blocks();
    if (blocks.exif.empty() && blocks.iptc.empty() && blocks.xmp.empty()) {
        return {true, ""};
    }
    initializeExiv2();
    Exiv2::ExifData exif = exifForCopy(blocks.exif, width, height);
    if (format == ImageFileFormat::WEBP) {
        stateResolution(exif, metadata);
    }
    const Exiv2::XmpData xmp = xmpForCopy(blocks.xmp);
    const bool jpeg = format == ImageFileFormat::JPEG;
    const JpegXmpPackets packets = jpeg ? packageXmpForJpeg(xmp) : JpegXmpPackets();
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            auto image = Exiv2::ImageFactory::open(file.data(), static_cast<long>(file.size()));
            image->readMetadata();
            image->setExifData(exif);
            image->setIptcData(blocks.iptc);
            if (jpeg) {
                // Written as measured: the packet's size decides the split.
                image->clearXmpData();
                image->setXmpPacket(packets.standard);
                image->writeXmpFromPacket(true);
            } else {
                image->setXmpData(xmp);
            }
            image->writeMetadata();
            Exiv2::BasicIo& io = image->io();
            if (io.open() != 0) {
                return {false, "cannot write the metadata"};
            }
            const Exiv2::DataBuf bytes = io.read(io.size());
            io.close();
            if (bytes.size_ <= 0) {
                return {false, "cannot write the metadata"};
            }
            file.assign(bytes.pData_, bytes.pData_ + bytes.size_);
            // exiv2 has just written the standard segment that the extended one follows.
            insertExtendedXmp(file, packets);
            return {true, ""};
        } catch (const std::exception& e) {
            if (attempt == 1) {
                return {false, std::string("cannot write the metadata: ") + e.what()};
            }
            // A maker note too large for the file's metadata block: try without it.
            eraseMakerNote(exif);
        }
    }
    return {false, "cannot write the metadata"};
}

// Exif and XMP as the writers of formats exiv2 cannot edit embed them
// (HEIF and JPEG XL, whose pictures are written upright).
void rawMetadataForCopy(const ImageMetadata& metadata, int width, int height,
                        codecs::EncodeRequest& request) {
    const ExivBlocks& blocks = metadata.blocks();
    initializeExiv2();
    try {
        Exiv2::ExifData exif = exifForCopy(blocks.exif, width, height);
        stateResolution(exif, metadata);
        if (!exif.empty()) {
            // These formats are written upright (their container's own
            // orientation is the one viewers follow): the tag must not turn them again.
            const auto tag = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
            if (tag != exif.end()) {
                tag->setValue("1");
            }
            Exiv2::Blob blob;
            Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
            request.exif.assign(blob.begin(), blob.end());
        }
        if (!blocks.xmp.empty()) {
            Exiv2::XmpData xmp = xmpForCopy(blocks.xmp);
            const auto tag = xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation"));
            if (tag != xmp.end()) {
                tag->setValue("1");
            }
            Exiv2::XmpParser::encode(request.xmp, xmp);
        }
    } catch (const std::exception&) {
        // Metadata exiv2 cannot serialise: the picture is still written.
        request.exif.clear();
        request.xmp.clear();
    }
}

// The picture's premultiplied RGBA as the writer of `format` takes it:
// straight RGBA where the format holds transparency and the picture has
// some, otherwise RGB composed over white.
cv::Mat pixelsForFormat(const cv::Mat& rgba, const SaveFormat& format) {
    cv::Mat pixels;
    if (isOpaque(rgba)) {
        cv::cvtColor(rgba, pixels, cv::COLOR_RGBA2RGB);
    } else if (format.holdsAlpha) {
        cv::cvtColor(rgba, pixels, cv::COLOR_mRGBA2RGBA);
    } else {
        // Premultiplied colour over white: c + (255 - alpha).
        std::vector<cv::Mat> planes;
        cv::split(rgba, planes);
        cv::Mat uncovered;
        cv::subtract(cv::Scalar(255), planes[3], uncovered);
        for (int c = 0; c < 3; ++c) {
            cv::add(planes[c], uncovered, planes[c]);
        }
        planes.pop_back();
        cv::merge(planes, pixels);
    }
    return pixels;
}

// The colour profile to embed, or none: a profile that is damaged or does
// not describe RGB pixels (a grey or CMYK photo's, now turned to RGB) would
// misdescribe them and is left out, and `note` says so.
codecs::Bytes profileForPixels(const ImageMetadata* metadata, std::string& note) {
    const MetadataValue* icc = metadata ? metadata->find("ICCProfile") : nullptr;
    if (!icc || icc->bytes.empty()) {
        return {};
    }
    switch (profileSpace(icc->bytes)) {
    case ProfileSpace::Rgb:
        return icc->bytes;
    case ProfileSpace::Invalid:
        note = "the photo's colour profile is damaged and was left out";
        return {};
    default:
        note = "the photo's colour profile does not describe RGB pixels and was left out";
        return {};
    }
}

// Encodes the picture, with its metadata, into `file` in memory: the encoders
// never touch the disk, so none of their write errors can go unnoticed.
// `pixels` are already in the layout the writer of `format` takes (RGB, or
// straight RGBA where the format holds transparency); `width` and `height`
// are the picture's pixel size.
WriteResult encodePixels(cv::Mat pixels, int width, int height, std::vector<unsigned char>& file,
                         ImageFileFormat format, const ImageMetadata* metadata,
                         const ImageWriteOptions& options) {
    const SaveFormat& entry = saveFormat(format);
    WriteResult result;
    codecs::EncodeRequest request;
    request.pixels = std::move(pixels);
    const float quality = std::isfinite(options.jpegQuality) ? options.jpegQuality : 0.9f;
    request.quality = std::clamp(static_cast<int>(std::lround(quality * 100.0f)), 1, 100);

    codecs::Bytes icc = profileForPixels(metadata, result.note);
    if (metadata && entry.carriesMetadata && !metadata->problem().empty()) {
        result.note += (result.note.empty() ? "" : "; ") +
                       ("the photo's XMP was left out (" + metadata->problem() + ")");
    }
    if (entry.carriesProfile) {
        request.icc = std::move(icc);
    } else if (!icc.empty() && !sameColours(icc, srgbProfile())) {
        // A format without a profile is read as sRGB by every viewer.
        const std::string problem = convertPixels(request.pixels, icc, srgbProfile());
        if (!problem.empty()) {
            return {false, "cannot convert the picture to sRGB: " + problem};
        }
    }
    if (metadata && entry.carriesMetadata) {
        const MetadataValue* dpiX = metadata->find("DPIWidth");
        const MetadataValue* dpiY = metadata->find("DPIHeight");
        if (dpiX && dpiY && dpiX->toReal() && dpiY->toReal()) {
            request.dpiX = *dpiX->toReal();
            request.dpiY = *dpiY->toReal();
        }
    }
    const bool exivWrites = format == ImageFileFormat::JPEG || format == ImageFileFormat::PNG ||
                            format == ImageFileFormat::TIFF || format == ImageFileFormat::WEBP;
    if (metadata && entry.carriesMetadata && !exivWrites) {
        rawMetadataForCopy(*metadata, width, height, request);
    }

    const std::string problem = codecs::encodeAs(format, request, file);
    if (!problem.empty()) {
        return {false, "cannot encode the picture (" + firstLine(problem, "unknown error") + ")"};
    }
    request = {};
    if (metadata && entry.carriesMetadata && exivWrites) {
        WriteResult copied = copyMetadata(file, format, *metadata, width, height);
        copied.note = result.note;
        return copied;
    }
    result.ok = true;
    return result;
}

// 16-bit straight RGB or RGBA as the writer of `format` takes it: RGBA kept
// where the format holds transparency, otherwise composed over white.
cv::Mat deepPixelsForFormat(const cv::Mat& pixels, const SaveFormat& format) {
    if (pixels.channels() == 3 || format.holdsAlpha) {
        return pixels;
    }
    cv::Mat colour, alpha, white;
    pixels.convertTo(colour, CV_32F, 1.0 / 65535.0);
    cv::extractChannel(colour, alpha, 3);
    cv::cvtColor(colour, colour, cv::COLOR_RGBA2RGB);
    cv::cvtColor(alpha, alpha, cv::COLOR_GRAY2RGB);
    // c * alpha + (1 - alpha), on the 0..1 scale.
    cv::subtract(cv::Scalar::all(1.0), alpha, white);
    cv::multiply(colour, alpha, colour);
    cv::add(colour, white, colour);
    cv::Mat composed;
    colour.convertTo(composed, CV_16U, 65535.0);
    return composed;
}

// Checks the target, encodes with `encodeInto` and puts the file in place.
template <typename Encode>
WriteResult writeEncoded(const std::string& path, const ImageWriteOptions& options,
                         Encode&& encodeInto) {
    if (path.empty()) {
        return {false, "no file name"};
    }
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return {false, "the folder " + folder.string() + " does not exist"};
    }
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return {false, "a folder of that name exists"};
        }
        if (!options.replaceExisting) {
            return {false, "the file exists already"};
        }
    }

    AtomicFile out(path, options.replaceExisting);
    if (!out.ok()) {
        return {false, out.error()};
    }
    std::vector<unsigned char> file;
    const WriteResult encoded = encodeInto(file);
    if (!encoded.ok) {
        return encoded;
    }
    out.write(file.data(), file.size());
    file = {};
    if (!out.commit()) {
        return {false, out.error()};
    }
    return {true, "", encoded.note};
}

// The source's pixel size as stored, turned upright; the picture's own size
// when the source does not know it.
cv::Size uprightSourceSize(const PhotoFile& source, int orientation, cv::Size picture) {
    if (source.width <= 0 || source.height <= 0) {
        return picture;
    }
    const bool turned = orientation >= 5 && orientation <= 8;
    return turned ? cv::Size(source.height, source.width) : cv::Size(source.width, source.height);
}

// The save format `type` names, or why there is none.
const SaveFormat* namedSaveFormat(std::string_view type, std::string& problem) {
    const SaveFormat* named = saveFormatNamed(type);
    if (!named) {
        problem.assign(1, '"');
        problem.append(type).append("\" is not a format Lumivo saves (use ");
        problem.append(saveFormatExtensionList()).append(")");
    }
    return named;
}

} // namespace

ImageFileFormat imageFileFormatForType(std::string_view type) {
    const SaveFormat* format = saveFormatForType(type);
    return format ? format->format : ImageFileFormat::JPEG;
}

bool isKnownImageType(std::string_view type) {
    return saveFormatForType(type) != nullptr;
}

std::string_view extensionForFormat(ImageFileFormat format) {
    return saveFormat(format).extension;
}

bool formatCarriesMetadata(ImageFileFormat format) {
    return saveFormat(format).carriesMetadata;
}

WriteResult writeImageFile(const Picture& bitmap, const std::string& path, ImageFileFormat format,
                           const ImageMetadata* metadata, const ImageWriteOptions& options) {
    if (!bitmap.isValid()) {
        return {false, "there is no picture to write"};
    }
    return writeEncoded(path, options, [&](std::vector<unsigned char>& file) {
        return encodePixels(pixelsForFormat(bitmap.pixels(), saveFormat(format)),
                            bitmap.pixelWidth(), bitmap.pixelHeight(), file, format, metadata,
                            options);
    });
}

WriteResult saveEnhancedImage(const PictureRef& upright, const std::string& path,
                              std::string_view type, const PhotoFile& source,
                              const ImageWriteOptions& options) {
    if (!upright || !upright->isValid()) {
        return {false, "there is no picture to write"};
    }
    // The name's own spelling decides, aliases and any case included; a type
    // no writer has is refused rather than written as something else.
    std::string problem;
    const SaveFormat* named = namedSaveFormat(type, problem);
    if (!named) {
        return {false, problem};
    }
    const ImageFileFormat format = named->format;
    const ImageMetadata* metadata = source.metaInfoDict.get();
    const int orientation = metadata ? metadata->orientation() : 1;
    const bool turned = orientation >= 5 && orientation <= 8;

    // The source's pixel size as stored; upright, a quarter turn swaps it.
    double width = source.width > 0 ? static_cast<double>(source.width) : upright->pixelWidth();
    double height = source.height > 0 ? static_cast<double>(source.height) : upright->pixelHeight();
    if (turned && source.width > 0 && source.height > 0) {
        std::swap(width, height);
    }
    // Scale a view of the picture so that the caller's picture keeps its logical size.
    PictureRef picture = makePicture(upright->pixels());
    if (picture->pixelWidth() != width || picture->pixelHeight() != height) {
        picture = scaleImage(picture, SizeF{width, height});
        if (!picture) {
            return {false, "cannot scale the picture to the photo's size"};
        }
    }
    if (named->carriesMetadata && named->turnedByTag) {
        picture = RotateWithEXIF(picture, orientation);
        if (!picture) {
            return {false, "cannot turn the picture into the photo's orientation"};
        }
    }
    // Formats without metadata still need the profile: their pixels become sRGB.
    return writeImageFile(*picture, path, format, metadata, options);
}

WriteResult saveEnhancedImage16(const cv::Mat& upright, const std::string& path,
                                std::string_view type, const PhotoFile& source,
                                const ImageWriteOptions& options) {
    if (upright.empty() || (upright.type() != CV_16UC3 && upright.type() != CV_16UC4)) {
        return {false, "there is no 16-bit picture to write"};
    }
    std::string problem;
    const SaveFormat* named = namedSaveFormat(type, problem);
    if (!named) {
        return {false, problem};
    }
    if (named->mostBits < 16) {
        return {false, std::string(named->name) + " holds only 8 bits per sample"};
    }
    const ImageMetadata* metadata = source.metaInfoDict.get();
    const int orientation = metadata ? metadata->orientation() : 1;
    cv::Mat pixels = upright;
    const cv::Size size = uprightSourceSize(source, orientation, upright.size());
    if (pixels.size() != size) {
        cv::resize(upright, pixels, size, 0.0, 0.0, cv::INTER_AREA);
    }
    if (named->carriesMetadata && named->turnedByTag) {
        pixels = rotateWithExif(pixels, orientation);
    }
    const ImageFileFormat format = named->format;
    const ImageMetadata* carried = named->carriesMetadata ? metadata : nullptr;
    return writeEncoded(path, options, [&](std::vector<unsigned char>& file) {
        return encodePixels(deepPixelsForFormat(pixels, *named), pixels.cols, pixels.rows, file,
                            format, carried, options);
    });
}

} // namespace lumivo
