// CMYK samples of a TIFF (photometric "separated") turned into RGB: through
// the file's CMYK profile into sRGB with lcms2 when it has one, by the
// simple complement formula otherwise.
#pragma once

#include "imagefiles/codecs/CodecTypes.h"

#include <memory>

namespace lumivo::codecs::tiff {

class CmykToRgb {
public:
    // `depth` CV_8U or CV_16U; `alpha`: a fifth channel carried over as it is.
    CmykToRgb(ByteView cmykProfile, int depth, bool alpha);
    ~CmykToRgb();
    CmykToRgb(const CmykToRgb&) = delete;
    CmykToRgb& operator=(const CmykToRgb&) = delete;

    // True when the profile is used: the result is then sRGB.
    bool throughProfile() const { return transform_ != nullptr; }

    // `cmyk` (4 or 5 channels) into `rgb` (3 or 4, same size and depth).
    void convert(const cv::Mat& cmyk, cv::Mat& rgb) const;

private:
    void* transform_ = nullptr; // lcms2's cmsHTRANSFORM
};

} // namespace lumivo::codecs::tiff
