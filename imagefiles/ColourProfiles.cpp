#include "imagefiles/ColourProfiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <lcms2.h>
#include <memory>
#include <mutex>

namespace lumivo {

namespace {

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Transform = std::unique_ptr<void, TransformDeleter>;

struct CurveDeleter {
    void operator()(cmsToneCurve* curve) const { cmsFreeToneCurve(curve); }
};
using Curve = std::unique_ptr<cmsToneCurve, CurveDeleter>;

// lcms2 reports problems through a process-wide handler that prints them;
// the callers here turn a failed open into their own message instead.
void quietErrors(cmsContext, cmsUInt32Number, const char*) {}

void silenceLcms() {
    static std::once_flag once;
    std::call_once(once, [] { cmsSetLogErrorHandler(quietErrors); });
}

Profile openProfile(std::span<const std::uint8_t> icc) {
    silenceLcms();
    if (icc.empty() || icc.size() > 0x7fffffff) {
        return nullptr;
    }
    return Profile(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
}

IccBytes saveProfile(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    if (!profile || !cmsSaveProfileToMem(profile, nullptr, &size) || size == 0) {
        return {};
    }
    IccBytes bytes(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) {
        return {};
    }
    bytes.resize(size);
    // lcms2 stamps a made profile with the time of making (header bytes 24 to
    // 35). A fixed stamp keeps outputs reproducible: the same photo and values
    // give the same file whenever they are saved.
    constexpr std::uint16_t kMade[6] = {2026, 1, 1, 0, 0, 0};
    if (bytes.size() >= 36) {
        for (int i = 0; i < 6; ++i) {
            bytes[24 + 2 * i] = static_cast<std::uint8_t>(kMade[i] >> 8);
            bytes[25 + 2 * i] = static_cast<std::uint8_t>(kMade[i] & 0xff);
        }
    }
    return bytes;
}

Curve makeCurve(const ToneCurve& curve) {
    switch (curve.kind) {
    case ToneCurve::Kind::Srgb: {
        // IEC 61966-2-1: parametric type 4.
        const cmsFloat64Number params[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
        return Curve(cmsBuildParametricToneCurve(nullptr, 4, params));
    }
    case ToneCurve::Kind::Rec709: {
        // ITU-R BT.709's camera curve, inverted: linear = ((v + 0.099) / 1.099)^(1/0.45).
        const cmsFloat64Number params[5] = {1.0 / 0.45, 1.0 / 1.099, 0.099 / 1.099, 1.0 / 4.5,
                                            0.081};
        return Curve(cmsBuildParametricToneCurve(nullptr, 4, params));
    }
    case ToneCurve::Kind::Gamma:
        return Curve(cmsBuildGamma(nullptr, curve.gamma > 0.0 ? curve.gamma : 2.2));
    }
    return nullptr;
}

} // namespace

ProfileSpace profileSpace(std::span<const std::uint8_t> icc) {
    const Profile profile = openProfile(icc);
    if (!profile) {
        return ProfileSpace::Invalid;
    }
    switch (cmsGetColorSpace(profile.get())) {
    case cmsSigRgbData:
        return ProfileSpace::Rgb;
    case cmsSigGrayData:
        return ProfileSpace::Gray;
    case cmsSigCmykData:
        return ProfileSpace::Cmyk;
    default:
        return ProfileSpace::Other;
    }
}

std::string profileDescription(std::span<const std::uint8_t> icc) {
    const Profile profile = openProfile(icc);
    if (!profile) {
        return "";
    }
    const cmsUInt32Number size =
        cmsGetProfileInfoASCII(profile.get(), cmsInfoDescription, "en", "US", nullptr, 0);
    if (size == 0) {
        return "";
    }
    std::string text(size, '\0');
    cmsGetProfileInfoASCII(profile.get(), cmsInfoDescription, "en", "US", text.data(), size);
    text.resize(std::strlen(text.c_str()));
    return text;
}

const IccBytes& srgbProfile() {
    static const IccBytes bytes = [] {
        silenceLcms();
        const Profile profile(cmsCreate_sRGBProfile());
        return saveProfile(profile.get());
    }();
    return bytes;
}

IccBytes rgbProfile(const Chromaticities& p, const ToneCurve& curve,
                    const std::string& description) {
    silenceLcms();
    const cmsCIExyY white = {p.whiteX, p.whiteY, 1.0};
    const cmsCIExyYTRIPLE primaries = {
        {p.redX, p.redY, 1.0}, {p.greenX, p.greenY, 1.0}, {p.blueX, p.blueY, 1.0}};
    const Curve tone = makeCurve(curve);
    if (!tone) {
        return {};
    }
    cmsToneCurve* curves[3] = {tone.get(), tone.get(), tone.get()};
    const Profile profile(cmsCreateRGBProfile(&white, &primaries, curves));
    if (!profile) {
        return {};
    }
    if (!description.empty()) {
        cmsMLU* text = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(text, "en", "US", description.c_str());
        cmsWriteTag(profile.get(), cmsSigProfileDescriptionTag, text);
        cmsMLUfree(text);
    }
    return saveProfile(profile.get());
}

std::string convertPixels(cv::Mat& pixels, std::span<const std::uint8_t> from,
                          std::span<const std::uint8_t> to) {
    const int channels = pixels.channels();
    const int depth = pixels.depth();
    if ((channels != 3 && channels != 4) || (depth != CV_8U && depth != CV_16U)) {
        return "only RGB or RGBA pixels of 8 or 16 bits can be converted";
    }
    const Profile source = openProfile(from);
    const Profile target = openProfile(to);
    if (!source || !target) {
        return "the colour profile is damaged";
    }
    if (cmsGetColorSpace(source.get()) != cmsSigRgbData ||
        cmsGetColorSpace(target.get()) != cmsSigRgbData) {
        return "the colour profile is not an RGB profile";
    }
    const bool wide = depth == CV_16U;
    cmsUInt32Number format =
        channels == 4 ? (wide ? TYPE_RGBA_16 : TYPE_RGBA_8) : (wide ? TYPE_RGB_16 : TYPE_RGB_8);
    // The transform leaves the alpha channel where it is.
    const Transform transform(cmsCreateTransform(source.get(), format, target.get(), format,
                                                 INTENT_PERCEPTUAL,
                                                 cmsFLAGS_COPY_ALPHA | cmsFLAGS_NOCACHE));
    if (!transform) {
        return "lcms2 cannot convert between these colour profiles";
    }
    cv::parallel_for_(cv::Range(0, pixels.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            void* row = pixels.ptr(y);
            cmsDoTransform(transform.get(), row, row, static_cast<cmsUInt32Number>(pixels.cols));
        }
    });
    return "";
}

bool sameColours(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    if (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin())) {
        return true;
    }
    // Compare what both make of a grid of colours.
    cv::Mat grid(1, 6 * 6 * 6, CV_8UC3);
    int i = 0;
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int bl = 0; bl < 6; ++bl) {
                grid.at<cv::Vec3b>(0, i++) = cv::Vec3b(r * 51, g * 51, bl * 51);
            }
        }
    }
    cv::Mat converted = grid.clone();
    if (!convertPixels(converted, a, b).empty()) {
        return false;
    }
    cv::Mat difference;
    cv::absdiff(grid, converted, difference);
    double largest = 0.0;
    cv::minMaxLoc(difference.reshape(1), nullptr, &largest);
    return largest <= 1.0;
}

} // namespace lumivo
