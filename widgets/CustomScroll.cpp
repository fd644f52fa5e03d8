#include "widgets/CustomScroll.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSlider>

namespace lumivo {

CustomScroll::CustomScroll(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

void CustomScroll::setTag(int tag) {
    tag_ = tag;
    update();
}

QColor CustomScroll::trackColor(int tag) {
    if (tag == kClearTrackTag) {
        return Qt::transparent;
    }
    return QColor::fromRgbF(9 / 255.0F, 9 / 255.0F, 9 / 255.0F, 0.7F);
}

QColor CustomScroll::knobColor() {
    return {255, 255, 255, 90};
}

QRect CustomScroll::knobRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

void CustomScroll::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), trackColor(tag_));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (maximum() <= minimum()) {
        return; // nothing to scroll: no knob
    }
    const QRectF knob = QRectF(knobRect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const qreal radius = std::min(knob.width(), knob.height()) / 2.0;
    QPainterPath shape;
    shape.addRoundedRect(knob, radius, radius);
    painter.fillPath(shape,
                     underMouse() || isSliderDown() ? knobColor().lighter(160) : knobColor());
}

} // namespace lumivo
