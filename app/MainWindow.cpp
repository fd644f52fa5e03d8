#include "app/MainWindow.h"

#include <QCloseEvent>

namespace lumivo {

MainWindow::MainWindow(QWidget* parent) : TitleBarWindow(parent) {}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closeHandler_ && !closeHandler_()) {
        event->ignore();
        return;
    }
    event->accept();
    emit windowWillClose();
}

} // namespace lumivo
