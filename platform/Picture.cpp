/*
 * Builds pictures around an OpenCV raster, checking its type before it is stored; an empty matrix
 * of any type passes and gives an invalid picture.
 */
#include "platform/Picture.h"

#include <stdexcept>

namespace lumivo {

namespace {

cv::Mat checkedRaster(cv::Mat rgba) {
    if (!rgba.empty() && rgba.type() != CV_8UC4) {
        throw std::invalid_argument("Picture needs an 8-bit RGBA raster");
    }
    return rgba;
}

} // namespace

// size_ reads pixels_, not the moved-from argument, so pixels_ must stay declared before size_.
Picture::Picture(cv::Mat rgba)
    : pixels_(checkedRaster(std::move(rgba))),
      size_{static_cast<double>(pixels_.cols), static_cast<double>(pixels_.rows)} {}

Picture::Picture(cv::Mat rgba, SizeF logicalSize)
    : pixels_(checkedRaster(std::move(rgba))), size_(logicalSize) {}

PictureRef makePicture(cv::Mat rgba) { return std::make_shared<Picture>(std::move(rgba)); }

PictureRef makePicture(cv::Mat rgba, SizeF logicalSize) {
    return std::make_shared<Picture>(std::move(rgba), logicalSize);
}

} // namespace lumivo
