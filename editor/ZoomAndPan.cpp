// Zoom and pan: the preview area's size, the fit of the photo at the zoom
// factor, panning an overflowing photo within its edges, window resizing, and
// the re-cut half a second after the last step.
#include "editor/EditorText.h"
#include "editor/MainScreenViewController.h"
#include "editor/PictureImage.h"
#include "editor/PreviewGeometry.h"
#include "imagefiles/PictureHelpers.h"
#include "ui_MainScreenViewController.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QSplitter>
#include <QWheelEvent>

namespace lumivo {

void MainScreenViewController::setupPreviewContainerFrame() {
    const RectF frame = previewContainerFrame(sizeOf(ui_->vwMainContainer));
    setFrame(ui_->vwPreviewContainer, frame);
    // The drop overlay covers the preview area.
    setFrame(ui_->vwDragging, {0, 0, frame.width, frame.height});
}

void MainScreenViewController::zoomPreviewsWithCurrentZoomFactor() {
    setupPreviewContainerFrame();
    previewFit_.sizeChanged();
    if (runState_.runInProgress()) {
        runState_.defer(DeferredWork::Refit); // fitted again when the run has ended
        return;
    }
    if (!imageLoaded() || !runs_.photo()) {
        return;
    }
    ui_->vwDenoisedPreview->hide();
    ui_->splitView->hide();
    previewCut_ = runs_.photo();
    zoomedImage_ = previewCut_;
    const SizeF container = sizeOf(ui_->vwPreviewContainer);
    setFrame(ui_->vwImageContainer, {0, 0, container.width, container.height});
    scaledImageSize_ = fittedImageSize(previewCut_->size(), container, zoom_.factor());
    setFrame(ui_->imgPreviewPhoto, centredFrame(container, scaledImageSize_));
    showScaledPreview();
}

void MainScreenViewController::applyZoomLimits() {
    const ZoomButtonStates states = zoomButtonStates(zoom_.factor());
    if (states.zoomIn) {
        ui_->btnZoomIn->setEnabled(*states.zoomIn);
    }
    if (states.zoomOut) {
        ui_->btnZoomOut->setEnabled(*states.zoomOut);
    }
}

void MainScreenViewController::updateZoomButtons(bool available) {
    ui_->btnZoomIn->setEnabled(available);
    ui_->btnZoomOut->setEnabled(available);
    if (available) {
        applyZoomLimits();
    }
}

void MainScreenViewController::scalePreviewToUpdatedSize() {
    applyZoomLimits();
    if (!runs_.photo() || scaledImageSize_.width <= 0 || scaledImageSize_.height <= 0) {
        return;
    }
    // Scaling a large photo takes longer than a frame: it is done off the main
    // thread. Meanwhile the preview stretches the picture it has to the new
    // frame, and a cut asked for meanwhile waits for the exact picture.
    const SizeF size{std::round(scaledImageSize_.width), std::round(scaledImageSize_.height)};
    const PictureRef original = runs_.photo();
    const std::uint64_t serial = ++scaleSerial_;
    previewFit_.scalingStarted();
    tasks_.start([this, original, size, serial,
                  display = displayColour_](const BackgroundTasks::TokenRef& token) {
        const PictureRef scaled = scaleImage(pictureView(original), size);
        const QImage image = scaled && scaled->isValid() ? display.screenImage(*scaled) : QImage();
        BackgroundTasks::handOver(token, [this, scaled, image, serial, original] {
            if (serial != scaleSerial_ || original != runs_.photo()) {
                return; // a later step asked for another size
            }
            const bool cutWaited = previewFit_.scaled();
            imgPreviewSizeScaled_ = scaled;
            // The preview shows the photo at preview size, not the full photo;
            // converted for the screen once, here.
            scaledPreviewPixmap_ = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
            showScaledPreview();
            if (cutWaited) {
                queueVisiblePartCut();
            }
        });
    });
}

void MainScreenViewController::showScaledPreview() {
    if (scaledPreviewPixmap_.isNull()) {
        ui_->imgPreviewPhoto->clear();
    } else {
        ui_->imgPreviewPhoto->setPixmap(scaledPreviewPixmap_);
    }
}

void MainScreenViewController::applyZoomStep() {
    ui_->txtZoomLevel->setText(zoomLabelText(localized("ZOOM"), zoom_.factor()));
    zoomPreviewsWithCurrentZoomFactor();
    scalePreviewToUpdatedSize();
    startTimerEvent();
}

bool MainScreenViewController::zoomAvailable() const {
    // During a run the step is taken at once and shown in the zoom label; the
    // view is fitted to the last one asked for when the run has ended. While a
    // photo is being decoded there is nothing to zoom yet.
    return !owner().arraySelectedImagesToProcess().empty() &&
           runState_.mode() != EditorMode::Decoding && !runState_.exporting();
}

void MainScreenViewController::btnZoomInTapped() {
    if (zoomAvailable() && zoom_.stepIn()) {
        applyZoomStep();
    }
}

void MainScreenViewController::btnZoomOutTapped() {
    if (zoomAvailable() && zoom_.stepOut()) {
        applyZoomStep();
    }
}

void MainScreenViewController::zoomToActualSize() {
    if (zoomAvailable() && zoom_.actualSize()) {
        applyZoomStep();
    }
}

void MainScreenViewController::scrollWheelView(QWheelEvent* event) {
    // The editing extension does not zoom with the wheel.
    if (event == nullptr || role_ != EditorRole::Application) {
        return;
    }
    // Without a photo there is nothing to zoom.
    if (!imageLoaded()) {
        return;
    }
    // One zoom step per notch of the wheel; parts of a notch add up.
    if (zoom_.wheel(event->angleDelta().y())) {
        applyZoomStep();
    }
    ui_->vwDragging->setCursor(Qt::OpenHandCursor);
}

PointF MainScreenViewController::previewPoint(QMouseEvent* event) const {
    // The event's position in the preview container, origin at the lower left.
    const QPoint p = ui_->vwPreviewContainer->mapFromGlobal(event->globalPosition().toPoint());
    return {double(p.x()), double(ui_->vwPreviewContainer->height() - p.y())};
}

void MainScreenViewController::previewMouseDown(QMouseEvent* event) {
    if (runState_.runInProgress() || timer_->isActive() || !imageLoaded()) {
        return;
    }
    if (zoom_.press(previewPoint(event), frameOf(ui_->imgPreviewPhoto),
                    sizeOf(ui_->vwImageContainer), sizeOf(ui_->vwPreviewContainer))) {
        imgFilteredOriginal_.reset();
        ui_->vwDenoisedPreview->hide();
        ui_->vwDragging->setCursor(Qt::OpenHandCursor);
    }
}

void MainScreenViewController::previewMouseDragged(QMouseEvent* event) {
    if (runState_.runInProgress()) {
        return;
    }
    const ZoomPan::Drag drag =
        zoom_.drag(previewPoint(event), frameOf(ui_->imgPreviewPhoto),
                   sizeOf(ui_->vwImageContainer), sizeOf(ui_->vwPreviewContainer));
    if (!drag.tracking) {
        return;
    }
    if (drag.moved) {
        imgFilteredOriginal_.reset();
        ui_->vwDenoisedPreview->hide();
        setFrame(ui_->imgPreviewPhoto, drag.frame);
        ui_->vwDragging->setCursor(Qt::ClosedHandCursor);
    }
    startTimerEvent();
}

void MainScreenViewController::previewMouseUp(QMouseEvent* /*event*/) {
    if (runState_.runInProgress()) {
        return;
    }
    const ZoomPan::Release ended = zoom_.release();
    if (ended == ZoomPan::Release::Pan) {
        stopTimerEvent();
        if (overflows(frameOf(ui_->imgPreviewPhoto), sizeOf(ui_->vwImageContainer))) {
            previewCut_ = zoomedImage_;
            queueVisiblePartCut();
        }
    } else if (ended == ZoomPan::Release::Click) {
        imgFilteredOriginal_ = beforeSplitPicture_;
        stopTimerEvent();
        composeDeliveredPreview();
    }
    ui_->vwDragging->setCursor(Qt::ArrowCursor);
}

void MainScreenViewController::windowDidResize() {
    if (!imageLoaded()) {
        return;
    }
    if (runState_.runInProgress()) {
        runState_.defer(DeferredWork::Refit); // fitted again when the run has ended
        return;
    }
    previewFit_.liveResizeStep();
    zoomPreviewsWithCurrentZoomFactor();
}

void MainScreenViewController::windowDidEndLiveResize() {
    if (!imageLoaded()) {
        return;
    }
    if (runState_.runInProgress()) {
        runState_.defer(DeferredWork::Refit);
        return;
    }
    previewFit_.liveResizeEnded();
    previewFit_.sizeChanged();
    scalePreviewToUpdatedSize();
    queueVisiblePartCut();
}

} // namespace lumivo
