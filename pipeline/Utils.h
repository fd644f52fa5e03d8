// Utils: the one process-wide object that carries the stateless picture operations (the
// adjustment chain and the picture helpers). Obtain it with Utils::sharedUtils(); it is
// created on first use, safely when several threads ask at once, and lives as long as the
// process. Every operation may run on any thread.
#pragma once

#include "imagefiles/PictureHelpers.h"
#include "model/SettingObject.h"
#include "pipeline/FilterGraph.h"
#include "platform/Picture.h"

#include <cstdint>
#include <vector>

namespace lumivo {

class Utils {
public:
    static Utils& sharedUtils();

    Utils(const Utils&) = delete;
    Utils& operator=(const Utils&) = delete;

    // --- the adjustment chain ---
    PictureRef customEnhanceImageWithPresetObject(const PictureRef& source,
                                                  const SettingObject& record) const;
    GraphImageRef getCIImageFromNSImage(const PictureRef& picture) const;

    // --- picture helpers ---
    PictureRef scaleImage(const PictureRef& picture, SizeF newSize) const;
    PictureRef cropImage(const PictureRef& picture, const RectF& rect) const;
    PictureRef getTransparentImageFromImage(const PictureRef& picture, float factor) const;
    PictureRef getCgiImageRef(const PictureRef& picture) const;
    std::vector<std::uint8_t> NSImageToCharByteArray(const PictureRef& picture) const;
    PictureRef getDrawedImage(const FilterGraphImageRef& filterImage, SizeF size, PointF point,
                              const RectF& rect) const;

    // --- temporary files ---
    // (the temporary PNG writer and file deletion forward from here)

private:
    Utils() = default;
};

} // namespace lumivo
