#include "widgets/CustomButton.h"

#include "widgets/FocusRing.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace lumivo {

QColor CustomButton::onTitleColor() {
    return Qt::white;
}

QColor CustomButton::offTitleColor() {
    return {136, 137, 135};
}

CustomButton::CustomButton(QWidget* parent) : QPushButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void CustomButton::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The segment (background and frame) from the style, the title drawn here.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    painter.setPen(titleColor());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
    paintFocusRing(painter, *this, QRectF(rect()));
}

} // namespace lumivo
