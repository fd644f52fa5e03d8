#include "widgets/HighlightButton.h"

#include "widgets/FocusRing.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace lumivo {

QColor HighlightButton::blueNormal() {
    return QColor::fromRgbF(55 / 255.0F, 68 / 255.0F, 170 / 255.0F, 0.8F);
}

QColor HighlightButton::blueHover() {
    return QColor::fromRgbF(75 / 255.0F, 78 / 255.0F, 190 / 255.0F, 0.8F);
}

HighlightButton::HighlightButton(QWidget* parent) : QPushButton(parent), flash_(new QTimer(this)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    flash_->setSingleShot(true);
    flash_->setInterval(kFlashMilliseconds);
    connect(flash_, &QTimer::timeout, this, &HighlightButton::setButtonDefault);
    connect(this, &QAbstractButton::clicked, this, &HighlightButton::flashOnClick);
}

void HighlightButton::setTag(int tag) {
    tag_ = tag;
    highlighted_ = false;
    update();
}

void HighlightButton::setImgNormalState(const QIcon& icon) {
    imgNormalState_ = icon;
    update();
}

void HighlightButton::setImgSelectedState(const QIcon& icon) {
    imgSelectedState_ = icon;
    update();
}

QColor HighlightButton::currentBackground() const {
    if (tag_ != kBlueTag) {
        return {};
    }
    return highlighted_ ? blueHover() : blueNormal();
}

void HighlightButton::setButtonDefault() {
    if (!hasOwnLook()) {
        return;
    }
    highlighted_ = false;
    update();
}

void HighlightButton::setButtonHighlighted() {
    if (!hasOwnLook()) {
        return;
    }
    highlighted_ = true;
    update();
}

void HighlightButton::setEnabled(bool enabled) {
    isEnabled_ = enabled;
    QPushButton::setEnabled(enabled);
}

void HighlightButton::flashOnClick() {
    if (!hasOwnLook()) {
        return;
    }
    setButtonHighlighted();
    flash_->start();
}

void HighlightButton::enterEvent(QEnterEvent* event) {
    setButtonHighlighted();
    QPushButton::enterEvent(event);
}

void HighlightButton::leaveEvent(QEvent* event) {
    flash_->stop();
    setButtonDefault();
    QPushButton::leaveEvent(event);
}

void HighlightButton::paintEvent(QPaintEvent* event) {
    if (!hasOwnLook()) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (tag_ == kBlueTag) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(shape, currentBackground());
    } else {
        // Without images of its own the button's icon is the normal image.
        const QIcon normal = imgNormalState_.isNull() ? icon() : imgNormalState_;
        const QIcon image =
            highlighted_ && !imgSelectedState_.isNull() ? imgSelectedState_ : normal;
        image.paint(&painter, rect(), Qt::AlignCenter,
                    isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
    painter.setPen(isEnabled() ? QColor(Qt::white) : QColor(255, 255, 255, 110));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
    paintFocusRing(painter, *this, QRectF(rect()));
}

} // namespace lumivo
