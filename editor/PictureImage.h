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

// A new picture that shares the pixels of `picture` (no copy) with a logical
// size of its own. The picture helpers set the logical size of the picture
// they are given, as the platform's pictures do; the editor hands them such a
// view, so that the pictures it keeps (the photo, a result) never change
// size under another user, on another thread.
PictureRef pictureView(const PictureRef& picture);

} // namespace lumivo
