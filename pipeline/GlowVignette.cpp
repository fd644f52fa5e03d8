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
    auto filter = Filter::filterWithName("SourceOverCompositing");
    filter->setValue(kInputImageKey, pictureToGraphImage(foreground));
    filter->setValue(kInputBackgroundImageKey, pictureToGraphImage(background));
    return renderAtSize(filter->outputImage(), background->size());
}

namespace {

filters::VignetteEffect vignetteParams(PointF centre, float radius, float intensity) {
    return {.centre = {centre.x, centre.y},
            .radius = static_cast<double>(radius),
            .intensity = static_cast<double>(intensity)};
}

// The glow layer of `src` (see glowLayer) in the sample type T, four channels a pixel.
template <class T> cv::Mat glowLayerOf(const cv::Mat& src, float amount, bool& anyGlow) {
    using S = StoredSamples<T>;
    const float x = amount;
    const int cn = src.channels();
    const std::vector<PixelOp> exposure{exposureOp(x / 10.0f)};
    const float boost[3] = {x / 20.0f, x / 40.0f, x / 60.0f};
    cv::Mat layer =
        BufferPool::shared().takeZeroed(src.size(), CV_MAKETYPE(cv::DataType<T>::depth, 4));
    std::atomic<bool> glowing{false};
    cv::parallel_for_(
        cv::Range(0, src.rows),
        [&](const cv::Range& r) {
            std::vector<float> scratch;
            std::vector<T> raised(static_cast<std::size_t>(src.cols) * cn);
            bool glowed = false;
            const float unit = static_cast<float>(S::kMax);
            for (int y = r.start; y < r.end; ++y) {
                const T* in = src.ptr<T>(y);
                T* out = layer.ptr<T>(y);
                bool rowRaised = false; // the exposure copy of a row, made on first need
                for (int px = 0; px < src.cols; ++px) {
                    const T* p = in + cn * px;
                    // HSL lightness: the mean of the largest and smallest channel.
                    const float hi = static_cast<float>(std::max({p[0], p[1], p[2]})) / unit;
                    const float lo = static_cast<float>(std::min({p[0], p[1], p[2]})) / unit;
                    const double l = 0.5f * (lo + hi);
                    const float m = l >= 0.9   ? boost[0]
                                    : l >= 0.8 ? boost[1]
                                    : l >= 0.7 ? boost[2]
                                               : 0.0f;
                    if (!(m > 0.0f)) {
                        continue;
                    }
                    if (!rowRaised) {
                        S::renderRow(in, raised.data(), src.cols, cn, exposure, y, scratch);
                        rowRaised = true;
                    }
                    const double f = std::pow(2.0, static_cast<double>(m));
                    const T* e = raised.data() + cn * px;
                    for (int c = 0; c < 3; ++c) {
                        out[4 * px + c] = static_cast<T>(std::min(e[c] * f, S::kMax));
                    }
                    out[4 * px + 3] = static_cast<T>(S::kMax);
                    glowed = true;
                }
            }
            if (glowed) {
                glowing = true;
            }
        },
        stripesFor(src.rows));
    anyGlow = glowing;
    return layer;
}

bool isDeep(const cv::Mat& pixels) {
    return pixels.type() == CV_16UC3 || pixels.type() == CV_16UC4;
}

} // namespace

PictureRef vignetteWithCenter(const PictureRef& receiver, PointF centre, float radius,
                              float intensity) {
    if (!receiver) {
        return nullptr;
    }
    return filteredPicture(receiver, vignetteParams(centre, radius, intensity));
}

cv::Mat vignetteWithCenter(const cv::Mat& pixels, PointF centre, float radius, float intensity) {
    const GraphImageRef image =
        applyFilter(GraphImage::fromPixels(pixels), vignetteParams(centre, radius, intensity));
    return image ? image->renderGrid() : cv::Mat();
}

PictureRef glowLayer(const PictureRef& receiver, float amount, bool* anyGlow) {
    if (anyGlow) {
        *anyGlow = false;
    }
    if (!receiver || !receiver->isValid()) {
        return receiver;
    }
    bool glowing = false;
    cv::Mat layer = glowLayerOf<std::uint8_t>(receiver->pixels(), amount, glowing);
    if (anyGlow) {
        *anyGlow = glowing;
    }
    return makePicture(std::move(layer), receiver->size());
}

cv::Mat glowLayer(const cv::Mat& pixels, float amount, bool* anyGlow) {
    bool glowing = false;
    cv::Mat layer =
        isDeep(pixels) ? glowLayerOf<std::uint16_t>(pixels, amount, glowing) : cv::Mat();
    if (anyGlow) {
        *anyGlow = glowing;
    }
    return layer;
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
        return renderAtSize(pictureToGraphImage(receiver), size);
    }
    PictureRef blurred = getGaussianBlurredImage(layer, glowBlurRadius(size.width, amount));
    return blendImage(receiver, "SourceOverCompositing", blurred);
}

cv::Mat glowImageWithAmount(const cv::Mat& pixels, float amount) {
    if (!isDeep(pixels)) {
        return {};
    }
    bool anyGlow = false;
    cv::Mat layer = glowLayer(pixels, amount, &anyGlow);
    if (!anyGlow) {
        return pixels; // nothing glows: the same pixels (they are never written)
    }
    // The blurred layer stays in floats on its way into the compositing.
    const GraphImageRef glow =
        GraphImage::sourceOver(GraphImage::blurred(GraphImage::fromPixels(std::move(layer)),
                                                   glowBlurRadius(pixels.cols, amount)),
                               GraphImage::fromPixels(pixels));
    return glow ? glow->renderGrid() : cv::Mat();
}

} // namespace lumivo
