// Opening, checking, loading and closing a photo; the load progress sheet and
// the save-changes sheet; the custom window buttons.
#include "editor/EditorText.h"
#include "editor/MainScreenViewController.h"
#include "editor/PanelController.h"
#include "imagefiles/ImageDecoder.h"
#include "imagefiles/PhotoFile.h"
#include "imagefiles/PhotoLoad.h"
#include "imagefiles/TemporaryImageFile.h"
#include "model/ActionHistory.h"
#include "platform/qt/DelayedPerform.h"
#include "platform/qt/Trash.h"
#include "ui_LoadProgressSheet.h"
#include "ui_MainScreenViewController.h"
#include "ui_SaveChangesSheet.h"
#include "widgets/ScreenProfile.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <utility>

namespace lumivo {

void MainScreenViewController::btnAddPhotoTapped() {
    ui_->btnAddPhoto->setChecked(false);
    if (!hooks_.openPanel) {
        return;
    }
    const std::optional<QString> chosen = hooks_.openPanel();
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    if (isInUserTrash(*chosen)) {
        showAlertWithTitle(localized("CANT_PROCESS"), QString());
        return;
    }
    openRequest(*chosen);
}

void MainScreenViewController::btnOpenFileFromMenuTapped() {
    btnAddPhotoTapped();
}

void MainScreenViewController::photoDraggedWithPath(const QString& path) {
    openRequest(path);
}

void MainScreenViewController::openRequest(const QString& path) {
    if (runState_.busy()) {
        // A photo opened while a run is going on is opened when the run has ended,
        // so that it gets its own first run.
        runState_.deferOpen(path.toStdString());
        return;
    }
    if (exports_.result()) {
        updateSelectedImageToBeFilteredWithPath(path);
    } else if (owner().selectedImageFile()) {
        replacementPath_ = path;
        uiSaveSheet_->lblSaveChangeHeader->setText(localized("ALERT_SAVE_CHANGES_TITLE"));
        windowSaveChanges_->open();
    } else {
        updateSelectedImageToBeFilteredWithPath(path);
    }
}

void MainScreenViewController::startPendingOpenIfIdle() {
    // What waited for the run, the most far-reaching first: another photo, a
    // new fit of the view, a new cut, or one more run for the panel's values.
    const RunState::Next next = runState_.takeDeferred();
    switch (next.work) {
    case DeferredWork::None:
        return;
    case DeferredWork::Open:
        dispatchOpen(QString::fromStdString(next.path));
        return;
    case DeferredWork::Refit:
        if (imageLoaded()) {
            zoomPreviewsWithCurrentZoomFactor();
            scalePreviewToUpdatedSize();
            queueVisiblePartCut();
        }
        return;
    case DeferredWork::Cut:
        queueVisiblePartCut();
        return;
    case DeferredWork::Run:
        if (imageLoaded()) {
            enhanceImageWithSliderValue(panel_->strengthLevel());
        }
        return;
    }
}

void MainScreenViewController::dispatchOpen(const QString& path) {
    performAfterDelay(this, 0, [this, path] { openRequest(path); });
}

bool MainScreenViewController::checkForCorruptFileAtPath(const DecodeResult& decoded) {
    return !decoded.ok() || decoded.picture->pixelWidth() == 0 ||
           decoded.picture->pixelHeight() == 0;
}

void MainScreenViewController::updateSelectedImageToBeFilteredWithPath(const QString& path) {
    // The load sheet shows at once; the photo is read and decoded once, off the
    // main thread, and the load goes on (or ends with the alert that says why)
    // when that is done.
    runState_.beginDecoding();
    showLoadSheetProgress();
    QElapsedTimer shown;
    shown.start();
    tasks_.start([this, path, shown, load = hooks_.load](const BackgroundTasks::TokenRef& token) {
        // The record and the picture from one reading of the file.
        const LoadedPhoto loaded = load ? load(path.toStdString()) : LoadedPhoto{};
        const DecodeResult& decoded = loaded.decoded;
        const bool corrupt = checkForCorruptFileAtPath(decoded) || !loaded.record;
        const PhotoFileRef record = corrupt ? nullptr : loaded.record;
        BackgroundTasks::handOver(token, [this, path, decoded, corrupt, record, shown] {
            runState_.decoded();
            const std::string extension = QFileInfo(path).suffix().toLower().toStdString();
            if (corrupt || !isReadableImageExtension(extension)) {
                closeLoadSheet();
                showAlertWithTitle(
                    localized("ERROR_CANT_OPEN"),
                    localized(corrupt ? "ERROR_DAMAGED_FILE" : "ERROR_FORMAT_NOT_SUPPORTED"));
                startPendingOpenIfIdle();
                return;
            }
            // The sheet stays up at least 0.3 seconds before the photo replaces
            // the old one, so that it can be read; unattended, nobody reads it.
            const double least = unattended_ ? 0.0 : 0.3;
            const double waited = double(shown.elapsed()) / 1000.0;
            // The load that follows takes the photo read here, so that it is read once.
            pendingLoad_ = performAfterDelay(
                this, std::max(0.0, least - waited),
                [this, record, picture = decoded.picture] { loadCheckedPhoto(record, picture); });
        });
    });
}

void MainScreenViewController::loadCheckedPhoto(const PhotoFileRef& record, PictureRef picture) {
    Ui::MainScreenViewController& u = *ui_;
    u.vwHeaderFileInfo->show();
    u.txtAddPhoto->hide();
    owner().setSelectedImageFile(nullptr);
    uiLoadSheet_->lblNewImgProgressbar->setText(localized("PROCESSING"));
    u.btnExport->setEnabled(true);
    u.btnSingleMode->setEnabled(true);
    u.btnSplitMode->setEnabled(true);
    // Zoom works once there is a photo; the zoom level then narrows the choice.
    updateZoomButtons(true);
    u.btnPreviousStep->setEnabled(false);
    u.btnNextStep->setEnabled(false);
    u.btnResetSteps->setEnabled(false);
    u.vwSidebarSetting->show();
    u.imgPreviewPhoto->show();
    u.vwDenoisedPreview->show();
    u.vwPreviewContainer->show();
    layoutMainContainer();
    setFrame(u.vwImageContainer,
             {0, 0, double(u.vwPreviewContainer->width()), double(u.vwPreviewContainer->height())});

    previewStyle_ = 1;
    owner().setArraySelectedImagesToProcess({record});
    owner().setSelectedImageFile(record);

    runs_.photoLoaded(picture);
    {
        const MetadataValue* icc =
            record->metaInfoDict ? record->metaInfoDict->find("ICCProfile") : nullptr;
        displayColour_.setProfiles(icc ? icc->bytes : DisplayColour::Profile(), screenIccProfile());
    }
    previewCut_ = picture;
    zoomedImage_ = picture;
    imgFilteredOriginal_.reset();
    beforeSplitPicture_.reset();
    exports_.forgetResult();

    zoom_.reset();
    uiLoadSheet_->lblNewImgProgressbar->setText(localized("PROCESSING"));
    panel_->startForNewPhoto();
    configureMainVerticalSplitView();
    configurePreviewForSelectedStyle(1);
    panel_->recordChange();
}

void MainScreenViewController::selectedPhotoChanged() {
    const PhotoFileRef processing = owner().previewCutFile();
    // The processing file must still be a readable picture.
    if (!processing || processing->width <= 0 || processing->height <= 0) {
        return;
    }
    ui_->vwPreviewContainer->show();
    setImageInfoAtBottom();
    enhanceImageWithSliderValue(panel_->strengthLevel());
}

void MainScreenViewController::setImageInfoAtBottom() {
    const PhotoFileRef file = owner().selectedImageFile();
    if (!file) {
        return;
    }
    // The size as the photo is shown: upright, turned by its EXIF orientation.
    const int orientation = file->metaInfoDict ? file->metaInfoDict->orientation() : 1;
    const bool turned = orientation >= 5 && orientation <= 8;
    ui_->txtFileInfo->setText(
        fileInfoLine(QString::fromStdString(file->fileName), fileSizeText(file->fileSize),
                     turned ? file->height : file->width, turned ? file->width : file->height));
    ui_->txtFileInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui_->txtFileInfo->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 178);"));
}

