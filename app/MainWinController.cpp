#include "app/MainWinController.h"

#include "app/MainWindow.h"
#include "app/WindowFrame.h"
#include "editor/DocumentsController.h"
#include "editor/MainScreenViewController.h"
#include "platform/qt/NotificationCenter.h"
#include "platform/qt/NotificationNames.h"
#include "ui_MainScreenViewController.h"
#include "ui_MainWindow.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>

namespace lumivo {

namespace {
void post(const char* name, const QVariantMap& userInfo = {}) {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), nullptr, userInfo);
}
} // namespace

MainWinController::MainWinController(QObject* parent)
    : QObject(parent), ui_(std::make_unique<Ui::MainWindow>()),
      windowMain_(std::make_unique<MainWindow>()) {
    ui_->setupUi(windowMain_.get());
    visibleMenuBar_ = windowMain_->menuBar();
    windowMain_->setCloseRequestHandler([this] { return allowClose(); });
    connect(windowMain_.get(), &MainWindow::windowWillClose, this,
            &MainWinController::windowWillClose);
    connect(windowMain_.get(), &TitleBarWindow::resized, this,
            [] { post(notifications::kWindowResized); });
    connect(windowMain_.get(), &TitleBarWindow::liveResizeEnded, this,
            [] { post(notifications::kWindowEndResizing); });
    changeViewController(0);
}

MainWinController::~MainWinController() {
    // The editor goes with the window; it must not outlive the state it reaches.
    windowMain_.reset();
}

QWidget* MainWinController::mainScreenView() const {
    return ui_->mainScreenView;
}

void MainWinController::changeViewController(int index) {
    if (myCurrentViewController_ != nullptr) {
        myCurrentViewController_->setParent(nullptr);
    }
    if (index == 0) {
        if (mainScreenViewController_ == nullptr) {
            mainScreenViewController_ = new MainScreenViewController(ui_->mainScreenView);
            mainScreenViewController_->hooks().closeWindow = [this] {
                closeApproved_ = true;
                if (!askingEditor_) { // else the pending close request is granted
                    windowMain_->close();
                    closeApproved_ = false;
                }
            };
        }
        myCurrentViewController_ = mainScreenViewController_;
        myCurrentViewController_->setWindowTitle(QStringLiteral("MainScreenViewController"));
    }
    if (myCurrentViewController_ == nullptr) {
        return;
    }
    // The view fills its container.
    auto* layout = qobject_cast<QVBoxLayout*>(ui_->mainScreenView->layout());
    if (layout == nullptr) {
        layout = new QVBoxLayout(ui_->mainScreenView);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    myCurrentViewController_->setParent(ui_->mainScreenView);
    layout->addWidget(myCurrentViewController_);
    myCurrentViewController_->show();
    emit viewControllerChanged();

    post(notifications::kSetupHeader,
         {{QString::fromLatin1(notifications::kWindowObjectKey),
           QVariant::fromValue(static_cast<QObject*>(windowMain_.get()))}});

    windowMain_->setAutoFillBackground(false);
    sizeWindowFromScreen();
    putMenuIntoTitleBar();
}

void MainWinController::sizeWindowFromScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize usable = screen != nullptr ? screen->availableGeometry().size() : QSize();
    windowMain_->setMinimumSize(kMainWindowMinimumWidth, kMainWindowMinimumHeight);
    windowMain_->setGeometry(initialMainWindowFrame(usable));
}

void MainWinController::putMenuIntoTitleBar() {
    // The main menu sits in the editor's title bar, after the application's name.
    if (mainScreenViewController_ == nullptr || visibleMenuBar_ != windowMain_->menuBar()) {
        return;
    }
    Ui::MainScreenViewController* editorUi = mainScreenViewController_->ui();
    auto* header = qobject_cast<QBoxLayout*>(editorUi->headerBG->layout());
    const int titleAt = header != nullptr ? header->indexOf(editorUi->lblAppTitle) : -1;
    if (titleAt < 0) {
        return; // keep the window's own menu bar
    }
    auto* titleMenu = new QMenuBar(editorUi->headerBG);
    titleMenu->setNativeMenuBar(false);
    titleMenu->setObjectName(QStringLiteral("titleMenuBar"));
    titleMenu->addActions(windowMain_->menuBar()->actions());
    header->insertWidget(titleAt + 1, titleMenu, 0, Qt::AlignVCenter);
    // The window's own bar only carries the menus; its shortcuts go through the window.
    windowMain_->menuBar()->hide();
    windowMain_->addActions(ui_->menuFile->actions());
    windowMain_->addActions(ui_->menuEdit->actions());
    windowMain_->addActions(ui_->menuHelp->actions());
    visibleMenuBar_ = titleMenu;
}

void MainWinController::showWindow() {
    windowMain_->show();
    windowMain_->raise();
    windowMain_->activateWindow();
}

void MainWinController::requestClose() {
    windowMain_->close();
}

bool MainWinController::allowClose() {
    if (closeApproved_ || mainScreenViewController_ == nullptr) {
        return true;
    }
    if (mainScreenViewController_->isRunningAlgorithm()) {
        return false;
    }
    // The editor grants the close through its close hook, at once or after asking
    // about unsaved changes.
    askingEditor_ = true;
    mainScreenViewController_->documents().closeWindow();
    askingEditor_ = false;
    const bool granted = closeApproved_;
    closeApproved_ = false;
    return granted;
}

} // namespace lumivo
