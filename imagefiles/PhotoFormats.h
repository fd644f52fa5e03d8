// The picture formats Lumivo opens, and the one way a photo file is opened.
//
// A photo editor decodes photos: JPEG, PNG, TIFF, WebP, HEIF/AVIF, camera RAW
// (where the image library has a reader), BMP and GIF. The image library can
// read many more (scientific, film and 3-D formats, whose readers are less
// hardened); those are refused as unsupported, and their readers are never
// given a file.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace lumivo {

// The most pixels a decoded picture may have: 300 megapixels, beyond the
// largest camera photos and most panoramas. Editing one takes several bytes a
// pixel many times over; a file that claims more (or a crafted header) is
// refused before any pixel memory is taken.
inline constexpr long long kMaxDecodedPixels = 300'000'000;

// The image library's names of the formats Lumivo decodes, in the order they
// are tried.
const std::vector<std::string>& photoFormatNames();

// Lower-case file extensions (without the dot) of those formats, as the image
// library lists them.
const std::vector<std::string>& readableImageExtensions();

// True when `extension` (any case, without the dot) is one of them.
bool isReadableImageExtension(const std::string& extension);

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

} // namespace lumivo
