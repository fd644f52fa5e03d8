// The two enhancement operations on pictures already in memory.
//
// The file entry points of enhance.h read a picture, call one of these and
// write what it returns; callers that hold the picture in memory call them
// directly and skip the files. Results are the same, sample for sample.
#pragma once

#include <opencv2/core.hpp>

namespace lumivo {

// CLAHE on the lightness of an 8-bit, three-channel BGR picture in Lab, and on
// both colour planes too when `colour` is exactly 1. Returns an 8-bit BGR
// picture of the same size, or an empty matrix when the input is empty, of
// another type, or the work fails. Never throws. Pass the input with
// std::move when the caller no longer needs it: it is let go early.
cv::Mat hdrOperation(cv::Mat bgr, int clipLimit, int colour) noexcept;

// The same on an 8-bit red-green-blue-alpha picture whose alpha is ignored:
// the result is hdrOperation's with its channels in red-green-blue order and
// an opaque alpha, sample for sample, made without the two whole-picture
// copies that reordering on the way in and out would take.
cv::Mat hdrOperationRgba(cv::Mat rgba, int clipLimit, int colour) noexcept;

// The retinex contrast enhancement of a one- or three-channel picture of 8 or
// 16-bit or float samples; `level` sets the spray size (9 - level) / 2.
// Returns three 8-bit channels, or an empty matrix when the input is empty,
// of an unsupported depth, or the work fails. Never throws; the input is let
// go as soon as it has been used.
cv::Mat contrastEnhancement(cv::Mat picture, int level) noexcept;

} // namespace lumivo
