#include "widgets/FileDraggingView.h"

namespace lumivo {

FileDraggingView::FileDraggingView(QWidget* parent) : ImageDropWidget(parent) {}

} // namespace lumivo
