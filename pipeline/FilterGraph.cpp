#include "pipeline/FilterGraph.h"

#include "pipeline/BufferPool.h"
#include "pipeline/SpatialFilters.h"
#include "pipeline/SrgbCurves.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace lumivo {

namespace {

double stripesFor(int rows) {
    return std::min(rows, std::max(1, cv::getNumThreads()) * 4);
}

// The input of one pass: the source's stored pixels, or floats of an earlier pass.
struct PassInput {
    cv::Mat stored; // a picture's CV_8UC4 premultiplied bytes, straight CV_16UC3 or CV_16UC4
                    // samples, or empty
    cv::Mat floats; // CV_32FC4 straight, or empty; the render's own, the pass may overwrite it
    ColourDomain domain = ColourDomain::Encoded;
    bool opaque = true; // of the floats: every alpha is 1
};

// Floats an evaluation hands on, with what is known about them.
struct FloatImage {
    cv::Mat px;
    ColourDomain domain = ColourDomain::Encoded;
    bool opaque = true;
    cv::Mat luma; // the luma plane of px, when asked for
};

// Where a pass stores its rows.
struct PassOutput {
    cv::Mat* stored = nullptr; // pixels in the layout of the graph's source, or
    cv::Mat* floats = nullptr; // straight floats in `domain` (may be the input's floats)
    ColourDomain domain = ColourDomain::Encoded;
    cv::Mat* luma = nullptr; // also the luma of the stored floats, when given
};

// Straight float colour of one row of premultiplied bytes, in `domain`; false when some
// pixel is not opaque.
bool loadBytes(const std::uint8_t* src, float* dst, int count, ColourDomain domain) {
    const float* decodeByte = srgbDecodeByteTable();
    bool opaque = true;
    for (int x = 0; x < count; ++x, src += 4, dst += 4) {
        const std::uint8_t a = src[3];
#if CV_SIMD128
        if (a == 255 && domain == ColourDomain::Encoded) {
            // The four bytes divided by 255 at once (alpha becomes exactly 1).
            const cv::v_float32x4 v =
                cv::v_cvt_f32(cv::v_reinterpret_as_s32(cv::v_load_expand_q(src)));
            cv::v_store(dst, v / cv::v_setall_f32(255.0f));
            continue;
        }
#endif
        if (a == 255) {
            for (int c = 0; c < 3; ++c) {
                dst[c] = domain == ColourDomain::Linear ? decodeByte[src[c]] : src[c] / 255.0f;
            }
        } else if (a == 0) {
            dst[0] = dst[1] = dst[2] = 0.0f;
            opaque = false;
        } else {
            for (int c = 0; c < 3; ++c) {
                const float e = static_cast<float>(src[c]) / static_cast<float>(a);
                dst[c] = domain == ColourDomain::Linear ? srgbDecode(e) : e;
            }
            opaque = false;
        }
        dst[3] = a / 255.0f;
    }
    return opaque;
}

inline float unit(float v) {
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// Premultiplied bytes of one row of straight encoded colour: clamped and rounded once.
void storeBytes(const float* src, std::uint8_t* dst, int count) {
    int x = 0;
#if CV_SIMD128
    // Four pixels at a time: the same clamp, products and truncation as below, packed to
    // bytes (the values lie in [0, 255.5], so packing never saturates a result).
    const cv::v_float32x4 zero = cv::v_setzero_f32(), one = cv::v_setall_f32(1.0f),
                          half = cv::v_setall_f32(0.5f);
    const cv::v_float32x4 colourLanes =
        cv::v_reinterpret_as_f32(cv::v_int32x4(-1, -1, -1, 0)); // alpha lane clear
    auto pixel = [&](const float* px) {
        const float scale = unit(px[3]) * 255.0f;
        const cv::v_float32x4 s = cv::v_setall_f32(scale);
        // NaN colours: v_max returns its second operand (0) as unit() does.
        const cv::v_float32x4 colour = cv::v_min(cv::v_max(cv::v_load(px), zero), one) * s + half;
        return cv::v_trunc(cv::v_select(colourLanes, colour, s + half));
    };
    for (; x + 4 <= count; x += 4, src += 16, dst += 16) {
        const cv::v_uint16x8 lo = cv::v_pack_u(pixel(src), pixel(src + 4));
        const cv::v_uint16x8 hi = cv::v_pack_u(pixel(src + 8), pixel(src + 12));
        cv::v_store(dst, cv::v_pack(lo, hi));
    }
#endif
    for (; x < count; ++x, src += 4, dst += 4) {
        const float a = unit(src[3]);
        const float scale = a * 255.0f;
        for (int c = 0; c < 3; ++c) {
            dst[c] = static_cast<std::uint8_t>(unit(src[c]) * scale + 0.5f);
        }
        dst[3] = static_cast<std::uint8_t>(scale + 0.5f);
    }
}

// Straight float colour of one row of straight 16-bit samples (`channels` 3, or 4 with alpha),
// in `domain`; false when some pixel is not opaque.
bool loadWords(const std::uint16_t* src, int channels, float* dst, int count, ColourDomain domain) {
    bool opaque = true;
    float* first = dst;
    for (int x = 0; x < count; ++x, src += channels, dst += 4) {
        for (int c = 0; c < 3; ++c) {
            dst[c] = static_cast<float>(src[c]) / 65535.0f;
        }
        const std::uint16_t a = channels == 4 ? src[3] : std::uint16_t{65535};
        dst[3] = static_cast<float>(a) / 65535.0f;
        opaque &= a == 65535;
    }
    if (domain == ColourDomain::Linear) {
        srgbDecodeRow(first, count);
    }
    return opaque;
}

// Straight 16-bit samples of one row of straight encoded colour: clamped and rounded once;
// alpha only where the row has a place for it.
void storeWords(const float* src, std::uint16_t* dst, int channels, int count) {
    for (int x = 0; x < count; ++x, src += 4, dst += channels) {
        for (int c = 0; c < channels; ++c) {
            dst[c] = static_cast<std::uint16_t>(unit(src[c]) * 65535.0f + 0.5f);
        }
    }
}

// One row of stored pixels (either layout) as straight floats in `domain`.
bool loadRow(const cv::Mat& stored, int y, float* dst, ColourDomain domain) {
    if (stored.depth() == CV_8U) {
        return loadBytes(stored.ptr<std::uint8_t>(y), dst, stored.cols, domain);
    }
    return loadWords(stored.ptr<std::uint16_t>(y), stored.channels(), dst, stored.cols, domain);
}

// One row of straight encoded floats into stored pixels of either layout.
void storeRow(const float* src, cv::Mat& stored, int y) {
    if (stored.depth() == CV_8U) {
        storeBytes(src, stored.ptr<std::uint8_t>(y), stored.cols);
    } else {
        storeWords(src, stored.ptr<std::uint16_t>(y), stored.channels(), stored.cols);
    }
}

void lumaRow(const float* px, float* luma, int count) {
    for (int x = 0; x < count; ++x, px += 4) {
        luma[x] = 0.2126f * px[0] + 0.7152f * px[1] + 0.0722f * px[2];
    }
}

// One pass over the rows: load, run the steps, store. Returns whether the result is opaque
// (the steps never change alpha).
bool runPass(const PassInput& in, const std::vector<PixelOp>& ops, const PassOutput& out) {
    const cv::Size size = in.stored.empty() ? in.floats.size() : in.stored.size();
    const ColourDomain first = !ops.empty() ? ops.front().input
                               : out.stored ? ColourDomain::Encoded
                                            : out.domain;
    std::atomic<bool> transparent{false};
    cv::parallel_for_(
        cv::Range(0, size.height),
        [&](const cv::Range& r) {
            // Rows are worked on where they end up: in the output floats, in the input floats
            // (the render's own intermediate, read by nothing else after this pass) when the
            // output is bytes, and in a scratch row only from bytes to bytes.
            const bool scratchRow = !out.floats && !in.stored.empty();
            std::vector<float> scratch(scratchRow ? static_cast<std::size_t>(size.width) * 4 : 0);
            bool opaque = true;
            for (int y = r.start; y < r.end; ++y) {
                float* row = out.floats   ? out.floats->ptr<float>(y)
                             : scratchRow ? scratch.data()
                                          : const_cast<float*>(in.floats.ptr<float>(y));
                ColourDomain domain;
                if (!in.stored.empty()) {
                    opaque &= loadRow(in.stored, y, row, first);
                    domain = first;
                } else {
                    const float* source = in.floats.ptr<float>(y);
                    if (source != row) {
                        std::copy_n(source, static_cast<std::size_t>(size.width) * 4, row);
                    }
                    domain = in.domain;
                }
                for (const PixelOp& op : ops) {
                    convertRow(row, size.width, domain, op.input);
                    op.apply(row, size.width, y);
                    domain = op.output;
                }
                if (out.stored) {
                    convertRow(row, size.width, domain, ColourDomain::Encoded);
                    storeRow(row, *out.stored, y);
                } else {
                    convertRow(row, size.width, domain, out.domain);
                    if (out.luma) {
                        lumaRow(row, out.luma->ptr<float>(y), size.width);
                    }
                }
            }
            if (!opaque) {
                transparent = true;
            }
        },
        stripesFor(size.height));
    return in.stored.empty() ? in.opaque : !transparent;
}

} // namespace

struct GraphImage::Private {
    struct Chain {
        const GraphImage* producer = nullptr;
        std::vector<PixelOp> ops;
    };

