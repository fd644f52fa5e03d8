/*
 * Forwards each picture operation, arguments unchanged, to the free function of the same name in
 * the namespace. The shared object has no data members, so calls through it leave nothing behind
 * for later calls.
 */
#include "pipeline/Utils.h"

#include "pipeline/CustomEnhance.h"

namespace lumivo {

Utils& Utils::sharedUtils() {
    static Utils shared; // initialised once, thread-safe
    return shared;
}

// The lumivo:: qualifier is essential here and in the forwarders below: inside the class the bare
// name finds the member first, so the call would resolve to this method again and recurse without
// end.
PictureRef Utils::customEnhanceImageWithPresetObject(const PictureRef& source,
                                                     const SettingObject& record) const {
    return lumivo::customEnhanceImageWithPresetObject(source, record);
}

GraphImageRef Utils::getCIImageFromNSImage(const PictureRef& picture) const {
    return lumivo::getCIImageFromNSImage(picture);
}

PictureRef Utils::scaleImage(const PictureRef& picture, SizeF newSize) const {
    return lumivo::scaleImage(picture, newSize);
}

PictureRef Utils::cropImage(const PictureRef& picture, const RectF& rect) const {
    return lumivo::cropImage(picture, rect);
}

PictureRef Utils::getTransparentImageFromImage(const PictureRef& picture, float factor) const {
    return lumivo::getTransparentImageFromImage(picture, factor);
}

PictureRef Utils::getCgiImageRef(const PictureRef& picture) const {
    return lumivo::getCgiImageRef(picture);
}

std::vector<std::uint8_t> Utils::NSImageToCharByteArray(const PictureRef& picture) const {
    return lumivo::NSImageToCharByteArray(picture);
}

PictureRef Utils::getDrawedImage(const FilterGraphImageRef& filterImage, SizeF size, PointF point,
                                 const RectF& rect) const {
    return lumivo::getDrawedImage(filterImage, size, point, rect);
}

} // namespace lumivo
