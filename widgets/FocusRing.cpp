#include "widgets/FocusRing.h"

#include <QPainter>
#include <QPen>
#include <QWidget>

namespace lumivo {

QColor focusRingColor() {
    return {130, 164, 205};
}

void paintFocusRing(QPainter& painter, const QWidget& widget, const QRectF& area, qreal radius) {
    if (!widget.hasFocus()) {
        return;
    }
    constexpr qreal kWidth = 2.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(focusRingColor(), kWidth));
    painter.setOpacity(1.0);
    const qreal inset = kWidth / 2;
    painter.drawRoundedRect(area.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.restore();
}

} // namespace lumivo
