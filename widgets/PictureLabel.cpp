/*
 * Paints a stretched pixmap directly and leaves the other cases to QLabel, adding only a checker
 * behind a picture that has an alpha channel. The checker and the stretched picture both take
 * their place from pictureRect().
 */
#include "widgets/PictureLabel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace lumivo {

namespace {

// The usual sign of transparency: light and lighter grey squares.
const QBrush& checkerBrush() {
    // Built on the first call and then kept: a 16 by 16 tile, grey with two white squares on one
    // diagonal.
    static const QBrush brush = [] {
        constexpr int kSquare = 8;
        QPixmap tile(2 * kSquare, 2 * kSquare);
        tile.fill(QColor(204, 204, 204));
        QPainter painter(&tile);
        painter.fillRect(0, 0, kSquare, kSquare, QColor(255, 255, 255));
        painter.fillRect(kSquare, kSquare, kSquare, kSquare, QColor(255, 255, 255));
        return QBrush(tile);
    }();
    return brush;
}

} // namespace

PictureLabel::PictureLabel(QWidget* parent) : QLabel(parent) {}

QRect PictureLabel::pictureRect() const {
    const QPixmap picture = pixmap();
    if (picture.isNull()) {
        return {};
    }
    if (hasScaledContents()) {
        return contentsRect();
    }
    // Pixels become points here: a picture 800 pixels wide at a ratio of 2 takes 400.
    const QSize size = picture.deviceIndependentSize().toSize();
    return QStyle::alignedRect(layoutDirection(), alignment(), size, contentsRect());
}

void PictureLabel::paintEvent(QPaintEvent* event) {
    const QPixmap picture = pixmap();
    if (picture.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setClipRegion(event->region());
    const QRect target = pictureRect();
    if (picture.hasAlphaChannel()) {
        // Transparent parts of a photo show as such, not as the window behind.
        painter.fillRect(target, checkerBrush());
    }
    if (!hasScaledContents()) {
        // Only one painter may be active on a widget at a time, so this one ends before QLabel
        // opens its own.
        painter.end();
        QLabel::paintEvent(event);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, picture);
}

} // namespace lumivo
