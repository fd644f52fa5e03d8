// Per-pixel steps of a render. A step works on rows of straight (not premultiplied) float
// RGBA pixels, in linear light or sRGB-encoded as it declares; the render converts between
// the two only where consecutive steps differ. Alpha is never changed by a colour step.
#pragma once

#include <functional>
#include <opencv2/core/matx.hpp>

namespace lumivo {

enum class ColourDomain { Linear, Encoded };

struct PixelOp {
    ColourDomain input = ColourDomain::Linear;  // what the step reads
    ColourDomain output = ColourDomain::Linear; // what it leaves
    // `count` pixels of grid row `row` (from the top), starting at column 0.
    std::function<void(float* rgba, int count, int row)> apply;
};

// Converts the colour channels of a row from one domain to the other.
void convertRow(float* rgba, int count, ColourDomain from, ColourDomain to);

// Luma weights (Rec. 709), of whatever values a filter works on.
inline float luma(const float* px) {
    return 0.2126f * px[0] + 0.7152f * px[1] + 0.0722f * px[2];
}

// Brightness b, contrast k, saturation s on encoded colour (one affine colour matrix).
PixelOp colorControlsOp(float brightness, float contrast, float saturation);
// Highlight pull h and shadow lift s from the encoded luma, applied as a linear gain.
PixelOp highlightShadowOp(float highlight, float shadow);
// Colour times 2^ev.
PixelOp exposureOp(float ev);
// A 3 x 3 matrix on linear colour.
PixelOp colourMatrixOp(const cv::Matx33f& m);
// Vibrance on encoded colour.
PixelOp vibranceOp(float amount);
// sign(c) |c|^power per channel.
PixelOp gammaOp(float power);
// Rotation about the grey axis by `angle` radians.
cv::Matx33f hueRotationMatrix(float angle);
// Darkening (or, with a negative intensity, brightening) towards the rim around `centre`
// (grid units, origin at the lower left) for a grid `gridHeight` rows high.
PixelOp vignetteOp(double centreX, double centreY, float radius, float intensity, float falloff,
                   int gridHeight);

// The shadow and highlight curve: new encoded luma for encoded luma L.
float highlightShadowLuma(float luma, float highlight, float shadow);

} // namespace lumivo
