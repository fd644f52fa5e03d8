#include "editor/DocumentsController.h"

#include "editor/EditorText.h"
#include "editor/ExportController.h"
#include "editor/MainScreenViewController.h"
#include "editor/PanelController.h"
#include "imagefiles/ImageDecoder.h"
#include "imagefiles/PhotoFile.h"
#include "imagefiles/PhotoLoad.h"
#include "platform/qt/Trash.h"
#include "ui_LoadProgressSheet.h"
#include "ui_MainScreenViewController.h"
#include "ui_SaveChangesSheet.h"

#include <QAbstractButton>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace lumivo {

namespace {

// A photo that did not decode, or decoded to no pixels.
bool isCorrupt(const DecodeResult& decoded) {
    return !decoded.ok() || decoded.picture->pixelWidth() == 0 ||
           decoded.picture->pixelHeight() == 0;
}

} // namespace

DocumentsController::DocumentsController(MainScreenViewController& editor)
    : QObject(&editor), editor_(editor), uiLoadSheet_(std::make_unique<Ui::LoadProgressSheet>()),
      uiSaveSheet_(std::make_unique<Ui::SaveChangesSheet>()), loadSheet_(new QDialog(&editor)),
      saveSheet_(new QDialog(&editor)), loadSheetTimer_(new QTimer(this)) {
    // The sheets: window-modal dialogs on the editor's window.
    uiLoadSheet_->setupUi(loadSheet_);
    uiSaveSheet_->setupUi(saveSheet_);
    for (QDialog* sheet : {loadSheet_, saveSheet_}) {
        sheet->setWindowModality(Qt::WindowModal);
    }
    // The load sheet closes itself when the first run has delivered; Escape must not.
    loadSheet_->setWindowFlag(Qt::WindowCloseButtonHint, false);
    loadSheetTimer_->setInterval(100);
    connect(loadSheetTimer_, &QTimer::timeout, this, &DocumentsController::advanceLoadSheet);

    connect(uiSaveSheet_->btnDontSaveOnAlert, &QAbstractButton::clicked, this,
            &DocumentsController::dontSave);
    connect(uiSaveSheet_->btnSaveOnAlert, &QAbstractButton::clicked, this,
            &DocumentsController::saveChanges);
    connect(uiSaveSheet_->btnCancelOnAlert, &QAbstractButton::clicked, this,
            &DocumentsController::cancelChanges);
    connect(saveSheet_, &QDialog::rejected, this, [this] {
        // Escape on the sheet is Cancel.
        if (replacementPath_ || saveSheet_->isVisible()) {
            cancelChanges();
        }
    });
}

DocumentsController::~DocumentsController() = default;

// ---- Opening ---------------------------------------------------------------------------

void DocumentsController::addPhoto() {
    editor_.ui()->btnAddPhoto->setChecked(false);
    const auto& openPanel = editor_.hooks().openPanel;
    if (!openPanel) {
        return;
    }
    const std::optional<QString> chosen = openPanel();
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    if (isInUserTrash(*chosen)) {
        editor_.showAlertWithTitle(editor_.localized("CANT_PROCESS"), QString());
        return;
    }
    request(*chosen);
}

void DocumentsController::request(const QString& path) {
    if (editor_.runState_.busy()) {
        // A photo opened while a run is going on is opened when the run has ended,
        // so that it gets its own first run.
        editor_.runState_.deferOpen(path.toStdString());
        return;
    }
    if (editor_.exports_->session().result() ||
        !MainScreenViewController::owner().selectedImageFile()) {
        open(path);
        return;
    }
    replacementPath_ = path;
    uiSaveSheet_->lblSaveChangeHeader->setText(editor_.localized("ALERT_SAVE_CHANGES_TITLE"));
    saveSheet_->open();
}

void DocumentsController::requestLater(const QString& path) {
    performAfterDelay(this, 0, [this, path] { request(path); });
}

