// MainWinController: owns the main window, creates the editor once and places its
// view in the window, and turns the window's size changes into the notifications
// "notificationWindowResized" and "notificationWindowEndResizing".
//
// A close request that does not come from the editor itself (the window manager's
// close, the Quit command) is handed to the editor's close button, so that the
// editor can ask about unsaved changes first; during an enhancement run it is
// refused, as the editor's own close button is then inert.
#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

class QMenuBar;
class QWidget;

namespace Ui {
class MainWindow;
}

namespace lumivo {

class MainScreenViewController;
class MainWindow;

class MainWinController : public QObject {
    Q_OBJECT
public:
    // Loads the "MainWindow" interface and places the editor (changeViewController(0)).
    explicit MainWinController(QObject* parent = nullptr);
    ~MainWinController() override;

    // Places the controller with this index; 0, the editor, is the only one.
    void changeViewController(int index);
    // The controller whose view is shown.
    QWidget* viewController() const { return myCurrentViewController_; }

    MainWindow* windowMain() const { return windowMain_.get(); }
    QWidget* mainScreenView() const;
    MainScreenViewController* mainScreenViewController() const { return mainScreenViewController_; }
    Ui::MainWindow* ui() const { return ui_.get(); }
    // The menu bar that shows the main menu (in the editor's title bar when it has room).
    QMenuBar* visibleMenuBar() const { return visibleMenuBar_; }

    void showWindow();
    // Asks the editor to close the window, as the window manager's close button does.
    void requestClose();

signals:
    void viewControllerChanged();
    // The main window is closing.
    void windowWillClose();

private:
    void sizeWindowFromScreen();
    void putMenuIntoTitleBar();
    bool allowClose();

    std::unique_ptr<Ui::MainWindow> ui_;
    std::unique_ptr<MainWindow> windowMain_;
    QPointer<QWidget> myCurrentViewController_;
    MainScreenViewController* mainScreenViewController_ = nullptr; // owned by its view's parent
    QMenuBar* visibleMenuBar_ = nullptr;
    bool closeApproved_ = false;
    bool askingEditor_ = false;
};

} // namespace lumivo
