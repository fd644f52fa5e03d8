// Neighbourhood filters of the render, on float planes, using both cores. Outside the
// image they sample the nearest edge pixel.
#pragma once

#include <opencv2/core/mat.hpp>

namespace lumivo {

// Kernel size for a Gaussian of sigma: 2 * ceil(3 sigma) + 1.
int gaussianKernelSize(double sigma);

// Sigmas up to this are blurred with the full kernel; wider ones on a reduced copy.
inline constexpr double kExactBlurSigma = 12.0;

// Gaussian blur of a float image (any channel count) with the kernel above; `dst` may not
// be `src`. Sigma at or below 0 copies. Beyond kExactBlurSigma the blur is computed on a
// copy reduced so that the remaining sigma is half that, with the same total variance.
void gaussianBlurParallel(const cv::Mat& src, cv::Mat& dst, double sigma);

// The luma plane (CV_32F, into `luma`) of a CV_32FC4 image, whatever values it holds.
void lumaPlane(const cv::Mat& rgba, cv::Mat& luma);

// Noise reduction on a luma plane: the change (Yout - Y) per pixel, into `delta`. Each pixel
// averages the 5 x 5 neighbours closer than `level` to it (itself always counts); where some
// neighbour is not that close, the averaged luma is sharpened by `sharpness` against a Gaussian of
// sigma 1.
void noiseReductionDelta(const cv::Mat& luma, float level, float sharpness, cv::Mat& delta);

} // namespace lumivo
