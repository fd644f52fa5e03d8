// Contrast-limited adaptive histogram equalisation of a 16-bit plane that
// looks the same as OpenCV's CLAHE on the plane reduced to 8 bits.
//
// cv::CLAHE takes 16-bit planes, but it then counts 65,536 bins and clips
// each at clipLimit * tileArea / 65536 pixels, truncated to a whole number
// and at least 1. That is not the 8-bit look: a small tile's limit becomes 1
// (an 8-bit tile of 1,024 pixels clips at 4 * clipLimit), and a photo whose
// levels are spaced out (one that was 8 bits once, or a smooth gradient) puts
// its pixels into few of the fine bins, which are then clipped far harder
// than the coarse 8-bit bins holding the same pixels. Here the histogram has
// the 256 bins of the 8-bit equalisation, clipped and redistributed exactly as
// cv::CLAHE does it, and the mapping is that histogram's cumulative curve,
// kept in floating point and interpolated linearly between its 256 knots, so
// every one of the 65,536 input levels gets its own output level.
#pragma once

#include <opencv2/core.hpp>

namespace lumivo {

// Equalises `plane` (CV_16UC1) with a `tiles` grid and `clipLimit` (0 or
// less: no clipping), with cv::CLAHE's tiling, padding, clipping and bilinear
// blending between tiles, into `result`: CV_32FC1 on the same 0..65535 scale,
// not rounded (the caller's next step converts it anyway). A level v counts
// in 8-bit bin round(v / 257), and level 257 * k maps to 257 times what the
// 8-bit CLAHE maps k to, before rounding. Throws cv::Exception for another type.
void fineClahe(const cv::Mat& plane, cv::Mat& result, double clipLimit,
               cv::Size tiles = cv::Size(8, 8));

} // namespace lumivo
