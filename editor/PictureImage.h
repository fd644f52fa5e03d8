// Conversions between the program's Picture and Qt's QImage, for showing
// pictures in labels and for renderings of the preview.
#pragma once

#include "platform/Picture.h"

#include <QImage>

namespace lumivo {

// A deep copy of the picture as a premultiplied ARGB32 image (the format the screen draws).
QImage toQImage(const Picture& picture);

// A picture of the image (any format); null for a null image.
PictureRef fromQImage(const QImage& image);

} // namespace lumivo
