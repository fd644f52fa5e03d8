// Colour bands: hue, saturation and lightness changes limited to the pixels whose HSL hue
// lies in one of six bands. Each operation returns a new picture of the receiver's size;
// pixels outside the band keep their bytes. Membership is decided on the receiver's
// bytes, before the change.
#pragma once

#include "platform/Picture.h"

#include <cstdint>

namespace lumivo {

enum class ColorBand {
    Red,
    Yellow,
    Green,
    Cyan,
    Blue,
    Violet,
    NoBand, // names no band: no pixel belongs to it
};

// Hue limits of a band (red's second interval starts at violet's upper limit, 0.95).
float getMinHueLimitForColor(ColorBand band);
float getMaxHueLimitForColor(ColorBand band);
bool isHueInBand(float hue, ColorBand band);

struct Hsl {
    float hue = 0.0f;        // [0, 1]; a pure red is 1
    double saturation = 0.0; // divided in double precision
    float lightness = 0.0f;
};

// HSL of 8-bit red, green, blue (computed in 32-bit floats as the bands need it).
Hsl rgbToHsl(std::uint8_t r, std::uint8_t g, std::uint8_t b);
// The same of red, green and blue in [0, 1] (the 8-bit form divides each by 255 first).
Hsl unitRgbToHsl(float r, float g, float b);

// The HSL hue of `count` RGBA pixels (alpha ignored), exactly as rgbToHsl computes it.
void hueRow(const std::uint8_t* rgba, int count, float* hue);

// The band's pixels turned around the hue circle by amount * 3.14 / 600 radians.
PictureRef hueAdjustWithColor(const PictureRef& receiver, ColorBand band, float amount);
// The band's pixels saturated by the factor amount / 100 + 1.
PictureRef saturationAdjustWithColor(const PictureRef& receiver, ColorBand band, float amount);
// The band's pixels lighter or darker; every band pixel's lightness is held to [0.1, 0.9].
PictureRef LuminanceAdjustWithColor(const PictureRef& receiver, ColorBand band, float amount);

// The same three on pixels: a picture's 8-bit premultiplied RGBA, or straight 16-bit RGB or
// RGBA (CV_16UC3, CV_16UC4), membership decided on the samples at their own precision. The
// result has the layout of the argument; an empty matrix for any other layout.
cv::Mat hueAdjustWithColor(const cv::Mat& pixels, ColorBand band, float amount);
cv::Mat saturationAdjustWithColor(const cv::Mat& pixels, ColorBand band, float amount);
cv::Mat LuminanceAdjustWithColor(const cv::Mat& pixels, ColorBand band, float amount);

// The whole picture turned by `angle` radians about the grey axis, rendered at its size.
PictureRef hueImage(const PictureRef& image, float angle);
// The whole picture's saturation multiplied by `amount`, rendered at its size.
PictureRef saturateImage(const PictureRef& image, float amount);

} // namespace lumivo
