// The image writer shared by the editor's save and the command-line tool:
// every format of the save-format table, each through its own codec, with the
// source photo's pixel size, orientation, colour profile and metadata.
//
// A file is written to a temporary name in the destination folder and renamed
// over the target only when everything succeeded, so a failed write leaves
// neither a partial file nor a damaged older one.
#pragma once

#include "imagefiles/ImageMetadata.h"
#include "imagefiles/PhotoFile.h"
#include "imagefiles/PhotoFormats.h"
#include "platform/Picture.h"

#include <string>
#include <string_view>

namespace lumivo {

// The format of a type string (saveFormatForType); anything else JPEG.
ImageFileFormat imageFileFormatForType(std::string_view type);

// True when `type` is one of the type strings saveFormatForType knows.
bool isKnownImageType(std::string_view type);

// The usual file extension: "jpg", "png", "tiff", "bmp", "gif", ...
std::string_view extensionForFormat(ImageFileFormat format);

// Whether the format carries the metadata and the orientation tag (BMP and GIF do not).
bool formatCarriesMetadata(ImageFileFormat format);

struct ImageWriteOptions {
    float jpegQuality = 0.9f;    // 0.0 (smallest file) to 1.0 (best quality)
    bool replaceExisting = true; // false: refuse when a file already exists at the path
};

struct WriteResult {
    bool ok = false;
    std::string error;  // why the write failed; empty on success
    std::string note{}; // what was left out of a written file (a damaged profile); or empty

    explicit operator bool() const { return ok; }
};

// Writes `bitmap` exactly as given (already in the layout the file stores)
// in `format` to `path`. Where the format carries metadata, the Exif, IPTC
// and XMP entries of `metadata` (may be null) are copied into the file,
// without the embedded Exif thumbnail, with the resolution and the colour
// profile (an RGB one only: any other is left out and `note` says so).
// Formats without a profile get the pixels converted to sRGB; formats without
// transparency get a transparent picture composed over white.
WriteResult writeImageFile(const Picture& bitmap, const std::string& path, ImageFileFormat format,
                           const ImageMetadata* metadata, const ImageWriteOptions& options);

// Saves an upright picture as the photo `source` would store it: scaled to
// the source's pixel size (upright), in the format `type` names (a format's
// name or extension in any case, "tif" and "jpg" included; any other type is
// refused); for formats that carry metadata turned back into the source's
// stored layout with RotateWithEXIF and written with the source's metadata,
// orientation tag included. BMP and GIF cannot carry the tag and are written
// upright without metadata.
WriteResult saveEnhancedImage(const PictureRef& upright, const std::string& path,
                              std::string_view type, const PhotoFile& source,
                              const ImageWriteOptions& options);

// saveEnhancedImage for the high-bit path: `upright` is straight (not
// premultiplied) 16-bit RGB or RGBA (CV_16UC3 or CV_16UC4) and is written with
// 16 bits per sample where the format holds them (PNG, TIFF, JPEG XL; HEIC and
// AVIF keep 10 and 12 bits), with the same size, orientation, profile and
// metadata handling. A format that holds only 8 bits is refused.
WriteResult saveEnhancedImage16(const cv::Mat& upright, const std::string& path,
                                std::string_view type, const PhotoFile& source,
                                const ImageWriteOptions& options);

} // namespace lumivo
