#include "imagefiles/ImageWriter.h"

#include "engine/AtomicFile.h"
#include "imagefiles/ExivSupport.h"
#include "imagefiles/JpegExtendedXmp.h"
#include "imagefiles/PictureHelpers.h"
#include "imagefiles/TemporaryImageFile.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>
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

// Writes the colour channels of the RGBA picture a strip of rows at a time.
// Handed the four-channel rows with a stride, the encoder would copy them into
// a temporary of up to 64 MB per chunk of rows first; a strip of about a
// megabyte stays in the processor's cache between narrowing and encoding.
bool writeColourStrips(OIIO::ImageOutput& output, const cv::Mat& rgba) {
    const int rowsPerStrip = std::max(1, (1 << 20) / (3 * rgba.cols));
    cv::Mat strip(std::min(rowsPerStrip, rgba.rows), rgba.cols, CV_8UC3);
    for (int y = 0; y < rgba.rows; y += strip.rows) {
        const int rows = std::min(strip.rows, rgba.rows - y);
        cv::Mat part = strip.rowRange(0, rows);
        cv::cvtColor(rgba.rowRange(y, y + rows), part, cv::COLOR_RGBA2RGB);
        if (!output.write_scanlines(y, y + rows, 0, OIIO::TypeDesc::UINT8, part.data)) {
            return false;
        }
    }
    return true;
}

// Encodes the picture, with its metadata, into `file` in memory: the encoders
// never touch the disk, so none of their write errors can go unnoticed.
WriteResult encode(const Picture& bitmap, std::vector<unsigned char>& file, ImageFileFormat format,
                   const ImageMetadata* metadata, const ImageWriteOptions& options) {
    const cv::Mat& rgba = bitmap.pixels();
    const bool withAlpha = format != ImageFileFormat::JPEG && !isOpaque(rgba);
    // Without alpha the encoder takes the colour channels straight from the RGBA rows (the
    // stride skips alpha; for JPEG that is the picture composed over black).
    cv::Mat straight;
    if (withAlpha) {
        cv::cvtColor(rgba, straight, cv::COLOR_mRGBA2RGBA);
    }
    const cv::Mat& pixels = withAlpha ? straight : rgba;

    OIIO::ImageSpec layout(pixels.cols, pixels.rows, withAlpha ? 4 : 3, OIIO::TypeDesc::UINT8);
    if (withAlpha) {
        layout.alpha_channel = 3;
        layout.attribute("oiio:UnassociatedAlpha", 1);
    }
    switch (format) {
    case ImageFileFormat::JPEG: {
        const float quality = std::isfinite(options.jpegQuality) ? options.jpegQuality : 0.9f;
        const int q = std::clamp(static_cast<int>(std::lround(quality * 100.0f)), 1, 100);
        layout.attribute("Compression", "jpeg:" + std::to_string(q));
        break;
    }
    case ImageFileFormat::TIFF:
        layout.attribute("Compression", "lzw");
        break;
    default:
        break;
    }
    if (metadata && formatCarriesMetadata(format)) {
        const MetadataValue* dpiX = metadata->find("DPIWidth");
        const MetadataValue* dpiY = metadata->find("DPIHeight");
        if (dpiX && dpiY && dpiX->toReal() && dpiY->toReal()) {
            layout.attribute("XResolution", static_cast<float>(*dpiX->toReal()));
            layout.attribute("YResolution", static_cast<float>(*dpiY->toReal()));
            layout.attribute("ResolutionUnit", "in");
        }
        // The profile describes the source's colours; written pixels are always RGB, so a
        // grey or CMYK profile would misdescribe them.
        const MetadataValue* icc = metadata->find("ICCProfile");
        if (icc && !icc->bytes.empty() && metadata->text("ColorModel") == "RGB") {
            layout.attribute(
                "ICCProfile",
                OIIO::TypeDesc(OIIO::TypeDesc::UINT8, static_cast<int>(icc->bytes.size())),
                icc->bytes.data());
        }
    }

    const std::string formatName(saveFormat(format).name);
    auto output = OIIO::ImageOutput::create(formatName);
    if (!output) {
        return {false, "no encoder for " + formatName + " (" +
                           firstLine(OIIO::geterror(), "unknown error") + ")"};
    }
    OIIO::Filesystem::IOVecOutput memory(file);
    const std::string name = "picture." + formatName;
    const bool ok = output->set_ioproxy(&memory) && output->open(name, layout) &&
                    (withAlpha ? output->write_image(OIIO::TypeDesc::UINT8, pixels.data, 4,
                                                     static_cast<OIIO::stride_t>(pixels.step))
                               : writeColourStrips(*output, pixels)) &&
                    output->close();
    if (!ok) {
        return {false, "cannot encode the picture (" +
                           firstLine(output->geterror(), "unknown error") + ")"};
    }
    straight.release();
    if (metadata && formatCarriesMetadata(format)) {
        return copyMetadata(file, format, *metadata, bitmap.pixelWidth(), bitmap.pixelHeight());
    }
    return {true, ""};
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
    const WriteResult encoded = encode(bitmap, file, format, metadata, options);
    if (!encoded.ok) {
        return encoded;
    }
    out.write(file.data(), file.size());
    file = {};
    if (!out.commit()) {
        return {false, out.error()};
    }
    return {true, ""};
}

WriteResult saveEnhancedImage(const PictureRef& upright, const std::string& path,
                              std::string_view type, const PhotoFile& source,
                              const ImageWriteOptions& options) {
    if (!upright || !upright->isValid()) {
        return {false, "there is no picture to write"};
    }
    const ImageFileFormat format = imageFileFormatForType(type);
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
    if (formatCarriesMetadata(format)) {
        picture = RotateWithEXIF(picture, orientation);
        if (!picture) {
            return {false, "cannot turn the picture into the photo's orientation"};
        }
        return writeImageFile(*picture, path, format, metadata, options);
    }
    return writeImageFile(*picture, path, format, nullptr, options);
}

} // namespace lumivo
