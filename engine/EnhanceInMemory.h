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

// The HDR step on a 16-bit picture: red-green-blue (CV_16UC3) or the same with
// an alpha channel that is ignored (CV_16UC4). Lab is computed in floating
// point; the lightness (0..100) and, when `colour` is exactly 1, both colour
// planes are equalised as 16-bit planes with the 8-bit step's tile grid and
// clip limit (FineClahe.h), so that the result reduced to 8 bits looks like
// hdrOperation's on the picture reduced to 8 bits. Returns a CV_16UC3
// red-green-blue picture, or an empty matrix when the input is empty, of
// another type, or the work fails. Never throws; pass the input with
// std::move when the caller no longer needs it (its memory may hold the result).
cv::Mat hdrOperation16(cv::Mat rgb, int clipLimit, int colour) noexcept;

// contrastEnhancement keeping 16 bits: a CV_16UC3 blue-green-red picture in,
// the same type out (samples on the 0..65535 scale that 0..255 has in the
// 8-bit step). Empty for an empty input, another type, or a failure. Never throws.
cv::Mat contrastEnhancement16(cv::Mat bgr, int level) noexcept;

} // namespace lumivo
