// Widget frames with their origin at the lower left of the parent, as the
// preview geometry counts them.
#pragma once

#include "platform/Picture.h"

class QWidget;

namespace lumivo {

RectF frameOf(const QWidget* view);
void setFrame(QWidget* view, const RectF& frame);
SizeF sizeOf(const QWidget* view);

} // namespace lumivo
