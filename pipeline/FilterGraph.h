// The filter graph: images that are pictures or filters applied to other images. Building
// a graph does no pixel work; rendering evaluates the whole chain once over the source
// picture's grid, fusing consecutive per-pixel steps into one pass over the rows (on all
// cores) and running each neighbourhood filter as its own pass.
//
// Work model: the picture's 8-bit sRGB premultiplied bytes become straight float colour;
// filters run without clamping in between; the result is clamped, sRGB-encoded,
// premultiplied and rounded to bytes once. A graph in which no filter applies renders as a
// plain copy of the picture's bytes.
//
// A graph may instead start from straight 16-bit sRGB-encoded samples (red, green, blue and
// perhaps alpha, as a 16-bit photo is decoded): the same float work in between, and the
// result clamped and rounded to straight 16-bit samples of the same layout.
#pragma once

#include "imagefiles/PictureHelpers.h"
#include "pipeline/PixelOps.h"
#include "platform/Picture.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lumivo {

class GraphImage;
using GraphImageRef = std::shared_ptr<const GraphImage>;

class GraphImage : public FilterGraphImage {
public:
    enum class Kind { Source, Pointwise, Sharpen, Blur, NoiseReduction, SourceOver };

    // The picture's pixels, stretched by (sx, sy) so that one unit of the extent is one
    // pixel of the grid. None for a missing or invalid picture.
    static GraphImageRef fromPicture(PictureRef picture, float sx = 1.0f, float sy = 1.0f);
    // Straight 16-bit pixels (CV_16UC3 or CV_16UC4), one unit of the extent per pixel. None
    // for any other matrix.
    static GraphImageRef fromPixels(cv::Mat pixels);
    static GraphImageRef pointwise(GraphImageRef input, PixelOp op);
    // Luminance sharpening on encoded colour.
    static GraphImageRef sharpened(GraphImageRef input, float sharpness, float radius);
    // Gaussian blur of sigma `radius` on premultiplied linear colour; the extent grows by
    // 3 sigma on every side, of which a render produces the part over the source's grid.
    static GraphImageRef blurred(GraphImageRef input, float radius);
    static GraphImageRef noiseReduced(GraphImageRef input, float level, float sharpness);
    // `foreground` over `background` (Porter-Duff, premultiplied, linear light), on the
    // background's grid with both grids' lower left corners together.
    static GraphImageRef sourceOver(GraphImageRef foreground, GraphImageRef background);

    Kind kind() const { return kind_; }
    // Pixel size of the grid the image is evaluated on (the source picture's, stretched).
    cv::Size gridSize() const { return grid_; }

    RectF extent() const override { return extent_; }
    // In the layout of the graph's source (see renderGrid).
    cv::Mat render(const cv::Rect& rect) const override;
    // The whole grid in the layout of the graph's source: 8-bit premultiplied RGBA for a
    // picture, straight 16-bit samples of the same channels for 16-bit pixels (of the
    // background, for a compositing).
    cv::Mat renderGrid() const;

    struct Private; // evaluation helpers

private:
    GraphImage() = default;

    Kind kind_ = Kind::Source;
    PictureRef picture_;
    cv::Mat deep_; // the 16-bit pixels of a source that has no picture
    int storedType_ = CV_8UC4;
    cv::Size grid_;
    RectF extent_;
    GraphImageRef input_;
    GraphImageRef second_;
    PixelOp op_;
    float amount_ = 0.0f;
    float radius_ = 0.0f;
};

// The filter-graph image of a picture: its pixels stretched so that the extent equals the
// picture's logical size (each factor the 32-bit float nearest to size / pixels). None for
// a missing or invalid picture, or one without a positive size.
GraphImageRef pictureToGraphImage(const PictureRef& picture);

// Runs per-pixel steps over one row of premultiplied bytes (`count` pixels of grid row
// `row`) exactly as a render does; `dst` may be `src`.
void renderBytesRow(const std::uint8_t* src, std::uint8_t* dst, int count,
                    const std::vector<PixelOp>& ops, int row, std::vector<float>& scratch);
// The same on straight 16-bit samples, `channels` (3 or 4) a pixel.
void renderWordsRow(const std::uint16_t* src, std::uint16_t* dst, int count, int channels,
                    const std::vector<PixelOp>& ops, int row, std::vector<float>& scratch);

// The two layouts of stored pixels the per-pixel steps run on, for code written once for
// both: a picture's premultiplied bytes (four a pixel) and straight 16-bit samples (three or
// four a pixel). kMax is a full sample; renderRow is renderBytesRow or renderWordsRow.
template <class T> struct StoredSamples;

template <> struct StoredSamples<std::uint8_t> {
    static constexpr double kMax = 255.0;
    static void renderRow(const std::uint8_t* src, std::uint8_t* dst, int count, int /*channels*/,
                          const std::vector<PixelOp>& ops, int row, std::vector<float>& scratch) {
        renderBytesRow(src, dst, count, ops, row, scratch);
    }
};

template <> struct StoredSamples<std::uint16_t> {
    static constexpr double kMax = 65535.0;
    static void renderRow(const std::uint16_t* src, std::uint16_t* dst, int count, int channels,
                          const std::vector<PixelOp>& ops, int row, std::vector<float>& scratch) {
        renderWordsRow(src, dst, count, channels, ops, row, scratch);
    }
};

} // namespace lumivo
