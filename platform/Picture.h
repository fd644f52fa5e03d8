// Picture: the one raster type of the program.
//
// A picture is an 8-bit RGBA raster (channels in the order red, green, blue,
// alpha; colour premultiplied by alpha, rows from the top) plus a logical size
// in points. A decoded file's logical size is its pixel size. Operations that
// hand out pictures share them through PictureRef, so "the same picture" can be
// returned without a copy, and the logical size can be changed in place.
#pragma once

#include <memory>

#include <opencv2/core/mat.hpp>

namespace lumivo {

// A size in points (doubles), as the geometry code measures.
struct SizeF {
    double width = 0.0;
    double height = 0.0;

    friend bool operator==(const SizeF&, const SizeF&) = default;
};

// A point in points; the origin is at the lower left unless a function says otherwise.
struct PointF {
    double x = 0.0;
    double y = 0.0;

    friend bool operator==(const PointF&, const PointF&) = default;
};

// A rectangle in points with its origin at the lower left.
struct RectF {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    SizeF size() const { return {width, height}; }
    friend bool operator==(const RectF&, const RectF&) = default;
};

class Picture {
public:
    // An empty (invalid) picture.
    Picture() = default;

    // Takes a CV_8UC4 premultiplied RGBA raster; the logical size is the pixel size.
    // Throws std::invalid_argument for any other matrix type.
    explicit Picture(cv::Mat rgba);

    // Takes a CV_8UC4 premultiplied RGBA raster with a logical size in points.
    Picture(cv::Mat rgba, SizeF logicalSize);

    // The raster. Callers must not write into a picture they do not own alone.
    const cv::Mat& pixels() const { return pixels_; }

    int pixelWidth() const { return pixels_.cols; }
    int pixelHeight() const { return pixels_.rows; }

    // Logical size in points.
    SizeF size() const { return size_; }
    void setSize(SizeF size) { size_ = size; }

    // A picture is valid when it has at least one pixel.
    bool isValid() const { return !pixels_.empty(); }

private:
    cv::Mat pixels_;
    SizeF size_;
};

using PictureRef = std::shared_ptr<Picture>;

// Makes a shared picture from a CV_8UC4 premultiplied RGBA raster.
PictureRef makePicture(cv::Mat rgba);
PictureRef makePicture(cv::Mat rgba, SizeF logicalSize);

} // namespace lumivo
