#include "editor/MainScreenViewController.h"

#include "editor/DocumentsController.h"
#include "editor/ExportController.h"
#include "editor/FloatSlider.h"
#include "editor/OpenDialogFilters.h"
#include "editor/PanelController.h"
#include "editor/PreviewPipeline.h"
#include "editor/PreviewView.h"
#include "editor/RatingPrompt.h"
#include "editor/RunProgress.h"
#include "imagefiles/PhotoFormats.h"
#include "imagefiles/TemporaryImageFile.h"
#include "model/SettingObject.h"
#include "platform/qt/NotificationCenter.h"
#include "platform/qt/UrlOpener.h"
#include "platform/qt/UserDefaults.h"
#include "ui_ExportOptionsSheet.h"
#include "ui_MainScreenViewController.h"
#include "widgets/CustomizedSplitView.h"
#include "widgets/DialogLook.h"
#include "widgets/FormatterValidators.h"
#include "widgets/SplitGeometry.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <stdexcept>

namespace lumivo {

StateOwner& MainScreenViewController::owner() {
    StateOwner* owner = StateOwner::shared();
    if (owner == nullptr) {
        throw std::logic_error("no state owner registered for the editor");
    }
    return *owner;
}

QString MainScreenViewController::localized(const char* key) const {
    return QString::fromStdString(owner().getLocalizedStringForKey(key));
}

MainScreenViewController::MainScreenViewController(QWidget* parent, EditorRole role)
    : QWidget(parent), ui_(std::make_unique<Ui::MainScreenViewController>()), role_(role) {
    // The view.
    ui_->setupUi(this);
    panel_ = new PanelController(
        *ui_, [this] { return imageLoaded(); }, this);
    connect(panel_, &PanelController::runRequested, this,
            [this] { enhanceImageWithSliderValue(panel_->strengthLevel()); });

    documents_ = new DocumentsController(*this);
    exports_ = new ExportController(*this);
    rating_ = new RatingPrompt(*this);
    progress_ = new RunProgress(*this);

    view_ = new PreviewView(*this);

    // Default hooks: the real dialogs.
    hooks_.alert = [this](const QString& title, const QString& message) {
        QMessageBox box(QMessageBox::NoIcon, title, title, QMessageBox::NoButton, this);
        giveAlertTheApplicationIcon(box);
        box.setInformativeText(message);
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.exec();
    };
    hooks_.openPanel = [this]() -> std::optional<QString> {
        // Starts in the folder of the last photo opened this way.
        const QString lastFolderKey = QStringLiteral("lastOpenFolder");
        QFileDialog dialog(this);
        const QString lastFolder = UserDefaults::standard().stringForKey(lastFolderKey);
        dialog.setDirectory(
            !lastFolder.isEmpty() && QFileInfo(lastFolder).isDir() ? lastFolder : QDir::homePath());
        dialog.setFileMode(QFileDialog::ExistingFile);
        sizeFileDialog(dialog, this);
        // The types by name only: "All photos" alone lists dozens of patterns.
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setNameFilters(
            openDialogNameFilters([this](const char* key) { return localized(key); }));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        const QString chosen = dialog.selectedFiles().front();
        UserDefaults::standard().setString(lastFolderKey, QFileInfo(chosen).absolutePath());
        return chosen;
    };
    hooks_.savePanel = [this](const std::vector<std::string>& types,
                              const QString& baseName) -> std::optional<Hooks::SaveChoice> {
        return exports_->runSavePanel(types, baseName);
    };
    hooks_.openUrl = [](const QString& url) { return openURL(QUrl(url)); };
    hooks_.ask = [this](const QString& title, const QString& message, const QString& accept) {
        QMessageBox box(QMessageBox::NoIcon, title, message, QMessageBox::NoButton, this);
        giveAlertTheApplicationIcon(box);
        QPushButton* yes = box.addButton(accept, QMessageBox::AcceptRole);
        box.addButton(localized("CANCEL"), QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        box.exec();
        return box.clickedButton() == yes;
    };
    hooks_.sharePicker = [this](const PictureRef& image) { exports_->runShareMenu(image); };
    hooks_.closeWindow = [this] {
        if (QWidget* w = window()) {
            w->close();
        }
    };

    // loadView: set-up, the empty look, then the notifications.
    connectActions();
    // The main container is sized by its layout, which may settle after the
    // editor's own resize (the panel showing or hiding): its overlays follow it.
    ui_->vwMainContainer->installEventFilter(this);
    // The extension's controller sets its editor up when editing starts.
    if (role_ == EditorRole::Application) {
        initialSetupView();
        setupAdjustParamView();
        subscribeToNotifications();
    }
    // Quitting never leaves the editor's temporary files behind.
    connect(qApp, &QCoreApplication::aboutToQuit, exports_,
            &ExportController::removeTemporaryFiles);
}

MainScreenViewController::~MainScreenViewController() {
    ui_->vwMainContainer->removeEventFilter(this);
    NotificationCenter::defaultCenter().removeObservers(this);
    // Background work still under way hands nothing over any more; wait for it,
    // so that it has deleted its own files. The preview pipeline's thread ends
    // with its member.
    tasks_.shutDown();
    exports_->removeTemporaryFiles();
}

bool MainScreenViewController::isSettled() const {
    return runState_.mode() == EditorMode::Idle && !runState_.hasDeferred() &&
           !view_->recutPending() && !pendingCut_.isPending() && !documents_->loadPending() &&
           tasks_.active() == 0 && (!pipeline_ || pipeline_->idle()) && !view_->fit().scaling() &&
           !progress_->progressBarVisible();
}

void MainScreenViewController::windowDidResize() {
    view_->windowDidResize();
}

void MainScreenViewController::windowDidEndLiveResize() {
    view_->windowDidEndLiveResize();
}

} // namespace lumivo
