// Zoom and pan: the preview area's size, the fit of the photo at the zoom
// factor, panning an overflowing photo within its edges, window resizing, and
// the re-cut half a second after the last step.
#include "editor/PreviewView.h"

#include "editor/EditorText.h"
#include "editor/MainScreenViewController.h"
#include "editor/PictureImage.h"
#include "editor/PreviewGeometry.h"
#include "editor/WidgetFrame.h"
#include "imagefiles/PictureHelpers.h"
#include "ui_MainScreenViewController.h"
#include "widgets/CustomizedSplitView.h"
#include "widgets/SplitGeometry.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QSplitter>
#include <QTimer>
#include <QWheelEvent>

namespace lumivo {

PreviewView::PreviewView(MainScreenViewController& editor)
    : QObject(&editor), editor_(editor), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &PreviewView::performHdrOperation);
}

PreviewView::~PreviewView() = default;

void PreviewView::setupPreviewContainerFrame() {
    const RectF frame = previewContainerFrame(sizeOf(editor_.ui_->vwMainContainer));
    setFrame(editor_.ui_->vwPreviewContainer, frame);
    // The drop overlay covers the preview area.
    setFrame(editor_.ui_->vwDragging, {0, 0, frame.width, frame.height});
}

void PreviewView::zoomPreviewsWithCurrentZoomFactor() {
    setupPreviewContainerFrame();
    previewFit_.sizeChanged();
    if (editor_.runState_.runInProgress()) {
        editor_.runState_.defer(DeferredWork::Refit); // fitted again when the run has ended
        return;
    }
    if (!editor_.imageLoaded() || !editor_.runs_.photo()) {
        return;
    }
    editor_.ui_->vwDenoisedPreview->hide();
    editor_.ui_->splitView->hide();
    editor_.previewCut_ = editor_.runs_.photo();
    zoomedImage_ = editor_.previewCut_;
    const SizeF container = sizeOf(editor_.ui_->vwPreviewContainer);
    setFrame(editor_.ui_->vwImageContainer, {0, 0, container.width, container.height});
    scaledImageSize_ = fittedImageSize(editor_.previewCut_->size(), container, zoom_.factor());
    setFrame(editor_.ui_->imgPreviewPhoto, centredFrame(container, scaledImageSize_));
    showScaledPreview();
}

void PreviewView::applyZoomLimits() {
    const ZoomButtonStates states = zoomButtonStates(zoom_.factor());
    if (states.zoomIn) {
        editor_.ui_->btnZoomIn->setEnabled(*states.zoomIn);
    }
    if (states.zoomOut) {
        editor_.ui_->btnZoomOut->setEnabled(*states.zoomOut);
    }
}

void PreviewView::updateZoomButtons(bool available) {
    editor_.ui_->btnZoomIn->setEnabled(available);
    editor_.ui_->btnZoomOut->setEnabled(available);
    if (available) {
        applyZoomLimits();
    }
}

void PreviewView::scalePreviewToUpdatedSize() {
    applyZoomLimits();
    if (!editor_.runs_.photo() || scaledImageSize_.width <= 0 || scaledImageSize_.height <= 0) {
        return;
    }
    // Scaling a large photo takes longer than a frame: it is done off the main
    // thread. Meanwhile the preview stretches the picture it has to the new
    // frame, and a cut asked for meanwhile waits for the exact picture.
    const SizeF size{std::round(scaledImageSize_.width), std::round(scaledImageSize_.height)};
    const PictureRef original = editor_.runs_.photo();
    const std::uint64_t serial = ++scaleSerial_;
    previewFit_.scalingStarted();
    editor_.tasks_.start([this, original, size, serial, display = editor_.displayColour_](
                             const BackgroundTasks::TokenRef& token) {
        const PictureRef scaled = scaleImage(pictureView(original), size);
        const QImage image = scaled && scaled->isValid() ? display.screenImage(*scaled) : QImage();
        BackgroundTasks::handOver(token, [this, scaled, image, serial, original] {
            if (serial != scaleSerial_ || original != editor_.runs_.photo()) {
                return; // a later step asked for another size
            }
            const bool cutWaited = previewFit_.scaled();
            imgPreviewSizeScaled_ = scaled;
            // The preview shows the photo at preview size, not the full photo;
            // converted for the screen once, here.
            scaledPreviewPixmap_ = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
            showScaledPreview();
            if (cutWaited) {
                editor_.queueVisiblePartCut();
            }
        });
    });
}