    // The per-pixel steps above the nearest node that needs a pass of its own.
    static Chain collect(const GraphImage& node) {
        Chain chain;
        const GraphImage* n = &node;
        while (n->kind_ == Kind::Pointwise) {
            chain.ops.push_back(n->op_);
            n = n->input_.get();
        }
        std::reverse(chain.ops.begin(), chain.ops.end());
        chain.producer = n;
        return chain;
    }

    static cv::Mat sourceBytes(const GraphImage& source) {
        const cv::Mat& px = source.picture_ ? source.picture_->pixels() : source.deep_;
        if (px.size() == source.grid_) {
            return px;
        }
        cv::Mat stretched;
        const bool shrink = source.grid_.width <= px.cols && source.grid_.height <= px.rows;
        cv::resize(px, stretched, source.grid_, 0, 0, shrink ? cv::INTER_AREA : cv::INTER_LINEAR);
        return stretched;
    }

    // Floats of `node` over its grid in `want`, with their luma plane when `withLuma`.
    static FloatImage evalFloats(const GraphImage& node, ColourDomain want, bool withLuma,
                                 const PixelOp* trailing = nullptr) {
        Chain chain = collect(node);
        PassInput in = produce(*chain.producer, chain.ops);
        if (trailing) {
            chain.ops.push_back(*trailing);
        }
        FloatImage result;
        result.domain = want;
        if (withLuma) {
            result.luma = BufferPool::shared().take(node.grid_, CV_32F);
        }
        if (chain.ops.empty() && !in.floats.empty() && in.domain == want) {
            result.px = in.floats;
            result.opaque = in.opaque;
            if (withLuma) {
                lumaPlane(result.px, result.luma);
            }
            return result;
        }
        result.px =
            in.floats.empty() ? BufferPool::shared().take(in.stored.size(), CV_32FC4) : in.floats;
        PassOutput out;
        out.floats = &result.px;
        out.domain = want;
        out.luma = withLuma ? &result.luma : nullptr;
        result.opaque = runPass(in, chain.ops, out);
        return result;
    }