// ---- Load progress sheet --------------------------------------------------------------

void MainScreenViewController::showLoadSheetProgress() {
    panel_->scrollToTop();
    winNewImageProgress_->open();
    if (loadSheet_ == LoadSheetState::Hidden) {
        loadSheetProgress_ = 0;
        uiLoadSheet_->nwImgProgressBar->setValue(0);
        loadSheetTimer_->start();
    }
    loadSheet_ = LoadSheetState::Loading;
}

void MainScreenViewController::updateLoadSheetProgress() {
    loadSheetProgress_ += 5;
    uiLoadSheet_->nwImgProgressBar->setValue(std::min(100, int(loadSheetProgress_)));
    if (loadSheetProgress_ >= 100 && loadSheet_ == LoadSheetState::Delivered) {
        closeLoadSheet();
    }
}

void MainScreenViewController::closeLoadSheet() {
    loadSheet_ = LoadSheetState::Hidden;
    loadSheetTimer_->stop();
    winNewImageProgress_->hide();
    loadSheetProgress_ = 0;
    uiLoadSheet_->nwImgProgressBar->setValue(0);
}

void MainScreenViewController::completeLoadSheetProgress() {
    if (loadSheet_ != LoadSheetState::Hidden) {
        loadSheet_ = LoadSheetState::Delivered;
        if (unattended_) {
            // The bar's run up to its end is only there to be watched.
            closeLoadSheet();
        }
    }
}

