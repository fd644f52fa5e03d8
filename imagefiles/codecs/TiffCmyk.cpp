/*
 * Converts CMYK pixels to RGB, through the picture's own ICC profile where possible and by plain
 * ink arithmetic otherwise. The constructor tries to build an lcms2 transform for one sample depth
 * and alpha layout; transform_ staying null is what sends convert to complement. The pictures
 * given to convert must therefore match the depth and alpha named at construction, and rgb must
 * already be allocated at the size of cmyk.
 */
#include "imagefiles/codecs/TiffCmyk.h"

#include <lcms2.h>
#include <limits>

namespace lumivo::codecs::tiff {
namespace {

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

// Ink coverage to light: each colour is what its ink and the black leave.
template <typename T> void complement(const cv::Mat& cmyk, cv::Mat& rgb) {
    constexpr double kMax = std::numeric_limits<T>::max();
    const int in = cmyk.channels();
    const int out = rgb.channels();
    for (int y = 0; y < cmyk.rows; ++y) {
        const T* from = cmyk.ptr<T>(y);
        T* to = rgb.ptr<T>(y);
        for (int x = 0; x < cmyk.cols; ++x, from += in, to += out) {
            // In 8 bits, cyan 51 with black 102 leaves white = 153 and red = 204 * 153 / 255 =
            // 122.4, stored as 122.
            const double white = kMax - from[3];
            for (int c = 0; c < 3; ++c) {
                to[c] = cv::saturate_cast<T>((kMax - from[c]) * white / kMax);
            }
            if (out == 4) {
                // A four-channel rgb needs a five-channel cmyk, with alpha after the black.
                to[3] = from[4];
            }
        }
    }
}

} // namespace

CmykToRgb::CmykToRgb(ByteView cmykProfile, int depth, bool alpha) {
    if (cmykProfile.empty()) {
        return;
    }
    const Profile from(cmsOpenProfileFromMem(cmykProfile.data(),
                                             static_cast<cmsUInt32Number>(cmykProfile.size())));
    if (!from || cmsGetColorSpace(from.get()) != cmsSigCmykData) {
        return;
    }
    // Both profiles close when the constructor ends; the finished transform no longer needs them.
    const Profile to(cmsCreate_sRGBProfile());
    const cmsUInt32Number bytes = depth == CV_16U ? 2 : 1;
    const cmsUInt32Number extra = alpha ? 1 : 0;
    const cmsUInt32Number inFormat =
        COLORSPACE_SH(PT_CMYK) | CHANNELS_SH(4) | EXTRA_SH(extra) | BYTES_SH(bytes);
    const cmsUInt32Number outFormat =
        COLORSPACE_SH(PT_RGB) | CHANNELS_SH(3) | EXTRA_SH(extra) | BYTES_SH(bytes);
    // Without cmsFLAGS_COPY_ALPHA lcms2 would skip the extra channel and leave the output alpha
    // unwritten.
    transform_ = cmsCreateTransform(from.get(), inFormat, to.get(), outFormat, INTENT_PERCEPTUAL,
                                    alpha ? cmsFLAGS_COPY_ALPHA : 0);
}

CmykToRgb::~CmykToRgb() {
    if (transform_ != nullptr) {
        cmsDeleteTransform(transform_);
    }
}

void CmykToRgb::convert(const cv::Mat& cmyk, cv::Mat& rgb) const {
    if (transform_ != nullptr) {
        cmsDoTransformLineStride(
            transform_, cmyk.data, rgb.data, static_cast<cmsUInt32Number>(cmyk.cols),
            static_cast<cmsUInt32Number>(cmyk.rows), static_cast<cmsUInt32Number>(cmyk.step),
            static_cast<cmsUInt32Number>(rgb.step), 0, 0);
    } else if (cmyk.depth() == CV_16U) {
        complement<std::uint16_t>(cmyk, rgb);
    } else {
        complement<std::uint8_t>(cmyk, rgb);
    }
}

} // namespace lumivo::codecs::tiff
