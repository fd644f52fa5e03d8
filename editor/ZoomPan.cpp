#include "editor/ZoomPan.h"

#include "editor/PreviewGeometry.h"

namespace lumivo {

namespace {

bool inside(PointF p, SizeF size) {
    return p.x >= 0 && p.y >= 0 && p.x <= size.width && p.y <= size.height;
}

} // namespace

void ZoomPan::reset() {
    factor_ = 1.0F;
    wheelRemainder_ = 0;
    pressed_ = false;
    panned_ = false;
}

bool ZoomPan::actualSize() {
    if (factor_ == 1.0F) {
        return false;
    }
    factor_ = 1.0F;
    wheelRemainder_ = 0;
    return true;
}

bool ZoomPan::stepIn() {
    if (factor_ >= kMaximumZoom) {
        return false;
    }
    factor_ = zoomButtonStep(factor_, 0.1);
    return true;
}

bool ZoomPan::stepOut() {
    if (factor_ <= kMinimumZoom) {
        return false;
    }
    factor_ = zoomButtonStep(factor_, -0.1);
    return true;
}

bool ZoomPan::wheel(int angleDelta) {
    // An event that carries several notches (the system merges events while
    // the program is busy) takes as many steps.
    const WheelSteps steps = wheelZoomSteps(wheelRemainder_, angleDelta);
    wheelRemainder_ = steps.remainder;
    float factor = factor_;
    for (int i = 0; i < steps.steps; ++i) {
        if (factor < kMaximumZoom) {
            factor = zoomWheelStep(factor, 0.1);
        }
    }
    for (int i = 0; i > steps.steps; --i) {
        if (factor > kMinimumZoom) {
            factor = zoomWheelStep(factor, -0.1);
        }
    }
    const bool changed = factor != factor_;
    factor_ = factor;
    return changed;
}

bool ZoomPan::press(PointF point, RectF frame, SizeF imageContainer, SizeF previewContainer) {
    if (!overflows(frame, imageContainer) || !inside(point, previewContainer)) {
        return false;
    }
    last_ = point;
    pressed_ = true;
    return true;
}

ZoomPan::Drag ZoomPan::drag(PointF point, RectF frame, SizeF container, SizeF previewContainer) {
    Drag result;
    result.frame = frame;
    if (!inside(point, previewContainer) || !pressed_) {
        return result;
    }
    const float wR = float(frame.width / container.width);
    const float hR = float(frame.height / container.height);
    if (!(wR > 1) && !(hR > 1)) {
        return result;
    }
    result.tracking = true;
    bool& moved = result.moved;
    // Both directions at once, then each alone: a move that would bare an
    // edge in one direction still pans in the other.
    auto attempt = [&](bool moveX, bool moveY) {
        const double dx = moveX ? double(float(point.x - last_.x)) : 0.0;
        const double dy = moveY ? double(float(point.y - last_.y)) : 0.0;
        if (moveX && !(frame.x + dx <= 0 && container.width <= frame.x + dx + frame.width)) {
            return;
        }
        if (moveY && !(frame.y + dy <= 0 && container.height <= frame.y + dy + frame.height)) {
            return;
        }
        last_ = point;
        panned_ = true;
        moved = true;
        result.frame.x += dx;
        result.frame.y += dy;
        frame = result.frame;
    };
    if (wR > 1 && hR > 1) {
        attempt(true, true);
    }
    if (wR > 1) {
        attempt(true, false);
    }
    if (hR > 1) {
        attempt(false, true);
    }
    return result;
}

ZoomPan::Release ZoomPan::release() {
    const Release what = panned_ ? Release::Pan : pressed_ ? Release::Click : Release::None;
    pressed_ = false;
    panned_ = false;
    return what;
}

void ZoomPan::endGesture() {
    pressed_ = false;
    panned_ = false;
}

} // namespace lumivo
