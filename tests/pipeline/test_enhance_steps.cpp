#include "pipeline/EnhanceSteps.h"

#include <gtest/gtest.h>
#include <limits>

namespace lumivo {
namespace {

TEST(EngineSwitchRule, AmountDecidesTheHdrStepAndItsLevel) {
    struct Case {
        float amount;
        bool hdr;
        int level;
    };
    const Case cases[] = {
        {0.0f, false, 0},
        {10.0f, false, 1},
        {10.5f, true, 1},
        {15.0f, true, 1},
        {19.99f, true, 1},
        {20.0f, true, 2},
        {39.9f, true, 3},
        {100.0f, true, 10},
        {-25.0f, false, -2},
        {std::numeric_limits<float>::quiet_NaN(), false, 0},
        {std::numeric_limits<float>::infinity(), true, std::numeric_limits<int>::max() / 10},
    };
    for (const Case& c : cases) {
        const EngineSwitches s = engineSwitchesFor(c.amount, true, false);
        EXPECT_EQ(s.hdr, c.hdr) << c.amount;
        EXPECT_EQ(s.level, c.level) << c.amount;
        EXPECT_EQ(engineLevelFor(c.amount), c.level) << c.amount;
        EXPECT_TRUE(s.colour);
        EXPECT_FALSE(s.contrast);
    }
}

TEST(EngineSwitchRule, RecordSwitchesAndNoEnhance) {
    SettingObject record;
    record.setHdrAmount(BoxedValue::ofFloat(35.0f));
    record.setApplyColorCorrection(BoxedValue::ofBool(false));
    record.setApplyContrastCorrection(BoxedValue::ofBool(true));
    EXPECT_EQ(engineSwitchesFor(record),
              (EngineSwitches{.hdr = true, .level = 3, .colour = false, .contrast = true}));
    EXPECT_EQ(engineSwitchesFor(record, true),
              (EngineSwitches{.hdr = false, .level = 3, .colour = false, .contrast = false}));
}

TEST(EnhanceAndAdjust, NoPictureIsAnErrorNotACrash) {
    std::string error;
    EXPECT_EQ(
        enhanceAndAdjust(nullptr, engineSwitchesFor(15.0f, true, false), SettingObject{}, &error),
        nullptr);
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace lumivo