    static cv::Mat evalBytes(const GraphImage& node) {
        if (node.kind_ == Kind::SourceOver && node.input_->kind_ == Kind::Source &&
            node.second_->kind_ == Kind::Source) {
            return pictureOverPicture(*node.input_, *node.second_);
        }
        Chain chain = collect(node);
        PassInput in = produce(*chain.producer, chain.ops);
        if (chain.ops.empty() && !in.stored.empty()) {
            cv::Mat copy = BufferPool::shared().take(in.stored.size(), in.stored.type());
            in.stored.copyTo(copy); // nothing applies: a copy
            return copy;
        }
        cv::Mat pixels = BufferPool::shared().take(node.grid_, node.storedType_);
        PassOutput out;
        out.stored = &pixels;
        runPass(in, chain.ops, out);
        return pixels;
    }

    // The input of the pass that follows `producer`; a neighbourhood filter may put its
    // finishing per-pixel step in front of `ops`.
    static PassInput produce(const GraphImage& producer, std::vector<PixelOp>& ops) {
        PassInput in;
        switch (producer.kind_) {
        case Kind::Source:
            in.stored = sourceBytes(producer);
            break;
        case Kind::Blur: {
            // Blurred premultiplied: the pass before multiplies by alpha, the pass after
            // divides by it again (both steps of those passes, not passes of their own).
            const PixelOp multiply = premultiplyOp(false);
            FloatImage src = evalFloats(*producer.input_, ColourDomain::Linear, false, &multiply);
            cv::Mat out = BufferPool::shared().take(src.px.size(), CV_32FC4);
            gaussianBlurParallel(src.px, out, producer.radius_);
            src.px.release();
            if (!src.opaque) {
                ops.insert(ops.begin(), premultiplyOp(true));
            }
            in.floats = std::move(out);
            in.domain = ColourDomain::Linear;
            in.opaque = src.opaque;
            break;
        }
        case Kind::Sharpen: {
            FloatImage src = evalFloats(*producer.input_, ColourDomain::Encoded, true);
            auto luma = std::make_shared<cv::Mat>(std::move(src.luma));
            auto blurred =
                std::make_shared<cv::Mat>(BufferPool::shared().take(luma->size(), CV_32F));
            gaussianBlurParallel(*luma, *blurred, producer.radius_);
            ops.insert(ops.begin(), sharpenOp(luma, blurred, producer.amount_));
            in.floats = std::move(src.px);
            in.domain = ColourDomain::Encoded;
            in.opaque = src.opaque;
            break;
        }
        case Kind::NoiseReduction: {
            FloatImage src = evalFloats(*producer.input_, ColourDomain::Encoded, true);
            auto delta = BufferPool::shared().takeShared(src.px.size(), CV_32F);
            noiseReductionDelta(src.luma, producer.amount_, producer.radius_, *delta);
            src.luma.release();
            ops.insert(ops.begin(), addPlaneOp(std::move(delta)));
            in.floats = std::move(src.px);
            in.domain = ColourDomain::Encoded;
            in.opaque = src.opaque;
            break;
        }
        case Kind::SourceOver: {
            bool opaque = true;
            in.floats = sourceOver(*producer.input_, *producer.second_, opaque);
            in.domain = ColourDomain::Linear;
            in.opaque = opaque;
            break;
        }
        case Kind::Pointwise:
            break; // collect() never stops at a per-pixel step
        }
        return in;
    }

