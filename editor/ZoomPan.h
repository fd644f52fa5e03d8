// ZoomPan: the preview's zoom factor and the pan gesture, without widgets.
//
// The zoom changes in steps of 0.1 between 0.5 and 2: one per button press,
// one per wheel notch (120 units; parts of a notch add up). Panning moves the
// photo's frame with the mouse while the photo overflows its container, never
// so far that an edge of the container shows past the photo. Frames and
// points have their origin at the lower left.
#pragma once

#include "platform/Picture.h"

namespace lumivo {

class ZoomPan {
public:
    float factor() const { return factor_; }
    // Back to 1 with no gesture under way.
    void reset();

    // Back to 100 %; false when already there.
    bool actualSize();
    // One button step; false at the limit.
    bool stepIn();
    bool stepOut();
    // Wheel units; true when the factor changed.
    bool wheel(int angleDelta);

    // A press at `point` of the preview container starts a gesture when the
    // photo's frame overflows the image container and the point is inside the
    // preview container.
    bool press(PointF point, RectF frame, SizeF imageContainer, SizeF previewContainer);
    struct Drag {
        bool tracking = false; // the drag belongs to a gesture over an overflowing photo
        bool moved = false;    // the frame moved
        RectF frame;           // the photo's frame after the drag
    };
    // A drag to `point` with the photo at `frame`.
    Drag drag(PointF point, RectF frame, SizeF imageContainer, SizeF previewContainer);

    enum class Release { None, Click, Pan };
    // What the release ends: nothing, a click without a move, or a pan.
    Release release();
    // The gesture ends without a release (the re-cut timer fired).
    void endGesture();

    bool pressed() const { return pressed_; }
    bool panned() const { return panned_; }

private:
    float factor_ = 1.0F;
    int wheelRemainder_ = 0;
    PointF last_;
    bool pressed_ = false;
    bool panned_ = false;
};

} // namespace lumivo
