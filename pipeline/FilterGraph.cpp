#include "pipeline/FilterGraph.h"

#include "pipeline/BufferPool.h"
#include "pipeline/SpatialFilters.h"
#include "pipeline/SrgbCurves.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace lumivo {

namespace {

double stripesFor(int rows) {
    return std::min(rows, std::max(1, cv::getNumThreads()) * 4);
}

// The input of one pass: the source picture's bytes, or floats of an earlier pass.
struct PassInput {
    cv::Mat bytes;  // CV_8UC4 premultiplied, or empty
    cv::Mat floats; // CV_32FC4 straight, or empty
    ColourDomain domain = ColourDomain::Encoded;
};

// Straight float colour of one row of premultiplied bytes, in `domain`.
void loadBytes(const std::uint8_t* src, float* dst, int count, ColourDomain domain) {
    const float* decodeByte = srgbDecodeByteTable();
    for (int x = 0; x < count; ++x, src += 4, dst += 4) {
        const std::uint8_t a = src[3];
        if (a == 255) {
            for (int c = 0; c < 3; ++c) {
                dst[c] = domain == ColourDomain::Linear ? decodeByte[src[c]] : src[c] / 255.0f;
            }
        } else if (a == 0) {
            dst[0] = dst[1] = dst[2] = 0.0f;
        } else {
            for (int c = 0; c < 3; ++c) {
                const float e = static_cast<float>(src[c]) / static_cast<float>(a);
                dst[c] = domain == ColourDomain::Linear ? srgbDecode(e) : e;
            }
        }
        dst[3] = a / 255.0f;
    }
}

inline float unit(float v) {
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// Premultiplied bytes of one row of straight encoded colour: clamped and rounded once.
void storeBytes(const float* src, std::uint8_t* dst, int count) {
    for (int x = 0; x < count; ++x, src += 4, dst += 4) {
        const float a = unit(src[3]);
        const float scale = a * 255.0f;
        for (int c = 0; c < 3; ++c) {
            dst[c] = static_cast<std::uint8_t>(unit(src[c]) * scale + 0.5f);
        }
        dst[3] = static_cast<std::uint8_t>(scale + 0.5f);
    }
}

// One pass over the rows: load, run the steps, store as bytes (when `bytesOut`) or as
// floats in `floatDomain` (into `floatsOut`, which may be the input's floats).
void runPass(const PassInput& in, const std::vector<PixelOp>& ops, cv::Mat* bytesOut,
             cv::Mat* floatsOut, ColourDomain floatDomain) {
    const cv::Size size = in.bytes.empty() ? in.floats.size() : in.bytes.size();
    const ColourDomain first = !ops.empty() ? ops.front().input
                               : bytesOut   ? ColourDomain::Encoded
                                            : floatDomain;
    cv::parallel_for_(
        cv::Range(0, size.height),
        [&](const cv::Range& r) {
            std::vector<float> scratch(static_cast<std::size_t>(size.width) * 4);
            // Float rows that are written back to the same buffer are worked on in place.
            const bool inPlace = in.bytes.empty() && floatsOut && floatsOut->data == in.floats.data;
            for (int y = r.start; y < r.end; ++y) {
                float* row = inPlace ? floatsOut->ptr<float>(y) : scratch.data();
                ColourDomain domain;
                if (!in.bytes.empty()) {
                    loadBytes(in.bytes.ptr<std::uint8_t>(y), row, size.width, first);
                    domain = first;
                } else {
                    if (!inPlace) {
                        std::copy_n(in.floats.ptr<float>(y), scratch.size(), row);
                    }
                    domain = in.domain;
                }
                for (const PixelOp& op : ops) {
                    convertRow(row, size.width, domain, op.input);
                    op.apply(row, size.width, y);
                    domain = op.output;
                }
                if (bytesOut) {
                    convertRow(row, size.width, domain, ColourDomain::Encoded);
                    storeBytes(row, bytesOut->ptr<std::uint8_t>(y), size.width);
                } else {
                    convertRow(row, size.width, domain, floatDomain);
                    if (!inPlace) {
                        std::copy_n(row, scratch.size(), floatsOut->ptr<float>(y));
                    }
                }
            }
        },
        stripesFor(size.height));
}

// True when some pixel is not fully opaque.
bool hasTransparency(const cv::Mat& rgba) {
    for (int y = 0; y < rgba.rows; ++y) {
        const float* px = rgba.ptr<float>(y);
        for (int x = 0; x < rgba.cols; ++x) {
            if (px[4 * x + 3] < 1.0f) {
                return true;
            }
        }
    }
    return false;
}

void premultiply(cv::Mat& rgba, bool undo) {
    cv::parallel_for_(
        cv::Range(0, rgba.rows),
        [&](const cv::Range& r) {
            for (int y = r.start; y < r.end; ++y) {
                float* px = rgba.ptr<float>(y);
                for (int x = 0; x < rgba.cols; ++x, px += 4) {
                    const float a = px[3];
                    const float f = undo ? (a > 0.0f ? 1.0f / a : 0.0f) : a;
                    px[0] *= f;
                    px[1] *= f;
                    px[2] *= f;
                }
            }
        },
        stripesFor(rgba.rows));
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
        const cv::Mat& px = source.picture_->pixels();
        if (px.size() == source.grid_) {
            return px;
        }
        cv::Mat stretched;
        const bool shrink = source.grid_.width <= px.cols && source.grid_.height <= px.rows;
        cv::resize(px, stretched, source.grid_, 0, 0, shrink ? cv::INTER_AREA : cv::INTER_LINEAR);
        return stretched;
    }

    // Floats of `node` over its grid, in `want` (converted when the pass can do it for free).
    static cv::Mat evalFloats(const GraphImage& node, ColourDomain want) {
        Chain chain = collect(node);
        PassInput in = produce(*chain.producer, chain.ops);
        if (chain.ops.empty() && !in.floats.empty() && in.domain == want) {
            return in.floats;
        }
        cv::Mat out =
            in.floats.empty() ? BufferPool::shared().take(in.bytes.size(), CV_32FC4) : in.floats;
        runPass(in, chain.ops, nullptr, &out, want);
        return out;
    }

    static cv::Mat evalBytes(const GraphImage& node) {
        Chain chain = collect(node);
        PassInput in = produce(*chain.producer, chain.ops);
        if (chain.ops.empty() && !in.bytes.empty()) {
            cv::Mat copy = BufferPool::shared().take(in.bytes.size(), CV_8UC4);
            in.bytes.copyTo(copy); // nothing applies: a copy
            return copy;
        }
        cv::Mat out = BufferPool::shared().take(node.grid_, CV_8UC4);
        runPass(in, chain.ops, &out, nullptr, ColourDomain::Encoded);
        chain.ops.clear(); // lets go of planes the steps held
        if (!in.floats.empty()) {
            in.floats.release(); // back to the pool
        }
        return out;
    }

    // The input of the pass that follows `producer`; a neighbourhood filter may put its
    // finishing per-pixel step in front of `ops`.
    static PassInput produce(const GraphImage& producer, std::vector<PixelOp>& ops) {
        PassInput in;
        switch (producer.kind_) {
        case Kind::Source:
            in.bytes = sourceBytes(producer);
            break;
        case Kind::Blur: {
            cv::Mat src = evalFloats(*producer.input_, ColourDomain::Linear);
            const bool transparent = hasTransparency(src);
            if (transparent) {
                premultiply(src, false);
            }
            cv::Mat out = BufferPool::shared().take(src.size(), CV_32FC4);
            gaussianBlurParallel(src, out, producer.radius_);
            src.release();
            if (transparent) {
                premultiply(out, true);
            }
            in.floats = std::move(out);
            in.domain = ColourDomain::Linear;
            break;
        }
        case Kind::Sharpen: {
            in.floats = evalFloats(*producer.input_, ColourDomain::Encoded);
            in.domain = ColourDomain::Encoded;
            auto detail = BufferPool::shared().takeShared(in.floats.size(), CV_32F);
            lumaPlane(in.floats, *detail);
            sharpenDetail(*detail, producer.amount_, producer.radius_);
            ops.insert(ops.begin(), addPlaneOp(std::move(detail)));
            break;
        }
        case Kind::NoiseReduction: {
            in.floats = evalFloats(*producer.input_, ColourDomain::Encoded);
            in.domain = ColourDomain::Encoded;
            PooledMat luma(in.floats.size(), CV_32F);
            lumaPlane(in.floats, *luma);
            auto delta = BufferPool::shared().takeShared(in.floats.size(), CV_32F);
            noiseReductionDelta(*luma, producer.amount_, producer.radius_, *delta);
            ops.insert(ops.begin(), addPlaneOp(std::move(delta)));
            break;
        }
        case Kind::SourceOver:
            in.floats = sourceOver(*producer.input_, *producer.second_);
            in.domain = ColourDomain::Linear;
            break;
        case Kind::Pointwise:
            break; // collect() never stops at a per-pixel step
        }
        return in;
    }

    // Adds a plane's value to the encoded red, green and blue of each pixel.
    static PixelOp addPlaneOp(std::shared_ptr<cv::Mat> plane) {
        return {ColourDomain::Encoded, ColourDomain::Encoded,
                [plane](float* px, int count, int row) {
                    const float* d = plane->ptr<float>(row);
                    for (int x = 0; x < count; ++x, px += 4) {
                        px[0] += d[x];
                        px[1] += d[x];
                        px[2] += d[x];
                    }
                }};
    }

    static cv::Mat sourceOver(const GraphImage& foreground, const GraphImage& background) {
        cv::Mat bg = evalFloats(background, ColourDomain::Linear);
        cv::Mat fg = evalFloats(foreground, ColourDomain::Linear);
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
                    float* b = bg.ptr<float>(y);
                    const float* f = fg.ptr<float>(fy);
                    const int w = std::min(bg.cols, fg.cols);
                    for (int x = 0; x < w; ++x, b += 4, f += 4) {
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
            },
            stripesFor(bg.rows));
        fg.release();
        return bg;
    }

