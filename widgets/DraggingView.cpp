#include "widgets/DraggingView.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace lumivo {

DraggingView::DraggingView(QWidget* parent) : ImageDropWidget(parent) {}

void DraggingView::deliverPath(const QString& path) {
    if (delegate_ != nullptr) {
        delegate_->photoDraggedWithPath(path);
    }
}

void DraggingView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    inMultiClick_ = false;
    if (delegate_ != nullptr) {
        delegate_->mouseDown(event);
    }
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
    if (delegate_ != nullptr) {
        delegate_->mouseUp(event);
    }
}

void DraggingView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (delegate_ != nullptr && event->buttons() != Qt::NoButton) {
        delegate_->mouseDragged(event);
    }
}

void DraggingView::wheelEvent(QWheelEvent* event) {
    event->accept();
    if (delegate_ != nullptr) {
        delegate_->scrollWheel(event, this);
    }
}

} // namespace lumivo
