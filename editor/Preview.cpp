// The preview: the visible part of the photo is cut out at preview size and
// kept in memory, the run works on it, and the result ("after") is composed
// with the unprocessed cut ("before") left of the split divider.
#include "editor/EditorText.h"
#include "editor/MainScreenViewController.h"
#include "editor/PictureImage.h"
#include "editor/PreviewGeometry.h"
#include "editor/PreviewView.h"
#include "imagefiles/PhotoFile.h"
#include "imagefiles/PictureHelpers.h"
#include "platform/qt/DelayedPerform.h"
#include "ui_MainScreenViewController.h"
#include "widgets/CustomizedSplitView.h"
#include "widgets/SplitGeometry.h"

#include <QLabel>
#include <QPixmap>
#include <QSplitter>

namespace lumivo {

// ---- Frames with their origin at the lower left ------------------------------------

RectF MainScreenViewController::frameOf(const QWidget* view) {
    const QRect g = view->geometry();
    const int parentHeight = view->parentWidget() ? view->parentWidget()->height() : g.height();
    return {double(g.x()), double(parentHeight - g.y() - g.height()), double(g.width()),
            double(g.height())};
}

void MainScreenViewController::setFrame(QWidget* view, const RectF& frame) {
    const int parentHeight =
        view->parentWidget() ? view->parentWidget()->height() : int(frame.height);
    const int x = int(std::lround(frame.x));
    const int w = int(std::lround(frame.width));
    const int h = int(std::lround(frame.height));
    const int y = int(std::lround(parentHeight - frame.y - frame.height));
    view->setGeometry(x, y, w, h);
}

SizeF MainScreenViewController::sizeOf(const QWidget* view) {
    return {double(view->width()), double(view->height())};
}

void MainScreenViewController::showPicture(QLabel* label, const PictureRef& picture) {
    if (picture && picture->isValid()) {
        label->setPixmap(QPixmap::fromImage(displayColour_.screenImage(*picture)));
    } else {
        label->clear();
    }
}

void MainScreenViewController::showImage(QLabel* label, const QImage& image) {
    if (image.isNull()) {
        label->clear();
    } else {
        // The images come premultiplied from the pictures: taken as they are,
        // without a scan of every pixel for transparency on the main thread.
        label->setPixmap(QPixmap::fromImage(image, Qt::NoOpaqueDetection));
    }
}

float MainScreenViewController::dividerPosition() const {
    return float(ui_->splitView->positionOfDividerAtIndex(0));
}

// ---- Styles ---------------------------------------------------------------------------

void MainScreenViewController::btnSingleSplitDualModeTapped(int tag) {
    QAbstractButton* sender = tag == 0 ? static_cast<QAbstractButton*>(ui_->btnSingleMode)
                                       : static_cast<QAbstractButton*>(ui_->btnSplitMode);
    if (previewFit_.changing()) {
        sender->setChecked(false);
        return;
    }
    ui_->btnSingleMode->setChecked(false);
    ui_->btnSplitMode->setChecked(false);
    sender->setChecked(true);
    if (previewStyle_ != tag) {
        previewStyle_ = tag;
        customizeSubviewsForStyle(tag);
    }
}

void MainScreenViewController::customizeSubviewsForStyle(std::int64_t style) {
    if (style == 0) {
        ui_->splitView->hide();
        ui_->imgFilteredImgVWLeft->hide();
    } else if (style == 1) {
        ui_->splitView->show();
        ui_->splitView->raise();
        ui_->imgFilteredImgVWLeft->show();
    }
    ui_->txtBgPreviewContainer->hide();
}

void MainScreenViewController::configurePreviewForSelectedStyle(std::int64_t style) {
    if (!imageLoaded()) {
        return;
    }
    ui_->txtZoomLevel->setText(zoomLabelText(localized("ZOOM"), view_->zoomFactor()));
    view_->setupPreviewContainerFrame();
    customizeSubviewsForStyle(style);
    if (style == 0 || style == 1) {
        previewStyle_ = style;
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

void MainScreenViewController::configureMainVerticalSplitView() {
    auto* split = ui_->splitView;
    if (!view_->imgPreviewSizeScaled()) {
        split->hide();
        return;
    }
    const RectF frame = splitViewFrame(sizeOf(ui_->vwImageContainer), view_->scaledImageSize());
    if (previewStyle_ == 0) {
        split->hide();
    }
    setFrame(split, frame);
    const float percent = normalisedDividerPercent(lastSplitViewDividerPosPercent_);
    lastSplitViewDividerPosPercent_ = percent;
    const int left = int(percent * float(frame.width) / 100.0F);
    split->setSizes({left, std::max(0, int(frame.width) - left - split->handleWidth())});
    splitViewDelegate_ = std::make_unique<CustomSplitViewDelegate>();
    splitViewDelegate_->setPriority(0, 0);
    splitViewDelegate_->setMinimumLength(10, 0);
    splitViewDelegate_->setPriority(1, 1);
    splitViewDelegate_->setMinimumLength(10, 1);
    split->setSplitDelegate(splitViewDelegate_.get());
    updateSplitViewMask();
}

void MainScreenViewController::updateSplitViewMask() {
    // Only the divider takes the mouse; the rest of the preview is for panning and dropping.
    auto* split = ui_->splitView;
    if (split->count() < 2) {
        return;
    }
    split->setMask(QRegion(split->handle(1)->geometry()));
}

void MainScreenViewController::splitViewPositionChanged() {
    const float position = dividerPosition();
    updateSplitViewMask();
    if (position == splitViewXPos_ || runState_.runInProgress()) {
        return;
    }
    splitViewXPos_ = position;
    setupPreviewOnMovingSplitviewDivider();
    const int width = ui_->splitView->width();
    if (width > 0) {
        lastSplitViewDividerPosPercent_ = position * 100.0F / float(width);
    }
}

void MainScreenViewController::setupPreviewOnMovingSplitviewDivider() {
    if (previewStyle_ != 1 || !imgFilteredOriginal_ || !imgFilteredOriginal_->isValid() ||
        previewFit_.resizing() || !previewCut_) {
        return;
    }
    const PictureRef after = imgFilteredOriginal_;
    const PictureRef before = beforePicture();
    const float divider = dividerPosition();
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
                before != beforePicture() || previewStyle_ != 1 || !crop) {
                return;
            }
            showPicture(ui_->imgFilteredImgVWLeft, crop);
            showPicture(ui_->imgFilteredImgVWRight, after);
            ui_->vwDenoisedPreview->raise();
            const SizeF container = sizeOf(ui_->vwImageContainer);
            const double x = container.width / 2 - before->size().width / 2;
            const double y = container.height / 2 - before->size().height / 2;
            setFrame(ui_->imgFilteredImgVWLeft, {x, y, crop->size().width, after->size().height});
            raiseOverlays();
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
    if (previewFit_.cutMustWait()) {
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
            if (previewStyle_ != 1) {
                ui_->splitView->hide();
            }
            owner().setPreviewCutFile(std::make_shared<PhotoFile>(
                PhotoFile::inMemory(name, part->pixelWidth(), part->pixelHeight())));
            selectedPhotoChanged();
            configureMainVerticalSplitView();
        });
    });
}

// ---- Composition after a run ----------------------------------------------------------

void MainScreenViewController::setUpPreviewForEnhancedImage() {
    const PictureRef output = imgFilteredOriginal_;
    const PictureRef before = beforePicture();
    const float divider = dividerPosition();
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
    ui_->splitView->setHidden(previewStyle_ != 1);
    ui_->imgFilteredImgVWRight->show();
    ui_->vwDenoisedPreview->show();
    setFrame(ui_->vwDenoisedPreview, {0, 0, container.width, container.height});
    setFrame(ui_->imgFilteredImgVWRight, {0, 0, container.width, container.height});
    setFrame(ui_->imgFilteredImgVWLeft, {x, y, crop->size().width, after->size().height});
    raiseOverlays();
}

PictureRef MainScreenViewController::beforePicture() const {
    // "Before" is the cut the result was made from.
    return runs_.cut() ? runs_.cut() : previewCut_;
}

void MainScreenViewController::raiseOverlays() {
    ui_->vwDragging->raise();
    if (previewStyle_ == 1 && !ui_->splitView->isHidden()) {
        ui_->splitView->raise();
    }
}

} // namespace lumivo
