/*
 * Turns Qt's drag events into one highlight flag and one signal. The paths are tested when a drag
 * enters and again at the drop, which picks the path to report; refusing, leaving and dropping all
 * clear the highlight.
 */
#include "widgets/ImageDropWidget.h"

#include "platform/qt/ImageType.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QPainter>

namespace lumivo {

ImageDropWidget::ImageDropWidget(QWidget* parent)
    : QWidget(parent), isImage_([](const QString& path) { return isImageFile(path); }) {
    setAcceptDrops(true);
}

void ImageDropWidget::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    update();
}

void ImageDropWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (!acceptsDraggedPaths(filePathsOfDrag(event->mimeData()), isImage_)) {
        setHighlighted(false);
        event->ignore();
        return;
    }
    if (highlightsOnEntering()) {
        setHighlighted(true);
    }
    event->acceptProposedAction();
}

void ImageDropWidget::dragMoveEvent(QDragMoveEvent* event) {
    // The paths need no second test here, since Qt sends moves only to a widget that accepted the
    // entering drag.
    event->acceptProposedAction();
}

void ImageDropWidget::dragLeaveEvent(QDragLeaveEvent* event) {
    setHighlighted(false);
    event->accept();
}

void ImageDropWidget::dropEvent(QDropEvent* event) {
    const std::optional<QString> path =
        imagePathToOpen(filePathsOfDrag(event->mimeData()), isImage_);
    // A drop brings no leave event, so the highlight is cleared here, before the signal lets slots
    // run.
    setHighlighted(false);
    event->acceptProposedAction();
    if (path) {
        emit photoDropped(*path);
    }
}

void ImageDropWidget::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!highlighted_) {
        return;
    }
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Highlight));
    pen.setWidthF(6.0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect())); // half the line lies outside and is clipped
}

} // namespace lumivo