    // Multiplies linear colour by alpha, or divides it (where alpha is not 0).
    static PixelOp premultiplyOp(bool undo) {
        return {ColourDomain::Linear, ColourDomain::Linear, [undo](float* px, int count, int) {
                    for (int x = 0; x < count; ++x, px += 4) {
                        const float a = px[3];
                        const float f = undo ? (a > 0.0f ? 1.0f / a : 0.0f) : a;
                        px[0] *= f;
                        px[1] *= f;
                        px[2] *= f;
                    }
                }};
    }

    // Adds detail[x] to red, green and blue of pixel x.
    static void addToColour(float* px, const float* detail, int count) {
        int x = 0;
#if CV_SIMD128
        for (; x + 4 <= count; x += 4, px += 16) {
            cv::v_float32x4 r, g, b, a;
            cv::v_load_deinterleave(px, r, g, b, a);
            const cv::v_float32x4 d = cv::v_load(detail + x);
            cv::v_store_interleave(px, r + d, g + d, b + d, a);
        }
#endif
        for (; x < count; ++x, px += 4) {
            px[0] += detail[x];
            px[1] += detail[x];
            px[2] += detail[x];
        }
    }

    // Adds a plane's value to the encoded red, green and blue of each pixel.
    static PixelOp addPlaneOp(std::shared_ptr<cv::Mat> plane) {
        return {ColourDomain::Encoded, ColourDomain::Encoded,
                [plane](float* px, int count, int row) {
                    addToColour(px, plane->ptr<float>(row), count);
                }};
    }

    // Luminance sharpening: adds sharpness * (Y - blurred Y) to encoded red, green and blue.
    static PixelOp sharpenOp(std::shared_ptr<cv::Mat> luma, std::shared_ptr<cv::Mat> blurred,
                             float sharpness) {
        return {ColourDomain::Encoded, ColourDomain::Encoded,
                [luma, blurred, sharpness](float* px, int count, int row) {
                    const float* y = luma->ptr<float>(row);
                    const float* b = blurred->ptr<float>(row);
                    thread_local std::vector<float> detail; // per-thread scratch row
                    detail.resize(static_cast<std::size_t>(count));
                    for (int x = 0; x < count; ++x) {
                        detail[x] = sharpness * (y[x] - b[x]);
                    }
                    addToColour(px, detail.data(), count);
                }};
    }

    static cv::Mat sourceOver(const GraphImage& foreground, const GraphImage& background,
                              bool& opaque) {
        FloatImage bgImage = evalFloats(background, ColourDomain::Linear, false);
        FloatImage fgImage = evalFloats(foreground, ColourDomain::Linear, false);
        cv::Mat& bg = bgImage.px;
        const cv::Mat& fg = fgImage.px;
        opaque = bgImage.opaque; // anything over an opaque background stays opaque
        // Lower left corners together: foreground row y lies on background row y + shift.
        const int shift = bg.rows - fg.rows;
        cv::parallel_for_(
            cv::Range(0, bg.rows),
            [&](const cv::Range& r) {
                for (int y = r.start; y < r.end; ++y) {
                    const int fy = y - shift;
                    if (fy < 0 || fy >= fg.rows) {
                        continue;
                    }
                    compositeRow(fg.ptr<float>(fy), bg.ptr<float>(y), std::min(bg.cols, fg.cols));
                }
            },
            stripesFor(bg.rows));
        return bg;
    }

