// ICC colour profiles through lcms2: checking them, making them from a
// file's colour tags, and turning pixels from one profile into another.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <span>
#include <string>
#include <vector>

namespace lumivo {

using IccBytes = std::vector<std::uint8_t>;

// The colour space a profile describes its device values in.
enum class ProfileSpace { Rgb, Gray, Cmyk, Other, Invalid };

// Opens the profile with lcms2; Invalid when it is not a profile lcms2 can use.
ProfileSpace profileSpace(std::span<const std::uint8_t> icc);

// The profile's description ("Display P3"); "" when it has none or is invalid.
std::string profileDescription(std::span<const std::uint8_t> icc);

// lcms2's sRGB profile.
const IccBytes& srgbProfile();

// A tone curve of an RGB profile.
struct ToneCurve {
    enum class Kind { Srgb, Rec709, Gamma };
    Kind kind = Kind::Srgb;
    double gamma = 2.2; // Gamma only: encoded = linear^(1/gamma)
};

// The xy chromaticities of an RGB space's white point and primaries.
struct Chromaticities {
    double whiteX, whiteY, redX, redY, greenX, greenY, blueX, blueY;
};

inline constexpr Chromaticities kSrgbPrimaries = {0.3127, 0.3290, 0.64, 0.33,
                                                  0.30,   0.60,   0.15, 0.06};
inline constexpr Chromaticities kDisplayP3Primaries = {0.3127, 0.3290, 0.680, 0.320,
                                                       0.265,  0.690,  0.150, 0.060};

// An RGB profile from chromaticities and one tone curve for all three
// channels (PNG cHRM and gAMA, HEIF nclx); empty when lcms2 refuses them.
IccBytes rgbProfile(const Chromaticities& primaries, const ToneCurve& curve,
                    const std::string& description);

// Turns the colour channels of `pixels` (RGB or RGBA, CV_8U or CV_16U; alpha
// left as it is) from profile `from` into profile `to`, in place, with the
// perceptual intent. Returns "" or why it could not (an invalid or non-RGB
// profile: the pixels are then unchanged).
std::string convertPixels(cv::Mat& pixels, std::span<const std::uint8_t> from,
                          std::span<const std::uint8_t> to);

// True when the two profiles describe the same colours closely enough that
// converting between them would change no 8-bit value by more than one level
// (both sRGB under different names, say).
bool sameColours(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

} // namespace lumivo
