#include "widgets/FileDraggingView.h"

namespace lumivo {

FileDraggingView::FileDraggingView(QWidget* parent) : ImageDropWidget(parent) {}

void FileDraggingView::deliverPath(const QString& path) {
    if (delegate_ != nullptr) {
        delegate_->photoDraggedWithPath(path);
    }
}

} // namespace lumivo