    // Source-over of two pictures in one pass: each row of both is loaded, composited in
    // linear light and stored, exactly as the general evaluation computes it.
    static cv::Mat pictureOverPicture(const GraphImage& foreground, const GraphImage& background) {
        const cv::Mat fg = sourceBytes(foreground);
        const cv::Mat bg = sourceBytes(background);
        cv::Mat out = BufferPool::shared().take(bg.size(), bg.type());
        const int shift = bg.rows - fg.rows;
        const int w = std::min(bg.cols, fg.cols);
        cv::parallel_for_(
            cv::Range(0, bg.rows),
            [&](const cv::Range& r) {
                std::vector<float> b(static_cast<std::size_t>(bg.cols) * 4);
                std::vector<float> f(static_cast<std::size_t>(fg.cols) * 4);
                for (int y = r.start; y < r.end; ++y) {
                    loadRow(bg, y, b.data(), ColourDomain::Linear);
                    const int fy = y - shift;
                    if (fy >= 0 && fy < fg.rows) {
                        loadRow(fg, fy, f.data(), ColourDomain::Linear);
                        compositeRow(f.data(), b.data(), w);
                    }
                    convertRow(b.data(), bg.cols, ColourDomain::Linear, ColourDomain::Encoded);
                    storeRow(b.data(), out, y);
                }
            },
            stripesFor(bg.rows));
        return out;
    }

    // Straight foreground pixels over straight background pixels, in place in `b`.
    static void compositeRow(const float* f, float* b, int count) {
        for (int x = 0; x < count; ++x, b += 4, f += 4) {
            const float af = f[3];
            const float ab = b[3];
            const float keep = ab * (1.0f - af);
            const float a = af + keep;
            const float inv = a > 0.0f ? 1.0f / a : 0.0f;
            for (int c = 0; c < 3; ++c) {
                b[c] = (f[c] * af + b[c] * keep) * inv;
            }
            b[3] = a;
        }
    }