void PreviewView::showScaledPreview() {
    if (scaledPreviewPixmap_.isNull()) {
        editor_.ui_->imgPreviewPhoto->clear();
    } else {
        editor_.ui_->imgPreviewPhoto->setPixmap(scaledPreviewPixmap_);
    }
}

void PreviewView::applyZoomStep() {
    editor_.ui_->txtZoomLevel->setText(zoomLabelText(editor_.localized("ZOOM"), zoom_.factor()));
    zoomPreviewsWithCurrentZoomFactor();
    scalePreviewToUpdatedSize();
    startTimerEvent();
}

bool PreviewView::zoomAvailable() const {
    // During a run the step is taken at once and shown in the zoom label; the
    // view is fitted to the last one asked for when the run has ended. While a
    // photo is being decoded there is nothing to zoom yet.
    return !MainScreenViewController::owner().arraySelectedImagesToProcess().empty() &&
           editor_.runState_.mode() != EditorMode::Decoding && !editor_.runState_.exporting();
}

void PreviewView::btnZoomInTapped() {
    if (zoomAvailable() && zoom_.stepIn()) {
        applyZoomStep();
    }
}

void PreviewView::btnZoomOutTapped() {
    if (zoomAvailable() && zoom_.stepOut()) {
        applyZoomStep();
    }
}

void PreviewView::zoomToActualSize() {
    if (zoomAvailable() && zoom_.actualSize()) {
        applyZoomStep();
    }
}

void PreviewView::scrollWheelView(QWheelEvent* event) {
    // The editing extension does not zoom with the wheel.
    if (event == nullptr || editor_.role_ != EditorRole::Application) {
        return;
    }
    // Without a photo there is nothing to zoom.
    if (!editor_.imageLoaded()) {
        return;
    }
    // One zoom step per notch of the wheel; parts of a notch add up.
    if (zoom_.wheel(event->angleDelta().y())) {
        applyZoomStep();
    }
    editor_.ui_->vwDragging->setCursor(Qt::OpenHandCursor);
}

PointF PreviewView::previewPoint(QMouseEvent* event) const {
    // The event's position in the preview container, origin at the lower left.
    const QPoint p =
        editor_.ui_->vwPreviewContainer->mapFromGlobal(event->globalPosition().toPoint());
    return {double(p.x()), double(editor_.ui_->vwPreviewContainer->height() - p.y())};
}

void PreviewView::previewMouseDown(QMouseEvent* event) {
    if (editor_.runState_.runInProgress() || timer_->isActive() || !editor_.imageLoaded()) {
        return;
    }
    if (zoom_.press(previewPoint(event), frameOf(editor_.ui_->imgPreviewPhoto),
                    sizeOf(editor_.ui_->vwImageContainer),
                    sizeOf(editor_.ui_->vwPreviewContainer))) {
        editor_.imgFilteredOriginal_.reset();
        editor_.ui_->vwDenoisedPreview->hide();
        editor_.ui_->vwDragging->setCursor(Qt::OpenHandCursor);
    }
}

void PreviewView::previewMouseDragged(QMouseEvent* event) {
    if (editor_.runState_.runInProgress()) {
        return;
    }
    const ZoomPan::Drag drag =
        zoom_.drag(previewPoint(event), frameOf(editor_.ui_->imgPreviewPhoto),
                   sizeOf(editor_.ui_->vwImageContainer), sizeOf(editor_.ui_->vwPreviewContainer));
    if (!drag.tracking) {
        return;
    }
    if (drag.moved) {
        editor_.imgFilteredOriginal_.reset();
        editor_.ui_->vwDenoisedPreview->hide();
        setFrame(editor_.ui_->imgPreviewPhoto, drag.frame);
        editor_.ui_->vwDragging->setCursor(Qt::ClosedHandCursor);
    }
    startTimerEvent();
}

void PreviewView::previewMouseUp(QMouseEvent* /*event*/) {
    if (editor_.runState_.runInProgress()) {
        return;
    }
    const ZoomPan::Release ended = zoom_.release();
    if (ended == ZoomPan::Release::Pan) {
        stopTimerEvent();
        if (overflows(frameOf(editor_.ui_->imgPreviewPhoto),
                      sizeOf(editor_.ui_->vwImageContainer))) {
            editor_.previewCut_ = zoomedImage_;
            editor_.queueVisiblePartCut();
        }
    } else if (ended == ZoomPan::Release::Click) {
        editor_.imgFilteredOriginal_ = editor_.beforeSplitPicture_;
        stopTimerEvent();
        editor_.composeDeliveredPreview();
    }
    editor_.ui_->vwDragging->setCursor(Qt::ArrowCursor);
}

