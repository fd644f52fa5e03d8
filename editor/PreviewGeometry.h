// The preview's arithmetic: the preview area, the fit of the photo at a zoom
// factor, the zoom steps, the split view's placement and the "before" crop.
// Rectangles have their origin at the lower left, as the rest of the geometry
// code; the controller converts to widget coordinates when it places views.
#pragma once

#include "platform/Picture.h"

#include <optional>

namespace lumivo {

// The preview area inside a main container of the given size: at most
// 1500 wide and 1190 high, centred horizontally and raised by 5 points.
RectF previewContainerFrame(SizeF mainContainer);

// The whole photo's size in the preview at `factor`, fitted into the container.
SizeF fittedImageSize(SizeF photo, SizeF container, float factor);

// A frame of `size` centred in a container of `container`'s size.
RectF centredFrame(SizeF container, SizeF size);

inline constexpr float kMinimumZoom = 0.5F;
inline constexpr float kMaximumZoom = 2.0F;

// One zoom-button step: the factor plus `delta` in double precision, stored as a float.
float zoomButtonStep(float factor, double delta);
// One wheel step: like the button step but held to the zoom limits.
float zoomWheelStep(float factor, double delta);

// Whole wheel notches (120 units each) in the vertical delta of a wheel event
// added to the part of a notch left over from earlier events.
struct WheelSteps {
    int steps = 0;     // positive zooms in, negative zooms out
    int remainder = 0; // the part of a notch carried to the next event
};
WheelSteps wheelZoomSteps(int remainder, int angleDelta);

// Which zoom buttons a factor enables; nullopt leaves the button as it is.
struct ZoomButtonStates {
    std::optional<bool> zoomIn;
    std::optional<bool> zoomOut;
};
ZoomButtonStates zoomButtonStates(float factor);

// The split view's frame over the scaled photo in the image container.
RectF splitViewFrame(SizeF imageContainer, SizeF scaledImage);

// A stored divider percentage brought into use: 0 (unset) becomes 50, 90 or
// more becomes 90.
float normalisedDividerPercent(float storedPercent);

// The width of the "before" crop for a divider at `dividerPosition` over a
// reference image of `referenceWidth` in a container `containerWidth` wide;
// nullopt when no crop is made (no height, or a zero width).
std::optional<float> beforeCropWidth(float dividerPosition, double containerWidth,
                                     double referenceWidth, double imageHeight);

// What part of the scaled photo the visible-part cut takes.
struct VisibleCut {
    // The crop rectangle in the scaled photo's coordinates (origin lower left):
    // the part of the photo that the container shows. A photo that overflows in
    // both directions is cut exactly as the container shows it, so the cut
    // never depends on how the widgets happen to be drawn.
    RectF crop;
};
// `imageFrame` is the photo's frame in the image container (origin lower left).
VisibleCut visibleCut(RectF imageFrame, SizeF imageContainer, SizeF source);

// True when the photo's frame overflows the container in width or height.
bool overflows(RectF imageFrame, SizeF container);

// The editor's window frame in a screen's visible frame (origin lower left):
// inset by a fifteenth of the width and a twentieth of the height, at least
// 1300 wide.
RectF editorWindowFrame(RectF visibleFrame);

} // namespace lumivo
