#include "pipeline/GlowVignette.h"

#include "imagefiles/PictureHelpers.h"
#include "pipeline/BufferPool.h"
#include "pipeline/ColorBands.h"
#include "pipeline/Filter.h"
#include "pipeline/FilterGraph.h"
#include "pipeline/PixelOps.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

namespace lumivo {

namespace {

double stripesFor(int rows) {
    return std::min(rows, std::max(1, cv::getNumThreads()) * 4);
}

PictureRef renderAtSize(const GraphImageRef& image, SizeF size) {
    return getDrawedImage(image, size, {0.0, 0.0}, {0.0, 0.0, size.width, size.height});
}

} // namespace

PictureRef adjustExposureOfImage(const PictureRef& image, float ev) {
    return filteredPicture(image, filters::ExposureAdjust{.ev = double(ev)});
}

PictureRef getGaussianBlurredImage(const PictureRef& image, float radius) {
    return filteredPicture(image, filters::GaussianBlur{.radius = double(radius)});
}

PictureRef blendImage(const PictureRef& background, std::string_view /*blendMode*/,
                      const PictureRef& foreground) {
    if (!background) {
        return nullptr;
    }
    auto filter = Filter::filterWithName("CISourceOverCompositing");
    filter->setValue(kCIInputImageKey, getCIImageFromNSImage(foreground));
    filter->setValue(kCIInputBackgroundImageKey, getCIImageFromNSImage(background));
    return renderAtSize(filter->outputImage(), background->size());
}

PictureRef vignetteWithCenter(const PictureRef& receiver, PointF centre, float radius,
                              float intensity) {
    if (!receiver) {
        return nullptr;
    }
    const filters::VignetteEffect params{.centre = {centre.x, centre.y},
                                         .radius = static_cast<double>(radius),
                                         .intensity = static_cast<double>(intensity)};
    return filteredPicture(receiver, params);
}

PictureRef glowLayer(const PictureRef& receiver, float amount, bool* anyGlow) {
    if (anyGlow) {
        *anyGlow = false;
    }
    if (!receiver || !receiver->isValid()) {
        return receiver;
    }
    const float x = amount;
    const cv::Mat& src = receiver->pixels();
    const std::vector<PixelOp> exposure{exposureOp(x / 10.0f)};
    const float boost[3] = {x / 20.0f, x / 40.0f, x / 60.0f};
    cv::Mat layer = BufferPool::shared().takeZeroed(src.size(), CV_8UC4);
    std::atomic<bool> glowing{false};
    cv::parallel_for_(
        cv::Range(0, src.rows),
        [&](const cv::Range& r) {
            std::vector<float> scratch;
            std::vector<std::uint8_t> raised(static_cast<std::size_t>(src.cols) * 4);
            bool glowed = false;
            for (int y = r.start; y < r.end; ++y) {
                const std::uint8_t* in = src.ptr<std::uint8_t>(y);
                std::uint8_t* out = layer.ptr<std::uint8_t>(y);
                bool rowRaised = false; // the exposure copy of a row, made on first need
                for (int px = 0; px < src.cols; ++px) {
                    const std::uint8_t* p = in + 4 * px;
                    // HSL lightness: the mean of the largest and smallest channel.
                    const float hi = static_cast<float>(std::max({p[0], p[1], p[2]})) / 255.0f;
                    const float lo = static_cast<float>(std::min({p[0], p[1], p[2]})) / 255.0f;
                    const double l = 0.5f * (lo + hi);
                    const float m = l >= 0.9   ? boost[0]
                                    : l >= 0.8 ? boost[1]
                                    : l >= 0.7 ? boost[2]
                                               : 0.0f;
                    if (!(m > 0.0f)) {
                        continue;
                    }
                    if (!rowRaised) {
                        renderBytesRow(in, raised.data(), src.cols, exposure, y, scratch);
                        rowRaised = true;
                    }
                    const double f = std::pow(2.0, static_cast<double>(m));
                    const std::uint8_t* e = raised.data() + 4 * px;
                    for (int c = 0; c < 3; ++c) {
                        out[4 * px + c] = static_cast<std::uint8_t>(std::min(e[c] * f, 255.0));
                    }
                    out[4 * px + 3] = 255;
                    glowed = true;
                }
            }
            if (glowed) {
                glowing = true;
            }
        },
        stripesFor(src.rows));
    if (anyGlow) {
        *anyGlow = glowing;
    }
    return makePicture(std::move(layer), receiver->size());
}

float glowBlurRadius(double width, float amount) {
    const float widthScale = static_cast<float>(width / 700.0);
    const float scaled = widthScale * amount;
    return static_cast<float>(static_cast<double>(scaled) * 0.6);
}

PictureRef glowImageWithAmount(const PictureRef& receiver, float amount) {
    if (!receiver) {
        return nullptr;
    }
    bool anyGlow = false;
    PictureRef layer = glowLayer(receiver, amount, &anyGlow);
    const SizeF size = receiver->size();
    if (!anyGlow) {
        // A transparent layer, blurred and laid over the picture, changes nothing.
        return renderAtSize(getCIImageFromNSImage(receiver), size);
    }
    PictureRef blurred = getGaussianBlurredImage(layer, glowBlurRadius(size.width, amount));
    return blendImage(receiver, "CISourceOverCompositing", blurred);
}

} // namespace lumivo