    static GraphImageRef derived(const GraphImageRef& input, Kind kind) {
        std::shared_ptr<GraphImage> node(new GraphImage());
        node->kind_ = kind;
        node->input_ = input;
        node->grid_ = input->grid_;
        node->extent_ = input->extent_;
        node->storedType_ = input->storedType_;
        return node;
    }
};

GraphImageRef GraphImage::fromPicture(PictureRef picture, float sx, float sy) {
    if (!picture || !picture->isValid() || !(sx > 0.0f) || !(sy > 0.0f) || !std::isfinite(sx) ||
        !std::isfinite(sy)) {
        return nullptr;
    }
    const double w = picture->pixelWidth() * static_cast<double>(sx);
    const double h = picture->pixelHeight() * static_cast<double>(sy);
    const int gw = static_cast<int>(std::lround(w));
    const int gh = static_cast<int>(std::lround(h));
    if (gw < 1 || gh < 1 || gw > 65535 || gh > 65535) {
        return nullptr;
    }
    std::shared_ptr<GraphImage> node(new GraphImage());
    node->picture_ = std::move(picture);
    node->grid_ = cv::Size(gw, gh);
    node->extent_ = RectF{0.0, 0.0, w, h};
    return node;
}

GraphImageRef GraphImage::fromPixels(cv::Mat pixels) {
    if (pixels.empty() || (pixels.type() != CV_16UC3 && pixels.type() != CV_16UC4) ||
        pixels.cols > 65535 || pixels.rows > 65535) {
        return nullptr;
    }
    std::shared_ptr<GraphImage> node(new GraphImage());
    node->grid_ = pixels.size();
    node->extent_ =
        RectF{0.0, 0.0, static_cast<double>(pixels.cols), static_cast<double>(pixels.rows)};
    node->storedType_ = pixels.type();
    node->deep_ = std::move(pixels);
    return node;
}

GraphImageRef GraphImage::pointwise(GraphImageRef input, PixelOp op) {
    if (!input) {
        return nullptr;
    }
    auto node = std::const_pointer_cast<GraphImage>(Private::derived(input, Kind::Pointwise));
    node->op_ = std::move(op);
    return node;
}

GraphImageRef GraphImage::sharpened(GraphImageRef input, float sharpness, float radius) {
    if (!input) {
        return nullptr;
    }
    auto node = std::const_pointer_cast<GraphImage>(Private::derived(input, Kind::Sharpen));
    node->amount_ = sharpness;
    node->radius_ = radius;
    return node;
}

GraphImageRef GraphImage::blurred(GraphImageRef input, float radius) {
    if (!input) {
        return nullptr;
    }
    auto node = std::const_pointer_cast<GraphImage>(Private::derived(input, Kind::Blur));
    node->radius_ = std::max(radius, 0.0f);
    const double spill = std::ceil(3.0 * node->radius_);
    node->extent_ = RectF{input->extent_.x - spill, input->extent_.y - spill,
                          input->extent_.width + 2 * spill, input->extent_.height + 2 * spill};
    return node;
}

GraphImageRef GraphImage::noiseReduced(GraphImageRef input, float level, float sharpness) {
    if (!input) {
        return nullptr;
    }
    auto node = std::const_pointer_cast<GraphImage>(Private::derived(input, Kind::NoiseReduction));
    node->amount_ = level;
    node->radius_ = sharpness;
    return node;
}

GraphImageRef GraphImage::sourceOver(GraphImageRef foreground, GraphImageRef background) {
    if (!foreground || !background) {
        return nullptr;
    }
    auto node = std::const_pointer_cast<GraphImage>(Private::derived(background, Kind::SourceOver));
    node->second_ = std::move(background);
    node->input_ = std::move(foreground);
    return node;
}

GraphImageRef pictureToGraphImage(const PictureRef& picture) {
    if (!picture || !picture->isValid()) {
        return nullptr;
    }
    const float sx = static_cast<float>(picture->size().width / picture->pixelWidth());
    const float sy = static_cast<float>(picture->size().height / picture->pixelHeight());
    return GraphImage::fromPicture(picture, sx, sy);
}

namespace {

// Per-pixel steps over one row held in `scratch`: `load` fills it in the first step's domain,
// `store` takes it encoded.
template <class Load, class Store>
void renderRow(int count, const std::vector<PixelOp>& ops, int row, std::vector<float>& scratch,
               Load load, Store store) {
    scratch.resize(static_cast<std::size_t>(count) * 4);
    const ColourDomain first = ops.empty() ? ColourDomain::Encoded : ops.front().input;
    load(scratch.data(), first);
    ColourDomain domain = first;
    for (const PixelOp& op : ops) {
        convertRow(scratch.data(), count, domain, op.input);
        op.apply(scratch.data(), count, row);
        domain = op.output;
    }
    convertRow(scratch.data(), count, domain, ColourDomain::Encoded);
    store(scratch.data());
}

} // namespace

void renderBytesRow(const std::uint8_t* src, std::uint8_t* dst, int count,
                    const std::vector<PixelOp>& ops, int row, std::vector<float>& scratch) {
    renderRow(
        count, ops, row, scratch,
        [&](float* px, ColourDomain domain) { loadBytes(src, px, count, domain); },
        [&](const float* px) { storeBytes(px, dst, count); });
}

void renderWordsRow(const std::uint16_t* src, std::uint16_t* dst, int count, int channels,
                    const std::vector<PixelOp>& ops, int row, std::vector<float>& scratch) {
    renderRow(
        count, ops, row, scratch,
        [&](float* px, ColourDomain domain) { loadWords(src, channels, px, count, domain); },
        [&](const float* px) { storeWords(px, dst, channels, count); });
}

cv::Mat GraphImage::renderGrid() const {
    return Private::evalBytes(*this);
}

cv::Mat GraphImage::render(const cv::Rect& rect) const {
    cv::Mat grid = renderGrid();
    if (rect == cv::Rect(0, 0, grid.cols, grid.rows)) {
        return grid;
    }
    // rect counts rows from the bottom; the grid's rows run from the top.
    cv::Mat out = BufferPool::shared().takeZeroed(rect.size(), grid.type());
    const cv::Rect wanted(rect.x, grid.rows - rect.y - rect.height, rect.width, rect.height);
    const cv::Rect inside = wanted & cv::Rect(0, 0, grid.cols, grid.rows);
    if (!inside.empty()) {
        grid(inside).copyTo(out(cv::Rect(inside.tl() - wanted.tl(), inside.size())));
    }
    return out;
}

} // namespace lumivo
