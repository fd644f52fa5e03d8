/*
 * Turns 8-bit CMYK pixels into 8-bit RGB. The output matrix is allocated once, then filled by a
 * colour-managed conversion if the file's profile allows it, or else by plain arithmetic. Both
 * ways work on rows in parallel, each row writing only its own output.
 */
#include "imagefiles/codecs/JpegCmyk.h"

#include "imagefiles/ColourProfiles.h"

#include <lcms2.h>
#include <memory>

namespace lumivo::codecs::jpeg {

namespace {

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Transform = std::unique_ptr<void, TransformDeleter>;

// Through the file's CMYK profile into sRGB; false when lcms2 cannot.
bool convertThroughProfile(const cv::Mat& cmyk, bool inverted, ByteView icc, cv::Mat& rgb) {
    // profileSpace also keeps lcms2 from printing its complaints.
    if (profileSpace(icc) != ProfileSpace::Cmyk) {
        return false;
    }
    const Profile source(
        cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
    const Profile target(cmsCreate_sRGBProfile());
    if (!source || !target) {
        return false;
    }
    // Without lcms2's one-pixel cache, running the transform changes nothing in it, so the threads
    // below can share it. The REV format makes lcms2 undo the inversion itself.
    const Transform transform(
        cmsCreateTransform(source.get(), inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, target.get(),
                           TYPE_RGB_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE));
    if (!transform) {
        return false;
    }
    cv::parallel_for_(cv::Range(0, cmyk.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            cmsDoTransform(transform.get(), cmyk.ptr(y), rgb.ptr(y),
                           static_cast<cmsUInt32Number>(cmyk.cols));
        }
    });
    return true;
}

void convertPlainly(const cv::Mat& cmyk, bool inverted, cv::Mat& rgb) {
    cv::parallel_for_(cv::Range(0, cmyk.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const auto* in = cmyk.ptr<cv::Vec4b>(y);
            auto* out = rgb.ptr<cv::Vec3b>(y);
            for (int x = 0; x < cmyk.cols; ++x) {
                // With inverted values each sample is already 1 - ink.
                cv::Vec4b v = in[x];
                if (!inverted) {
                    v = cv::Vec4b::all(255) - v;
                }
                const int k = v[3];
                for (int c = 0; c < 3; ++c) {
                    // Adding 127 rounds to nearest: 200 * 200 = 40000 gives 157, where bare
                    // division would give 156.
                    out[x][c] = static_cast<uchar>((v[c] * k + 127) / 255);
                }
            }
        }
    });
}

} // namespace

CmykResult cmykToRgb(const cv::Mat& cmyk, bool inverted, ByteView icc) {
    CmykResult result;
    result.rgb.create(cmyk.size(), CV_8UC3);
    // A failed attempt returns before writing any row, so convertPlainly() can use the same
    // matrix. It leaves result.icc empty, as its colours follow no profile.
    if (!icc.empty() && convertThroughProfile(cmyk, inverted, icc, result.rgb)) {
        result.icc = srgbProfile();
    } else {
        convertPlainly(cmyk, inverted, result.rgb);
    }
    return result;
}

} // namespace lumivo::codecs::jpeg
