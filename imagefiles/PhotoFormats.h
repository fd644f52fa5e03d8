// The picture formats Lumivo opens, and the one way a photo file is opened.
//
// A photo editor decodes photos: JPEG, PNG, TIFF, WebP, HEIF/AVIF, JPEG XL,
// camera RAW, BMP and GIF, each through the library that format's own tools
// use. Anything else is refused as unsupported.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumivo {

// The most pixels a decoded picture may have: 300 megapixels, beyond the
// largest camera photos and most panoramas. Editing one takes several bytes a
// pixel many times over; a file that claims more (or a crafted header) is
// refused before any pixel memory is taken.
inline constexpr long long kMaxDecodedPixels = 300'000'000;

// A format Lumivo reads: its name and the lower-case file extensions that
// name it. The readers themselves are in codecs/ (one per format).
struct PhotoFormat {
    std::string_view name;                       // "jpeg"
    std::array<std::string_view, 12> extensions; // "jpg", "jpeg", ...; unused places ""
};

// Every format Lumivo reads, in the order their signatures are tried. Camera
// RAW files are recognised only by their extension (their containers are TIFF
// or their own, and the RAW reader's parser sees nothing else).
const std::vector<PhotoFormat>& photoFormats();

// The names of those formats ("jpeg", "png", ...).
const std::vector<std::string>& photoFormatNames();

// The format an extension (any case, without the dot) names; null for none.
const PhotoFormat* photoFormatForExtension(const std::string& extension);

// Lower-case file extensions (without the dot) of those formats.
const std::vector<std::string>& readableImageExtensions();

// True when `extension` (any case, without the dot) is one of them.
bool isReadableImageExtension(const std::string& extension);

// The name of a picture format that is not a photo format and that Lumivo
// does not open ("openexr" for "exr"), for a clear refusal; "" for any other
// extension.
std::string unsupportedFormatForExtension(const std::string& extension);

// The refusal of a picture of width x height pixels, or "" when it is within
// kMaxDecodedPixels.
std::string tooLargeProblem(long long width, long long height);

// The refusal of a file of `fileBytes` bytes that declares width x height
// pixels, or "": too large (above), or far too small to hold that many pixels
// in any photo format (a damaged or crafted header, refused before memory is
// taken for it). Even a blank picture needs about a byte for every few
// thousand pixels: deflate packs at most 1032 bytes into one, and a 1-bit
// picture has 8 pixels a byte.
std::string implausibleSizeProblem(long long width, long long height, long long fileBytes);

// `text` with its ASCII letters in lower case (file extensions, format names).
std::string lowercaseAscii(std::string text);

// "*.ext" and "*.EXT" for every readable extension: the open dialog's filter.
std::vector<std::string> readableImageNamePatterns();

// The formats Lumivo writes: the editor's save and the command-line tool.
enum class ImageFileFormat { JPEG, PNG, TIFF, BMP, GIF, WEBP, HEIC, AVIF, JXL };

struct SaveFormat {
    ImageFileFormat format;
    std::string_view name;      // the format's name, the image library's too: "jpeg"
    std::string_view extension; // the usual file extension: "jpg"
    std::string_view alias;     // another extension that names it only in files: "tif"; or ""
    std::string_view title;     // the save panel's pop-up title
    int panelOrder;             // place in the save panel's list
    bool carriesMetadata;       // metadata and the orientation tag
    bool holdsAlpha;            // transparency is kept (else composed over white)
    bool carriesProfile;        // an ICC profile is embedded (else the pixels become sRGB)
    int mostBits;               // bits per sample it can hold: 8 or 16
    bool lossy;                 // the quality setting applies
    // Viewers turn the stored pixels by the Exif orientation tag. HEIF and
    // JPEG XL have an orientation of their own in the container, which
    // viewers follow instead: those files are written upright.
    bool turnedByTag;
};

// In the order the command line lists them.
inline constexpr std::array<SaveFormat, 9> kSaveFormats = {{
    {ImageFileFormat::JPEG, "jpeg", "jpg", "", "JPEG (*.jpg)", 0, true, false, true, 8, true, true},
    {ImageFileFormat::PNG, "png", "png", "", "PNG (*.png)", 4, true, true, true, 16, false, true},
    {ImageFileFormat::TIFF, "tiff", "tiff", "tif", "Tiff (*.tiff)", 1, true, true, true, 16, false,
     true},
    {ImageFileFormat::BMP, "bmp", "bmp", "", "BMP (*.bmp)", 2, false, false, false, 8, false,
     false},
    {ImageFileFormat::GIF, "gif", "gif", "", "GIF (*.gif)", 3, false, true, false, 8, false, false},
    {ImageFileFormat::WEBP, "webp", "webp", "", "WebP (*.webp)", 5, true, true, true, 8, true,
     true},
    {ImageFileFormat::HEIC, "heic", "heic", "heif", "HEIC (*.heic)", 6, true, true, true, 16, true,
     false},
    {ImageFileFormat::AVIF, "avif", "avif", "", "AVIF (*.avif)", 7, true, true, true, 16, true,
     false},
    {ImageFileFormat::JXL, "jxl", "jxl", "", "JPEG XL (*.jxl)", 8, true, true, true, 16, true,
     false},
}};

const SaveFormat& saveFormat(ImageFileFormat format);

// The format of a type string: its name or usual extension, all in lower or
// all in upper case ("jpeg", "JPG"); null for anything else ("Png", "tif").
const SaveFormat* saveFormatForType(std::string_view type);

// The format a name or file extension denotes in any case, the alias
// included ("Jpeg", "TIF"); null for none.
const SaveFormat* saveFormatNamed(std::string_view nameOrExtension);

// The formats in the save panel's order.
std::vector<const SaveFormat*> saveFormatsInPanelOrder();

// "jpeg, png, tiff, ... or jxl" and ".jpg, .png, .tiff, ... or .jxl", for messages.
std::string saveFormatNameList();
std::string saveFormatExtensionList();

} // namespace lumivo
