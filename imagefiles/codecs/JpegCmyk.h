// CMYK JPEGs (Photoshop's, mostly) turned into RGB.
#pragma once

#include "imagefiles/codecs/CodecTypes.h"

#include <opencv2/core.hpp>

namespace lumivo::codecs::jpeg {

struct CmykResult {
    cv::Mat rgb; // CV_8UC3
    Bytes icc;   // the profile of `rgb`: sRGB after a conversion through a profile, else empty
};

// `cmyk` is CV_8UC4 as libjpeg hands it over; `inverted` when 0 means full
// ink (an Adobe APP14 marker: Photoshop stores CMYK that way). With a CMYK
// ICC profile the colours go through it into sRGB; without one the plain
// formula R = (1 - C)(1 - K) and likewise for G and B is all there is.
CmykResult cmykToRgb(const cv::Mat& cmyk, bool inverted, ByteView icc);

} // namespace lumivo::codecs::jpeg