// ---- Closing -------------------------------------------------------------------------------

void MainScreenViewController::btnCloseWindowTapped() {
    ui_->btnCloseWindow->setChecked(false);
    if (exports_.result()) {
        closeEditorWindow();
    } else if (!owner().arraySelectedImagesToProcess().empty()) {
        uiSaveSheet_->lblSaveChangeHeader->setText(localized("ALERT_SAVE_CHANGES_TITLE"));
        windowSaveChanges_->open();
    } else {
        closeEditorWindow();
    }
}

void MainScreenViewController::closeEditorWindow() {
    if (hooks_.closeWindow) {
        hooks_.closeWindow();
    }
}

void MainScreenViewController::btnCloseFileFromMenuTapped() {
    btnCloseWindowTapped();
}

void MainScreenViewController::btnSaveFileFromMenuTapped() {
    btnExportHDRImageTapped(ui_->btnExport);
}

void MainScreenViewController::endSaveChangesSheet() {
    windowSaveChanges_->hide();
    ui_->btnCloseWindow->setChecked(false);
}

void MainScreenViewController::btnDontSaveChangesTapped() {
    if (const std::optional<QString> path = std::exchange(replacementPath_, std::nullopt)) {
        endSaveChangesSheet();
        updateSelectedImageToBeFilteredWithPath(*path);
    } else {
        endSaveChangesSheet();
        closeEditorWindow();
    }
}

void MainScreenViewController::btnSaveChangesTapped() {
    endSaveChangesSheet();
    btnExportHDRImageTapped(nullptr);
}

void MainScreenViewController::btnCancelChangesTapped() {
    replacementPath_.reset();
    endSaveChangesSheet();
}

void MainScreenViewController::processNewlyAddedImageAfterOldExport() {
    initialSetupView();
    setupAdjustParamView();
    if (const std::optional<QString> path = std::exchange(replacementPath_, std::nullopt)) {
        updateSelectedImageToBeFilteredWithPath(*path);
    }
}

// ---- Window buttons -----------------------------------------------------------------------

void MainScreenViewController::btnMinimizeWindowTapped() {
    if (QWidget* w = window()) {
        w->showMinimized();
    }
    ui_->btnMinimizeWindow->setChecked(true);
}

void MainScreenViewController::btnZoomWindowTapped() {
    if (runState_.runInProgress()) {
        ui_->btnZoomWindow->setChecked(true);
        return;
    }
    if (QWidget* w = window()) {
        if (w->isFullScreen()) {
            w->showNormal();
        } else {
            w->showFullScreen();
        }
    }
}

} // namespace lumivo
