// The editor's side of opening a photo: the work that waited for a run, and
// the preview and panel made ready for a newly loaded photo. The document
// flow itself (open, load sheet, save-changes sheet, close) is the
// DocumentsController's.
#include "editor/DocumentsController.h"
#include "editor/EditorText.h"
#include "editor/ExportController.h"
#include "editor/MainScreenViewController.h"
#include "editor/PanelController.h"
#include "editor/PreviewView.h"
#include "editor/WidgetFrame.h"
#include "imagefiles/PhotoFile.h"
#include "ui_MainScreenViewController.h"
#include "widgets/ScreenProfile.h"

#include <QLabel>

namespace lumivo {

void MainScreenViewController::photoDraggedWithPath(const QString& path) {
    documents_->request(path);
}

QDialog* MainScreenViewController::loadProgressSheet() const {
    return documents_->loadSheet();
}

void MainScreenViewController::startPendingOpenIfIdle() {
    // What waited for the run, the most far-reaching first: another photo, a
    // new fit of the view, a new cut, or one more run for the panel's values.
    const RunState::Next next = runState_.takeDeferred();
    switch (next.work) {
    case DeferredWork::None:
        return;
    case DeferredWork::Open:
        documents_->requestLater(QString::fromStdString(next.path));
        return;
    case DeferredWork::Refit:
        if (imageLoaded()) {
            view_->zoomPreviewsWithCurrentZoomFactor();
            view_->scalePreviewToUpdatedSize();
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

void MainScreenViewController::showNewPhoto(const PhotoFileRef& record, PictureRef picture) {
    Ui::MainScreenViewController& u = *ui_;
    u.vwHeaderFileInfo->show();
    u.txtAddPhoto->hide();
    owner().setSelectedImageFile(nullptr);
    u.btnExport->setEnabled(true);
    u.btnSingleMode->setEnabled(true);
    u.btnSplitMode->setEnabled(true);
    // Zoom works once there is a photo; the zoom level then narrows the choice.
    view_->updateZoomButtons(true);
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

    view_->setPreviewStyle(1);
    owner().setArraySelectedImagesToProcess({record});
    owner().setSelectedImageFile(record);

    runs_.photoLoaded(picture);
    {
        const MetadataValue* icc =
            record->metaInfoDict ? record->metaInfoDict->find("ICCProfile") : nullptr;
        displayColour_.setProfiles(icc ? icc->bytes : DisplayColour::Profile(), screenIccProfile());
    }
    previewCut_ = picture;
    view_->setZoomedImage(picture);
    imgFilteredOriginal_.reset();
    beforeSplitPicture_.reset();
    exports_->session().forgetResult();

    view_->resetZoom();
    panel_->startForNewPhoto();
    view_->configureMainVerticalSplitView();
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
    if (const PhotoFileRef file = owner().selectedImageFile()) {
        // The size as the photo is shown: upright, turned by its EXIF orientation.
        const int orientation = file->metaInfoDict ? file->metaInfoDict->orientation() : 1;
        const bool turned = orientation >= 5 && orientation <= 8;
        ui_->txtFileInfo->setText(
            fileInfoLine(QString::fromStdString(file->fileName), fileSizeText(file->fileSize),
                         turned ? file->height : file->width, turned ? file->width : file->height));
        ui_->txtFileInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        ui_->txtFileInfo->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 178);"));
    }
    enhanceImageWithSliderValue(panel_->strengthLevel());
}

} // namespace lumivo
