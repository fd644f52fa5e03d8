/*
 * Maps a float range onto handle steps 0 to 1000 and back; in the range 0 to 100, 10.5 sits at
 * step 105.
 */
#include "editor/FloatSlider.h"

#include <algorithm>
#include <cmath>

namespace lumivo {

FloatSlider::FloatSlider(QWidget* parent) : CustomSlider(Qt::Horizontal, parent) {
    QSlider::setRange(0, kSteps);
    // One action per gesture: the value is reported when the handle is let go.
    setTracking(false);
    connect(this, &QSlider::valueChanged, this, &FloatSlider::positionChanged);
}

void FloatSlider::setFloatRange(float minimum, float maximum) {
    minimum_ = std::min(minimum, maximum);
    maximum_ = std::max(minimum, maximum);
    // Clamps again and moves the handle: 50 is step 500 of 0 to 100, but step 250 of 0 to 200.
    setFloatValue(value_);
}

void FloatSlider::setFloatValue(float value) {
    value_ = std::clamp(value, minimum_, maximum_);
    // setValue() calls positionChanged() before it returns. Without the flag, 10.52 would be
    // overwritten by its step's value, 10.5.
    settingFromCode_ = true;
    setSliderPosition(positionFor(value_));
    setValue(positionFor(value_));
    settingFromCode_ = false;
}

int FloatSlider::positionFor(float value) const {
    // An empty range would divide by zero below.
    if (maximum_ <= minimum_) {
        return 0;
    }
    const double share = (double(value) - minimum_) / (double(maximum_) - minimum_);
    return int(std::lround(share * kSteps));
}

void FloatSlider::positionChanged(int position) {
    if (settingFromCode_) {
        return;
    }
    value_ = float(minimum_ + (double(maximum_) - minimum_) * position / kSteps);
    emit floatValueChanged(value_);
}

} // namespace lumivo
