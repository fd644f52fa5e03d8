#include "imagefiles/PictureHelpers.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace lumivo {

namespace {

// Largest side, in pixels, of a picture these helpers create; anything larger is refused
// rather than allocated.
constexpr double kMaxSide = 65535.0;

// Whole pixels for a length in points; 0 when it holds none (or is not a number).
int wholePixels(double length) {
    if (!std::isfinite(length) || length < 0.5 || length > kMaxSide) {
        return 0;
    }
    return static_cast<int>(std::lround(length));
}

// Cubic resampling can overshoot; keep premultiplied colour within its alpha.
void clampColourToAlpha(cv::Mat& rgba) {
    rgba.forEach<cv::Vec4b>([](cv::Vec4b& px, const int*) {
        for (int c = 0; c < 3; ++c) {
            px[c] = std::min(px[c], px[3]);
        }
    });
}

// Copies the part of `src` that overlaps the rectangle `at` (rows from the top, may reach
// outside `dst`) into `dst`.
void copyClipped(const cv::Mat& src, cv::Mat& dst, cv::Point at) {
    const cv::Rect target = cv::Rect(at, src.size()) & cv::Rect(0, 0, dst.cols, dst.rows);
    if (target.empty()) {
        return;
    }
    const cv::Rect from(target.x - at.x, target.y - at.y, target.width, target.height);
    src(from).copyTo(dst(target));
}

bool isWhole(double v) {
    return std::abs(v - std::round(v)) < 1e-9;
}

} // namespace

PictureRef scaleImage(const PictureRef& picture, SizeF newSize) {
    if (!picture || !picture->isValid()) {
        return nullptr;
    }
    if (picture->size() == newSize) {
        return picture;
    }
    const int w = wholePixels(newSize.width);
    const int h = wholePixels(newSize.height);
    if (w == 0 || h == 0) {
        return nullptr;
    }
    picture->setSize(newSize);
    const cv::Mat& src = picture->pixels();
    cv::Mat dst;
    if (w == src.cols && h == src.rows) {
        dst = src.clone();
    } else if (w <= src.cols && h <= src.rows) {
        cv::resize(src, dst, cv::Size(w, h), 0, 0, cv::INTER_AREA);
    } else {
        cv::resize(src, dst, cv::Size(w, h), 0, 0, cv::INTER_CUBIC);
        clampColourToAlpha(dst);
    }
    return makePicture(std::move(dst), newSize);
}

PictureRef cropImage(const PictureRef& picture, const RectF& rect) {
    if (!picture || !picture->isValid()) {
        return picture;
    }
    const SizeF size = picture->size();
    if (size.width <= 0.0 || size.height <= 0.0) {
        return picture;
    }
    const int w = wholePixels(rect.width);
    const int h = wholePixels(rect.height);
    if (w == 0 || h == 0 || !std::isfinite(rect.x) || !std::isfinite(rect.y)) {
        // Nothing to draw: an empty picture of the rectangle's size.
        return makePicture(cv::Mat(), SizeF{std::max(0.0, rect.width), std::max(0.0, rect.height)});
    }

    const cv::Mat& src = picture->pixels();
    // The rectangle in source pixels, rows from the top.
    const double sx = src.cols / size.width;
    const double sy = src.rows / size.height;
    const double left = rect.x * sx;
    const double top = (size.height - rect.y - rect.height) * sy;
    const double spanX = rect.width * sx;
    const double spanY = rect.height * sy;

    cv::Mat dst(h, w, CV_8UC4, cv::Scalar::all(0));
    if (isWhole(left) && isWhole(top) && std::abs(spanX - w) < 1e-9 && std::abs(spanY - h) < 1e-9) {
        const cv::Point origin(static_cast<int>(std::lround(left)),
                               static_cast<int>(std::lround(top)));
        const cv::Rect inside =
            cv::Rect(origin, cv::Size(w, h)) & cv::Rect(0, 0, src.cols, src.rows);
        if (!inside.empty()) {
            src(inside).copyTo(dst(cv::Rect(inside.tl() - origin, inside.size())));
        }
        return makePicture(std::move(dst), rect.size());
    }

    const cv::Rect2d wanted(left, top, spanX, spanY);
    const bool within =
        left >= 0 && top >= 0 && left + spanX <= src.cols && top + spanY <= src.rows;
    if (within && spanX >= w && spanY >= h) {
        // Shrinking from inside the source: area averaging over the covered pixels.
        cv::Rect roi(static_cast<int>(std::lround(wanted.x)),
                     static_cast<int>(std::lround(wanted.y)),
                     static_cast<int>(std::lround(wanted.width)),
                     static_cast<int>(std::lround(wanted.height)));
        roi &= cv::Rect(0, 0, src.cols, src.rows);
        if (!roi.empty()) {
            cv::resize(src(roi), dst, dst.size(), 0, 0, cv::INTER_AREA);
        }
    } else {
        // Destination pixel centre (x + 0.5, y + 0.5) samples the source at the matching spot.
        const double fx = spanX / w;
        const double fy = spanY / h;
        const cv::Matx23d toSource(fx, 0, left + 0.5 * fx - 0.5, 0, fy, top + 0.5 * fy - 0.5);
        cv::warpAffine(src, dst, toSource, dst.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                       cv::BORDER_CONSTANT, cv::Scalar::all(0));
    }
    return makePicture(std::move(dst), rect.size());
}