    static GraphImageRef derived(const GraphImageRef& input, Kind kind) {
        std::shared_ptr<GraphImage> node(new GraphImage());
        node->kind_ = kind;
        node->input_ = input;
        node->grid_ = input->grid_;
        node->extent_ = input->extent_;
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

GraphImageRef getCIImageFromNSImage(const PictureRef& picture) {
    if (!picture || !picture->isValid()) {
        return nullptr;
    }
    const float sx = static_cast<float>(picture->size().width / picture->pixelWidth());
    const float sy = static_cast<float>(picture->size().height / picture->pixelHeight());
    return GraphImage::fromPicture(picture, sx, sy);
}

void renderBytesRow(const std::uint8_t* src, std::uint8_t* dst, int count,
                    const std::vector<PixelOp>& ops, int row, std::vector<float>& scratch) {
    scratch.resize(static_cast<std::size_t>(count) * 4);
    const ColourDomain first = ops.empty() ? ColourDomain::Encoded : ops.front().input;
    loadBytes(src, scratch.data(), count, first);
    ColourDomain domain = first;
    for (const PixelOp& op : ops) {
        convertRow(scratch.data(), count, domain, op.input);
        op.apply(scratch.data(), count, row);
        domain = op.output;
    }
    convertRow(scratch.data(), count, domain, ColourDomain::Encoded);
    storeBytes(scratch.data(), dst, count);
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
    cv::Mat out = BufferPool::shared().takeZeroed(rect.size(), CV_8UC4);
    const cv::Rect wanted(rect.x, grid.rows - rect.y - rect.height, rect.width, rect.height);
    const cv::Rect inside = wanted & cv::Rect(0, 0, grid.cols, grid.rows);
    if (!inside.empty()) {
        grid(inside).copyTo(out(cv::Rect(inside.tl() - wanted.tl(), inside.size())));
    }
    return out;
}

} // namespace lumivo
