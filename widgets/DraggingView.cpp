#include "widgets/DraggingView.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace lumivo {

DraggingView::DraggingView(QWidget* parent) : ImageDropWidget(parent) {}

void DraggingView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    inMultiClick_ = false;
    emit mousePressed(event);
}

void DraggingView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    inMultiClick_ = true;
}

void DraggingView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (inMultiClick_) {
        inMultiClick_ = false;
        return;
    }
    emit mouseReleased(event);
}

void DraggingView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (event->buttons() != Qt::NoButton) {
        emit mouseDragged(event);
    }
}

void DraggingView::wheelEvent(QWheelEvent* event) {
    event->accept();
    emit wheelTurned(event);
}

} // namespace lumivo
