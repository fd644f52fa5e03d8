// PreviewView: the preview area's zoom and pan.
//
// It fits the photo to the preview area at the zoom factor, scales it to that
// size off the main thread, pans an overflowing photo within its edges, follows
// the window's resizing, and cuts the visible part again half a second after
// the last zoom or pan step. It also holds the preview's style (the result
// alone or split) and the split divider. The controller is the editor's own part: it
// reaches the editor's run state, pictures and preview widgets through its
// back-reference.
#pragma once

#include "editor/PreviewFit.h"
#include "editor/ZoomPan.h"
#include "platform/Picture.h"

#include <QObject>
#include <QPixmap>
#include <cstdint>
#include <memory>
#include <utility>

class QMouseEvent;
class QTimer;
class QWheelEvent;

namespace lumivo {

class MainScreenViewController;
class CustomSplitViewDelegate;

class PreviewView : public QObject {
    Q_OBJECT
public:
    explicit PreviewView(MainScreenViewController& editor);
    ~PreviewView() override;

    // The zoom buttons, Ctrl+0 (back to 100 %) and the wheel.
    void btnZoomInTapped();
    void btnZoomOutTapped();
    void zoomToActualSize();
    void scrollWheelView(QWheelEvent* event);
    // Panning with the mouse; a click without a drag shows the photo unprocessed.
    void previewMouseDown(QMouseEvent* event);
    void previewMouseDragged(QMouseEvent* event);
    void previewMouseUp(QMouseEvent* event);
    // The window's live resizing: each step, then its end.
    void windowDidResize();
    void windowDidEndLiveResize();

    // The preview area inside the editor's main container.
    void setupPreviewContainerFrame();
    // Fits the photo to the preview area at the zoom factor.
    void zoomPreviewsWithCurrentZoomFactor();
    // Scales the photo to its fitted size off the main thread.
    void scalePreviewToUpdatedSize();
    // Shows the photo at preview size from its ready-made pixmap.
    void showScaledPreview();
    // Zoom − and + on where the zoom level allows it, or both off (no photo, a save running).
    void updateZoomButtons(bool available);

    // The re-cut half a second after the last zoom or pan step.
    void startTimerEvent();
    void stopTimerEvent();
    void performHdrOperation();
    bool recutPending() const;

    // The style buttons: 0 the result alone, 1 split with the divider.
    void btnSingleSplitDualModeTapped(int tag);
    void customizeSubviewsForStyle(std::int64_t style);
    std::int64_t previewStyle() const { return previewStyle_; }
    void setPreviewStyle(std::int64_t style) { previewStyle_ = style; }
    // The split view over the photo, its divider where the user left it.
    void configureMainVerticalSplitView();
    // The divider moved: the unprocessed side is cropped anew.
    void splitViewPositionChanged();
    float dividerPosition() const;
    // The drop target, and the divider in split style, over the pictures.
    void raiseOverlays();

    // Between a change of the view's size or zoom and the run that shows it.
    PreviewFit& fit() { return previewFit_; }
    const PreviewFit& fit() const { return previewFit_; }
    // The photo the zoom and pan steps show until the next cut.
    void setZoomedImage(PictureRef picture) { zoomedImage_ = std::move(picture); }

    float zoomFactor() const { return zoom_.factor(); }
    void resetZoom() { zoom_.reset(); }
    // The photo's size in the preview at the zoom factor.
    SizeF scaledImageSize() const { return scaledImageSize_; }
    // The photo scaled to that size (null until the first scaling has delivered).
    PictureRef imgPreviewSizeScaled() const { return imgPreviewSizeScaled_; }

private:
    void applyZoomStep();
    // A zoom step can be taken now (a photo is shown, no save is running).
    bool zoomAvailable() const;
    // Turns off the button of a direction the zoom level has reached the limit of.
    void applyZoomLimits();
    PointF previewPoint(QMouseEvent* event) const;
    void updateSplitViewMask();

    MainScreenViewController& editor_;
    ZoomPan zoom_;
    QTimer* timer_; // re-cut after zoom and pan
    SizeF scaledImageSize_;
    PreviewFit previewFit_;
    PictureRef zoomedImage_;
    PictureRef imgPreviewSizeScaled_;
    QPixmap scaledPreviewPixmap_; // imgPreviewSizeScaled_ as the screen draws it
    // Only the latest of overlapping background scalings is shown.
    std::uint64_t scaleSerial_ = 0;
    std::int64_t previewStyle_ = 0;
    float lastSplitViewDividerPosPercent_ = 0.0F;
    float splitViewXPos_ = 0.0F;
    std::unique_ptr<CustomSplitViewDelegate> splitViewDelegate_;
};

} // namespace lumivo
