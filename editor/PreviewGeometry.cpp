/*
 * Works out sizes, frames and steps for the preview from plain numbers; no function keeps state,
 * so a caller carries the zoom factor and wheel remainder from call to call. A fitted size can be
 * centred with centredFrame(), and that frame then tells overflows() and visibleCut() what the
 * container hides. With the origin at the lower left, a negative x or y means that the photo
 * starts outside the container.
 */
#include "editor/PreviewGeometry.h"

#include <algorithm>
#include <cmath>

namespace lumivo {

RectF previewContainerFrame(SizeF mainContainer) {
    const int w = std::min(int(mainContainer.width), 1500);
    const int h = std::min(int(mainContainer.height), 1200);
    const double x = std::trunc((mainContainer.width - w) * 0.5);
    // A 1600 by 1300 container gives x 50, y 50 + 5 = 55 and a frame of 1500 by 1190.
    const double y = std::trunc((mainContainer.height - h) * 0.5) + 5;
    return {x, y, double(w), double(h - 10)};
}

SizeF fittedImageSize(SizeF photo, SizeF container, float factor) {
    if (container.width <= 0 || container.height <= 0 || photo.width <= 0 || photo.height <= 0) {
        return {};
    }
    const float a = float(photo.width / container.width);
    const float b = float(photo.height / container.height);
    // The side with the larger ratio fills the container: 3000 by 2000 in 1500 by 1200 gives a = 2
    // and b = 1.67, so 1500 by 1000 at factor 1.
    if (b < a) {
        return {double(factor) * container.width, double(factor) * photo.height / a};
    }
    return {double(factor) * photo.width / b, double(factor) * container.height};
}

RectF centredFrame(SizeF container, SizeF size) {
    return {container.width / 2 - size.width / 2, container.height / 2 - size.height / 2,
            size.width, size.height};
}

float zoomButtonStep(float factor, double delta) {
    return float(double(factor) + delta);
}

float zoomWheelStep(float factor, double delta) {
    const float next = float(double(factor) + delta);
    // Only the limit in the direction of the step is applied; a zero delta counts as upward.
    return delta < 0 ? std::max(kMinimumZoom, next) : std::min(kMaximumZoom, next);
}

ZoomButtonStates zoomButtonStates(float factor) {
    if (factor >= kMaximumZoom) {
        return {false, std::nullopt};
    }
    if (factor <= kMinimumZoom) {
        return {std::nullopt, false};
    }
    return {true, true};
}

RectF splitViewFrame(SizeF imageContainer, SizeF scaledImage) {
    float x = float(imageContainer.width / 2 - scaledImage.width / 2);
    double width = scaledImage.width;
    // Only the width is held to the container; a taller photo keeps its full height and a negative
    // y.
    if (x < 0) {
        x = 0;
        width = imageContainer.width;
    }
    const double y = imageContainer.height / 2 - scaledImage.height / 2;
    return {double(x), y, width, scaledImage.height};
}

WheelSteps wheelZoomSteps(int remainder, int angleDelta) {
    constexpr int kNotch = 120;
    // A change of direction drops what was left of a notch the other way.
    if ((remainder > 0 && angleDelta < 0) || (remainder < 0 && angleDelta > 0)) {
        remainder = 0;
    }
    // A remainder of 100 and a delta of 50 give one step and 30 left over; -150 gives -1 and -30.
    const int total = remainder + angleDelta;
    return {total / kNotch, total % kNotch}; // both truncate toward zero
}

float normalisedDividerPercent(float storedPercent) {
    if (storedPercent == 0.0F) {
        return 50.0F;
    }
    if (storedPercent >= 90.0F) {
        return 90.0F;
    }
    return storedPercent;
}

std::optional<float> beforeCropWidth(float dividerPosition, double containerWidth,
                                     double referenceWidth, double imageHeight) {
    float w = dividerPosition > 0 ? dividerPosition : 1.0F;
    if (referenceWidth > 0) {
        const float r = float(containerWidth / referenceWidth);
        if (r < 1.0F) {
            // Adds the half of the overflow hidden at the left: container 600, reference 1000 and
            // divider 300 give 300 + 0.4 * 500 = 500.
            w += (1.0F - r) * float(referenceWidth / 2);
        }
    }
    if (imageHeight == 0 || w == 0) {
        return std::nullopt;
    }
    return std::max(w, 0.0F);
}

VisibleCut visibleCut(RectF imageFrame, SizeF imageContainer, SizeF source) {
    const float wR = float(imageFrame.width / imageContainer.width);
    const float hR = float(imageFrame.height / imageContainer.height);
    VisibleCut cut;
    if (wR > 1 && hR > 1) {
        // Negating the frame's origin turns it into an offset within the photo: x = -200 starts
        // the crop at 200.
        cut.crop = {-imageFrame.x, -imageFrame.y, imageContainer.width, imageContainer.height};
    } else if (hR > 1) {
        cut.crop = {0, -imageFrame.y, source.width, imageContainer.height};
    } else if (wR > 1) {
        cut.crop = {-imageFrame.x, 0, imageContainer.width, source.height};
    } else {
        cut.crop = {0, 0, source.width, source.height};
    }
    return cut;
}

bool overflows(RectF imageFrame, SizeF container) {
    return float(imageFrame.width / container.width) > 1 ||
           float(imageFrame.height / container.height) > 1;
}

RectF editorWindowFrame(RectF visibleFrame) {
    const float mx = float(visibleFrame.width / 15);
    const float my = float(visibleFrame.height / 20);
    // A width of 1440 leaves 1440 - 2 * 96 = 1248, so 1300 is used while the left margin stays 96.
    return {visibleFrame.x + mx, visibleFrame.y + my,
            std::max(1300.0, visibleFrame.width - 2.0 * mx), visibleFrame.height - 2.0 * my};
}

} // namespace lumivo
