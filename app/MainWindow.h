// MainWindow: the application's main window, a frameless window with the editor's
// tall title bar. Whoever owns it decides whether a close request is honoured.
#pragma once

#include "widgets/TitleBarWindow.h"

#include <functional>

namespace lumivo {

class MainWindow : public TitleBarWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Asked on every close request; returning false keeps the window open.
    void setCloseRequestHandler(std::function<bool()> handler) {
        closeHandler_ = std::move(handler);
    }

signals:
    // The window is closing (the request was granted).
    void windowWillClose();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<bool()> closeHandler_;
};

} // namespace lumivo
