// FloatSlider: a horizontal slider that holds a 32-bit float value.
//
// The adjustment panel's sliders carry float amounts (an enhancement amount of
// 10.5 is not the same as 10). A QSlider only knows integer positions, so this
// class keeps the exact float value beside a fine integer position that the
// handle shows. Values set from code are kept exactly; values the user picks
// come from the handle's position.
#pragma once

#include "widgets/CustomSlider.h"

namespace lumivo {

class FloatSlider : public CustomSlider {
    Q_OBJECT
public:
    explicit FloatSlider(QWidget* parent = nullptr);

    // Sets the range; the value is clamped into it.
    void setFloatRange(float minimum, float maximum);
    float floatMinimum() const { return minimum_; }
    float floatMaximum() const { return maximum_; }

    float floatValue() const { return value_; }
    // Sets the value from code (clamped to the range); emits no floatValueChanged.
    void setFloatValue(float value);

signals:
    // The user moved the handle (released it, used the keyboard or the wheel).
    void floatValueChanged(float value);

private:
    void positionChanged(int position);
    int positionFor(float value) const;

    static constexpr int kSteps = 1000;
    float minimum_ = 0.0F;
    float maximum_ = 100.0F;
    float value_ = 0.0F;
    bool settingFromCode_ = false;
};

} // namespace lumivo
