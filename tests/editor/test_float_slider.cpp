#include "editor/FloatSlider.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace lumivo {
namespace {

TEST(FloatSlider, KeepsExactValuesSetFromCodeAndClampsThem) {
    FloatSlider slider;
    slider.setFloatRange(10, 100);
    slider.setFloatValue(10.5F);
    EXPECT_EQ(slider.floatValue(), 10.5F);
    slider.setFloatValue(250);
    EXPECT_EQ(slider.floatValue(), 100.0F);
    slider.setFloatValue(-3);
    EXPECT_EQ(slider.floatValue(), 10.0F);
}

TEST(FloatSlider, ReportsUserChangesOnlyWithTheValueOfTheHandle) {
    FloatSlider slider;
    slider.setFloatRange(-100, 100);
    QSignalSpy spy(&slider, &FloatSlider::floatValueChanged);
    slider.setFloatValue(20);
    EXPECT_EQ(spy.count(), 0);
    slider.setFocus();
    QTest::keyClick(&slider, Qt::Key_Right);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_NEAR(slider.floatValue(), 20.2F, 1e-4);
}

} // namespace
} // namespace lumivo
