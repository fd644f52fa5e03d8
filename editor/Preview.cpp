// The preview: the visible part of the photo is cut out at preview size and
// kept in memory, the run works on it, and the result ("after") is composed
// with the unprocessed cut ("before") left of the split divider.
#include "editor/EditorText.h"
#include "editor/MainScreenViewController.h"
#include "editor/PictureImage.h"
#include "editor/PreviewGeometry.h"
#include "editor/PreviewView.h"
#include "editor/WidgetFrame.h"
#include "imagefiles/PhotoFile.h"
#include "imagefiles/PictureHelpers.h"
#include "platform/qt/DelayedPerform.h"
#include "ui_MainScreenViewController.h"
#include "widgets/SplitGeometry.h"

#include <QLabel>
#include <QPixmap>
#include <QSplitter>

namespace lumivo {

namespace {

void showImage(QLabel* label, const QImage& image) {
    if (image.isNull()) {
        label->clear();
    } else {
        // The images come premultiplied from the pictures: taken as they are,
        // without a scan of every pixel for transparency on the main thread.
        label->setPixmap(QPixmap::fromImage(image, Qt::NoOpaqueDetection));
    }
}

} // namespace

void MainScreenViewController::showPicture(QLabel* label, const PictureRef& picture) {
    if (picture && picture->isValid()) {
        label->setPixmap(QPixmap::fromImage(displayColour_.screenImage(*picture)));
    } else {
        label->clear();
    }
}

// ---- Styles ---------------------------------------------------------------------------

void MainScreenViewController::configurePreviewForSelectedStyle(std::int64_t style) {
    if (!imageLoaded()) {
        return;
    }
    ui_->txtZoomLevel->setText(zoomLabelText(localized("ZOOM"), view_->zoomFactor()));
    view_->setupPreviewContainerFrame();
    view_->customizeSubviewsForStyle(style);
    if (style == 0 || style == 1) {
        view_->setPreviewStyle(style);
    }
    if (runState_.runInProgress()) {
        // A photo loaded while a run on the previous one finishes: it is fitted,
        // scaled and cut when that run has ended, and still gets its first run.
        runState_.defer(DeferredWork::Refit);
        return;
    }
    view_->zoomPreviewsWithCurrentZoomFactor();
    view_->scalePreviewToUpdatedSize();
    queueVisiblePartCut();
}

void MainScreenViewController::setupPreviewOnMovingSplitviewDivider() {
    if (view_->previewStyle() != 1 || !imgFilteredOriginal_ || !imgFilteredOriginal_->isValid() ||
        view_->fit().resizing() || !previewCut_) {
        return;
    }
    const PictureRef after = imgFilteredOriginal_;
    const PictureRef before = beforePicture();
    const float divider = view_->dividerPosition();
    const double containerWidth = ui_->vwImageContainer->width();
    const std::uint64_t serial = ++dividerSerial_;
    tasks_.start([this, after, before, divider, containerWidth,
                  serial](const BackgroundTasks::TokenRef& token) {
        const std::optional<float> w =
            beforeCropWidth(divider, containerWidth, after->size().width, before->size().height);
        if (!w) {
            return;
        }
        const PictureRef crop = cropImage(before, {0, 0, double(*w), before->size().height});
        BackgroundTasks::handOver(token, [this, crop, after, before, serial] {
            // A later divider move, a newer result or a new cut has been shown
            // meanwhile: this crop would bring back an older picture.
            if (serial != dividerSerial_ || after != imgFilteredOriginal_ ||
                before != beforePicture() || view_->previewStyle() != 1 || !crop) {
                return;
            }
            showPicture(ui_->imgFilteredImgVWLeft, crop);
            showPicture(ui_->imgFilteredImgVWRight, after);
            ui_->vwDenoisedPreview->raise();
            const SizeF container = sizeOf(ui_->vwImageContainer);
            const double x = container.width / 2 - before->size().width / 2;
            const double y = container.height / 2 - before->size().height / 2;
            setFrame(ui_->imgFilteredImgVWLeft, {x, y, crop->size().width, after->size().height});
            view_->raiseOverlays();
        });
    });
}

// ---- The visible-part cut ------------------------------------------------------------

void MainScreenViewController::queueVisiblePartCut() {
    pendingCut_.cancel();
    pendingCut_ = performAfterDelay(
        this, 0, [this] { getVisiblePartOfImageAndProcess(owner().selectedImageFile()); });
}

void MainScreenViewController::getVisiblePartOfImageAndProcess(const PhotoFileRef& record) {
    ui_->vwDragging->hide();
    if (runState_.runInProgress()) {
        runState_.defer(DeferredWork::Cut);
        return;
    }
    if (view_->fit().cutMustWait()) {
        // The photo at the new preview size is still being made: cut from it when it is there.
        return;
    }
    if (!record || !view_->imgPreviewSizeScaled() || !previewCut_) {
        return;
    }
    ui_->vwDenoisedPreview->hide();
    view_->showScaledPreview();
    setFrame(ui_->vwDenoisedPreview, {0, 0, double(ui_->vwImageContainer->width()),
                                      double(ui_->vwImageContainer->height())});
    imgFilteredOriginal_.reset();

    const std::string name = record->fileName;
    const PictureRef source = view_->imgPreviewSizeScaled();
    const VisibleCut cut =
        visibleCut(frameOf(ui_->imgPreviewPhoto), sizeOf(ui_->vwImageContainer), source->size());
    const std::uint64_t cutSerial = ++cutRequestSerial_;
    tasks_.start([this, name, source, cut, cutSerial](const BackgroundTasks::TokenRef& token) {
        const PictureRef part = cut.crop == RectF{0, 0, source->size().width, source->size().height}
                                    ? source
                                    : cropImage(source, cut.crop);
        BackgroundTasks::handOver(token, [this, name, part, cutSerial] {
            if (cutSerial != cutRequestSerial_) {
                return; // a later cut replaces this one
            }
            if (!part || !part->isValid()) {
                qWarning("An error occured: %s", "the visible part could not be cut");
                enableActionsAfterRun();
                return;
            }
            // The cut, its record and the serial that names it change
            // together, here and only here. The record describes the cut in
            // memory: its size, and the photo's name.
            previewCut_ = part;
            runs_.cutMade(part);
            if (view_->previewStyle() != 1) {
                ui_->splitView->hide();
            }
            owner().setPreviewCutFile(std::make_shared<PhotoFile>(
                PhotoFile::inMemory(name, part->pixelWidth(), part->pixelHeight())));
            selectedPhotoChanged();
            view_->configureMainVerticalSplitView();
        });
    });
}

// ---- Composition after a run ----------------------------------------------------------

void MainScreenViewController::setUpPreviewForEnhancedImage() {
    const PictureRef output = imgFilteredOriginal_;
    const PictureRef before = beforePicture();
    const float divider = view_->dividerPosition();
    const double containerWidth = ui_->vwImageContainer->width();
    if (!output || !output->isValid() || !before || !before->isValid()) {
        // Nothing to compose; the editor must still come back to default mode.
        enableActionsAfterRun();
        return;
    }
    const std::uint64_t serial = ++compositionSerial_;
    // Divider crops under way were made for an older result: they are dropped.
    const std::uint64_t dividerAtStart = ++dividerSerial_;
    tasks_.start([this, output, before, divider, containerWidth, dividerAtStart, serial,
                  display = displayColour_](const BackgroundTasks::TokenRef& token) {
        const PictureRef after = scaleImage(pictureView(output), before->size());
        PictureRef crop;
        if (after && after->isValid()) {
            if (const std::optional<float> w = beforeCropWidth(
                    divider, containerWidth, after->size().width, before->size().height)) {
                crop = cropImage(before, {0, 0, double(*w), before->size().height});
            }
        }
        // The images for the labels are made here, off the main thread.
        const QImage afterImage = after && crop ? display.screenImage(*after) : QImage();
        const QImage cropImageForView = after && crop ? display.screenImage(*crop) : QImage();
        BackgroundTasks::handOver(token, [this, after, crop, before, afterImage, cropImageForView,
                                          serial, dividerAtStart] {
            if (serial != compositionSerial_) {
                return; // a later composition shows a newer result
            }
            if (!after || !after->isValid() || !crop) {
                enableActionsAfterRun();
                return;
            }
            showComposition(after, crop, before, afterImage, cropImageForView);
            if (dividerSerial_ != dividerAtStart) {
                // The divider moved while this was composed: its crop is made anew.
                setupPreviewOnMovingSplitviewDivider();
            }
            enableActionsAfterRun();
        });
    });
}

void MainScreenViewController::showComposition(const PictureRef& after, const PictureRef& crop,
                                               const PictureRef& before, const QImage& afterImage,
                                               const QImage& cropImage) {
    const SizeF container = sizeOf(ui_->vwImageContainer);
    const double x = container.width / 2 - before->size().width / 2;
    const double y = container.height / 2 - before->size().height / 2;
    ui_->vwDenoisedPreview->raise();
    showImage(ui_->imgFilteredImgVWLeft, cropImage);
    showImage(ui_->imgFilteredImgVWRight, afterImage);
    // The divider comes back with the result, in split style only.
    ui_->splitView->setHidden(view_->previewStyle() != 1);
    ui_->imgFilteredImgVWRight->show();
    ui_->vwDenoisedPreview->show();
    setFrame(ui_->vwDenoisedPreview, {0, 0, container.width, container.height});
    setFrame(ui_->imgFilteredImgVWRight, {0, 0, container.width, container.height});
    setFrame(ui_->imgFilteredImgVWLeft, {x, y, crop->size().width, after->size().height});
    view_->raiseOverlays();
}

PictureRef MainScreenViewController::beforePicture() const {
    // "Before" is the cut the result was made from.
    return runs_.cut() ? runs_.cut() : previewCut_;
}

} // namespace lumivo