PictureRef getTransparentImageFromImage(const PictureRef& picture, float factor) {
    if (!picture) {
        return picture;
    }
    const SizeF size = picture->size();
    if (size.width <= 0.0 || size.height <= 0.0 || !picture->isValid()) {
        return picture;
    }
    const float f = std::isnan(factor) ? 0.0f : std::clamp(factor, 0.0f, 1.0f);
    const cv::Mat& src = picture->pixels();
    cv::Mat dst;
    if (f == 1.0f) {
        dst = src.clone();
    } else if (f == 0.0f) {
        dst = cv::Mat(src.size(), CV_8UC4, cv::Scalar::all(0));
    } else {
        // Premultiplied: drawing at opacity f over transparency scales every sample by f.
        src.convertTo(dst, CV_8UC4, f);
    }
    return makePicture(std::move(dst), size);
}

PictureRef pictureToBitmap(const PictureRef& picture) {
    if (!picture || !picture->isValid()) {
        return nullptr;
    }
    return makePicture(picture->pixels());
}

std::vector<std::uint8_t> pictureToBytes(const PictureRef& picture) {
    const PictureRef bitmap = pictureToBitmap(picture);
    if (!bitmap) {
        return {};
    }
    const cv::Mat& px = bitmap->pixels();
    const std::size_t rowBytes = static_cast<std::size_t>(px.cols) * 4;
    std::vector<std::uint8_t> bytes(rowBytes * static_cast<std::size_t>(px.rows));
    for (int y = 0; y < px.rows; ++y) {
        std::copy_n(px.ptr<std::uint8_t>(y), rowBytes, bytes.data() + rowBytes * y);
    }
    return bytes;
}

PictureRef getDrawedImage(const FilterGraphImageRef& filterImage, SizeF size, PointF point,
                          const RectF& rect) {
    if (!filterImage) {
        return nullptr;
    }
    const RectF extent = filterImage->extent();
    if (!(extent.width > 0.0) || !(extent.height > 0.0)) {
        return nullptr;
    }
    const int w = wholePixels(size.width);
    const int h = wholePixels(size.height);
    const int partW = wholePixels(rect.width);
    const int partH = wholePixels(rect.height);
    if (w == 0 || h == 0 || partW == 0 || partH == 0 || !std::isfinite(rect.x) ||
        !std::isfinite(rect.y) || !std::isfinite(point.x) || !std::isfinite(point.y)) {
        return nullptr;
    }
    const cv::Rect part(static_cast<int>(std::lround(rect.x)),
                        static_cast<int>(std::lround(rect.y)), partW, partH);
    cv::Mat rendered = filterImage->render(part);
    if (rendered.type() != CV_8UC4 || rendered.cols != partW || rendered.rows != partH) {
        return nullptr;
    }
    // Where the part lands in the new picture, rows from the top.
    const cv::Point at(static_cast<int>(std::lround(point.x)),
                       h - static_cast<int>(std::lround(point.y)) - partH);
    if (at == cv::Point(0, 0) && rendered.cols == w && rendered.rows == h) {
        return makePicture(std::move(rendered), size);
    }
    cv::Mat canvas(h, w, CV_8UC4, cv::Scalar::all(0));
    copyClipped(rendered, canvas, at);
    return makePicture(std::move(canvas), size);
}

cv::Mat rotateWithExif(const cv::Mat& src, std::int32_t orientation) {
    if (orientation < 2 || orientation > 8) {
        return src;
    }
    cv::Mat dst;
    switch (orientation) {
    case 2: // mirrored left to right
        cv::flip(src, dst, 1);
        break;
    case 3: // turned 180 degrees
        cv::rotate(src, dst, cv::ROTATE_180);
        break;
    case 4: // mirrored top to bottom
        cv::flip(src, dst, 0);
        break;
    case 5: // transposed: (x, y) goes to (y, x)
        cv::transpose(src, dst);
        break;
    case 6: // turned 90 degrees counter-clockwise
        cv::rotate(src, dst, cv::ROTATE_90_COUNTERCLOCKWISE);
        break;
    case 7: // transposed across the other diagonal
        cv::transpose(src, dst);
        cv::flip(dst, dst, -1);
        break;
    default: // 8: turned 90 degrees clockwise
        cv::rotate(src, dst, cv::ROTATE_90_CLOCKWISE);
        break;
    }
    return dst;
}

PictureRef RotateWithEXIF(const PictureRef& bitmap, std::int32_t orientation) {
    if (!bitmap) {
        return nullptr;
    }
    if (orientation < 2 || orientation > 8 || !bitmap->isValid()) {
        return bitmap;
    }
    return makePicture(rotateWithExif(bitmap->pixels(), orientation));
}

} // namespace lumivo