void DocumentsController::open(const QString& path) {
    // The load sheet shows at once; the photo is read and decoded once, off the
    // main thread, and the load goes on (or ends with the alert that says why)
    // when that is done.
    editor_.runState_.beginDecoding();
    showLoadSheet();
    QElapsedTimer shown;
    shown.start();
    editor_.tasks_.start([this, path, shown,
                          load = editor_.hooks().load](const BackgroundTasks::TokenRef& token) {
        // The record and the picture from one reading of the file.
        const LoadedPhoto loaded = load ? load(path.toStdString()) : LoadedPhoto{};
        const DecodeResult& decoded = loaded.decoded;
        const bool corrupt = isCorrupt(decoded) || !loaded.record;
        const PhotoFileRef record = corrupt ? nullptr : loaded.record;
        BackgroundTasks::handOver(token, [this, path, decoded, corrupt, record, shown] {
            editor_.runState_.decoded();
            const std::string extension = QFileInfo(path).suffix().toLower().toStdString();
            if (corrupt || !isReadableImageExtension(extension)) {
                closeLoadSheet();
                editor_.showAlertWithTitle(editor_.localized("ERROR_CANT_OPEN"),
                                           editor_.localized(corrupt
                                                                 ? "ERROR_DAMAGED_FILE"
                                                                 : "ERROR_FORMAT_NOT_SUPPORTED"));
                editor_.startPendingOpenIfIdle();
                return;
            }
            // The sheet stays up at least 0.3 seconds before the photo replaces
            // the old one, so that it can be read. The load takes the photo
            // read here, so that it is read once.
            const double waited = double(shown.elapsed()) / 1000.0;
            pendingLoad_ = performAfterDelay(this, std::max(0.0, 0.3 - waited),
                                             [this, record, picture = decoded.picture] {
                                                 editor_.showNewPhoto(record, picture);
                                             });
        });
    });
}

// ---- Load sheet --------------------------------------------------------------------------

void DocumentsController::showLoadSheet() {
    editor_.panel().scrollToTop();
    loadSheet_->open();
    if (loadSheetState_ == LoadSheetState::Hidden) {
        loadSheetProgress_ = 0;
        uiLoadSheet_->nwImgProgressBar->setValue(0);
        loadSheetTimer_->start();
    }
    loadSheetState_ = LoadSheetState::Loading;
}

void DocumentsController::advanceLoadSheet() {
    loadSheetProgress_ += 5;
    uiLoadSheet_->nwImgProgressBar->setValue(std::min(100, int(loadSheetProgress_)));
    if (loadSheetProgress_ >= 100 && loadSheetState_ == LoadSheetState::Delivered) {
        closeLoadSheet();
    }
}

void DocumentsController::closeLoadSheet() {
    loadSheetState_ = LoadSheetState::Hidden;
    loadSheetTimer_->stop();
    loadSheet_->hide();
    loadSheetProgress_ = 0;
    uiLoadSheet_->nwImgProgressBar->setValue(0);
}

void DocumentsController::firstRunDelivered() {
    if (loadSheetState_ == LoadSheetState::Hidden) {
        return;
    }
    loadSheetState_ = LoadSheetState::Delivered;
}

// ---- Closing -------------------------------------------------------------------------------

void DocumentsController::closeWindow() {
    editor_.ui()->btnCloseWindow->setChecked(false);
    if (editor_.exports_->session().result() ||
        MainScreenViewController::owner().arraySelectedImagesToProcess().empty()) {
        closeEditorWindow();
        return;
    }
    uiSaveSheet_->lblSaveChangeHeader->setText(editor_.localized("ALERT_SAVE_CHANGES_TITLE"));
    saveSheet_->open();
}

void DocumentsController::closeEditorWindow() {
    if (editor_.hooks().closeWindow) {
        editor_.hooks().closeWindow();
    }
}

void DocumentsController::endSaveChangesSheet() {
    saveSheet_->hide();
    editor_.ui()->btnCloseWindow->setChecked(false);
}

void DocumentsController::dontSave() {
    endSaveChangesSheet();
    if (const std::optional<QString> path = std::exchange(replacementPath_, std::nullopt)) {
        open(*path);
    } else {
        closeEditorWindow();
    }
}

void DocumentsController::saveChanges() {
    endSaveChangesSheet();
    editor_.exports_->save(nullptr);
}

void DocumentsController::cancelChanges() {
    replacementPath_.reset();
    endSaveChangesSheet();
}

bool DocumentsController::openReplacementAfterSave() {
    const std::optional<QString> path = std::exchange(replacementPath_, std::nullopt);
    if (!path) {
        return false;
    }
    editor_.initialSetupView();
    editor_.setupAdjustParamView();
    open(*path);
    return true;
}

// ---- Window buttons -----------------------------------------------------------------------

void DocumentsController::minimizeWindow() {
    if (QWidget* w = editor_.window()) {
        w->showMinimized();
    }
    editor_.ui()->btnMinimizeWindow->setChecked(true);
}

void DocumentsController::zoomWindow() {
    if (editor_.isRunningAlgorithm()) {
        editor_.ui()->btnZoomWindow->setChecked(true);
        return;
    }
    if (QWidget* w = editor_.window()) {
        if (w->isFullScreen()) {
            w->showNormal();
        } else {
            w->showFullScreen();
        }
    }
}

} // namespace lumivo
