// Glow (bright areas bloom) and vignette, and the single-filter picture operations they
// use. Each returns a new picture of the argument's size and leaves the argument alone;
// each returns none for a missing picture.
#pragma once

#include "platform/Picture.h"

#include <string_view>

namespace lumivo {

// Bloom of the pixels lighter than 0.7, `amount` = glow amount / 10.
PictureRef glowImageWithAmount(const PictureRef& receiver, float amount);

// The glow's layer before its blur: transparent, except for the pixels of lightness 0.7 and
// more, which hold the exposure-raised colour (exposure amount / 10) boosted by 2^m
// (m = amount / 20, / 40, / 60 from lightness 0.9, 0.8, 0.7 down), fully opaque. Pixel
// size and logical size of the receiver. Sets `anyGlow` (when given) to whether some pixel
// glows.
PictureRef glowLayer(const PictureRef& receiver, float amount, bool* anyGlow = nullptr);
// The blur radius of the glow layer for a picture `width` units wide.
float glowBlurRadius(double width, float amount);

// The vignette filter over the receiver: `centre` in its size units with the origin at
// the lower left.
PictureRef vignetteWithCenter(const PictureRef& receiver, PointF centre, float radius,
                              float intensity);

// Glow, glow layer and vignette on straight 16-bit RGB or RGBA pixels (CV_16UC3, CV_16UC4)
// whose logical size is their pixel size: the same steps at 16 bits. The result has the
// layout of the argument (the layer is always RGBA); an empty matrix for any other layout.
cv::Mat glowImageWithAmount(const cv::Mat& pixels, float amount);
cv::Mat glowLayer(const cv::Mat& pixels, float amount, bool* anyGlow = nullptr);
cv::Mat vignetteWithCenter(const cv::Mat& pixels, PointF centre, float radius, float intensity);

// Exposure by `ev` stops, rendered at the image's size.
PictureRef adjustExposureOfImage(const PictureRef& image, float ev);
// Gaussian blur of sigma `radius`, rendered at the image's size (the spill is cut off).
PictureRef getGaussianBlurredImage(const PictureRef& image, float radius);
// `foreground` over `background`, rendered at the background's size. The mode is not read:
// the compositing is always source-over.
PictureRef blendImage(const PictureRef& background, std::string_view blendMode,
                      const PictureRef& foreground);

} // namespace lumivo
