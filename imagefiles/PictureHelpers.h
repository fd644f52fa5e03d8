// Picture helpers: scaling, cutting out, fading, raw bytes, rendering a filter-graph
// image, and turning an upright bitmap into the layout an EXIF orientation stores.
//
// Pictures are shared through PictureRef; "the same picture" means the same object.
// A bitmap is a picture whose logical size is its pixel size. Geometry is in points
// with the origin at the lower left, converted to rows only where pixels are touched.
#pragma once

#include "platform/Picture.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lumivo {

// An image of the filter graph: evaluated on demand over a rectangle of its extent.
// One unit of its coordinate space is one pixel of the rasters it renders.
class FilterGraphImage {
public:
    virtual ~FilterGraphImage() = default;

    // The rectangle the image covers, origin at the lower left.
    virtual RectF extent() const = 0;

    // Evaluates the image over `rect` (whole units, origin at the lower left) into an 8-bit
    // premultiplied RGBA raster of rect's size, rows from the top. Parts of rect outside the
    // extent are transparent. The raster belongs to the caller.
    virtual cv::Mat render(const cv::Rect& rect) const = 0;
};

using FilterGraphImageRef = std::shared_ptr<const FilterGraphImage>;

// A picture of `newSize`: the same object when the size already matches; otherwise the
// source resampled (area averaging when shrinking, bicubic when enlarging) and, as the
// drawing relies on it, the source's logical size is set to newSize. None for a missing
// or invalid picture, or a size that holds no whole pixel.
PictureRef scaleImage(const PictureRef& picture, SizeF newSize);

// A picture of rect's size holding the part `rect` (points, origin at the lower left) of
// the source; parts outside the source are transparent. The same picture when it is
// missing, invalid or has no area.
PictureRef cropImage(const PictureRef& picture, const RectF& rect);

// A picture of the same size with the source drawn over transparency at opacity `factor`
// (clamped to [0, 1]). The same picture when its size has no area.
PictureRef getTransparentImageFromImage(const PictureRef& picture, float factor);

// The picture's pixels as a bitmap (logical size = pixel size); none for a missing or
// invalid picture. Shares the pixels: pictures are not written once handed out.
PictureRef pictureToBitmap(const PictureRef& picture);

// The picture's pixels as bytes red, green, blue, alpha (premultiplied), rows from the top,
// 4 x width bytes a row without padding. Empty for a missing or invalid picture.
std::vector<std::uint8_t> pictureToBytes(const PictureRef& picture);

// Renders the part `rect` of `filterImage` into a new picture of `size`, placed at `point`
// (all with the origin at the lower left). None when the image is missing, its extent or
// rect is empty, or size holds no whole pixel.
PictureRef getDrawedImage(const FilterGraphImageRef& filterImage, SizeF size, PointF point,
                          const RectF& rect);

// Turns an upright bitmap into the pixel layout that a file with EXIF orientation
// `orientation` stores. Values 2 to 8 give a new bitmap; 1 and every other value give the
// same object. None for a missing bitmap.
PictureRef RotateWithEXIF(const PictureRef& bitmap, std::int32_t orientation);

// The same on a raster of any type: a new one for 2 to 8, `src` itself otherwise.
cv::Mat rotateWithExif(const cv::Mat& src, std::int32_t orientation);

} // namespace lumivo
