#include "widgets/PictureLabel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

namespace lumivo {

PictureLabel::PictureLabel(QWidget* parent) : QLabel(parent) {}

void PictureLabel::paintEvent(QPaintEvent* event) {
    const QPixmap picture = pixmap();
    if (!hasScaledContents() || picture.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(contentsRect(), picture);
}

} // namespace lumivo