void PreviewView::windowDidResize() {
    if (!editor_.imageLoaded()) {
        return;
    }
    if (editor_.runState_.runInProgress()) {
        editor_.runState_.defer(DeferredWork::Refit); // fitted again when the run has ended
        return;
    }
    previewFit_.liveResizeStep();
    zoomPreviewsWithCurrentZoomFactor();
}

void PreviewView::windowDidEndLiveResize() {
    if (!editor_.imageLoaded()) {
        return;
    }
    if (editor_.runState_.runInProgress()) {
        editor_.runState_.defer(DeferredWork::Refit);
        return;
    }
    previewFit_.liveResizeEnded();
    previewFit_.sizeChanged();
    scalePreviewToUpdatedSize();
    editor_.queueVisiblePartCut();
}

// ---- Re-cut after zoom and pan ----------------------------------------------------

void PreviewView::startTimerEvent() {
    timer_->start(500);
}

void PreviewView::stopTimerEvent() {
    timer_->stop();
}

bool PreviewView::recutPending() const {
    return timer_->isActive();
}

void PreviewView::performHdrOperation() {
    timer_->stop();
    zoom_.endGesture();
    editor_.previewCut_ = zoomedImage_;
    showScaledPreview();
    editor_.queueVisiblePartCut();
}

// ---- Styles and the split divider --------------------------------------------------

float PreviewView::dividerPosition() const {
    return float(editor_.ui_->splitView->positionOfDividerAtIndex(0));
}

void PreviewView::btnSingleSplitDualModeTapped(int tag) {
    QAbstractButton* sender = tag == 0 ? static_cast<QAbstractButton*>(editor_.ui_->btnSingleMode)
                                       : static_cast<QAbstractButton*>(editor_.ui_->btnSplitMode);
    if (previewFit_.changing()) {
        sender->setChecked(false);
        return;
    }
    editor_.ui_->btnSingleMode->setChecked(false);
    editor_.ui_->btnSplitMode->setChecked(false);
    sender->setChecked(true);
    if (previewStyle_ != tag) {
        previewStyle_ = tag;
        customizeSubviewsForStyle(tag);
    }
}

void PreviewView::customizeSubviewsForStyle(std::int64_t style) {
    if (style == 0) {
        editor_.ui_->splitView->hide();
        editor_.ui_->imgFilteredImgVWLeft->hide();
    } else if (style == 1) {
        editor_.ui_->splitView->show();
        editor_.ui_->splitView->raise();
        editor_.ui_->imgFilteredImgVWLeft->show();
    }
    editor_.ui_->txtBgPreviewContainer->hide();
}

void PreviewView::configureMainVerticalSplitView() {
    auto* split = editor_.ui_->splitView;
    if (!imgPreviewSizeScaled_) {
        split->hide();
        return;
    }
    const RectF frame = splitViewFrame(sizeOf(editor_.ui_->vwImageContainer), scaledImageSize_);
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

void PreviewView::updateSplitViewMask() {
    // Only the divider takes the mouse; the rest of the preview is for panning and dropping.
    auto* split = editor_.ui_->splitView;
    if (split->count() < 2) {
        return;
    }
    split->setMask(QRegion(split->handle(1)->geometry()));
}

void PreviewView::splitViewPositionChanged() {
    const float position = dividerPosition();
    updateSplitViewMask();
    if (position == splitViewXPos_ || editor_.runState_.runInProgress()) {
        return;
    }
    splitViewXPos_ = position;
    editor_.setupPreviewOnMovingSplitviewDivider();
    const int width = editor_.ui_->splitView->width();
    if (width > 0) {
        lastSplitViewDividerPosPercent_ = position * 100.0F / float(width);
    }
}

void PreviewView::raiseOverlays() {
    editor_.ui_->vwDragging->raise();
    if (previewStyle_ == 1 && !editor_.ui_->splitView->isHidden()) {
        editor_.ui_->splitView->raise();
    }
}

} // namespace lumivo
