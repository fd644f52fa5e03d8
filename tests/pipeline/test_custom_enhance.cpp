#include "PipelineTestSupport.h"
#include "pipeline/CustomEnhance.h"

#include <cmath>
#include <future>
#include <gtest/gtest.h>
#include <limits>

namespace lumivo {
namespace {

using namespace lumivo::testing;
using F = SettingField;

// The value of one input of the only global filter of a plan.
FilterValue onlyInput(const EnhancePlan& plan, const std::string& key) {
    EXPECT_EQ(plan.globals.size(), 1u);
    if (plan.globals.empty()) {
        return {};
    }
    for (const auto& [k, v] : plan.globals.front().inputs()) {
        if (k == key) {
            return v;
        }
    }
    ADD_FAILURE() << "no input " << key;
    return {};
}

double number(const FilterValue& v) {
    return std::get<double>(v);
}

TEST(Plan, DefaultsApplyNothing) {
    const EnhancePlan plan = planCustomEnhance(SettingObject(), 1000, 800);
    EXPECT_TRUE(plan.globals.empty());
    EXPECT_TRUE(plan.bands.empty());
    EXPECT_FALSE(plan.glow);
    EXPECT_FALSE(plan.vignette);
}

TEST(Plan, DerivedInputsFollowTheirPrecisionRules) {
    struct Case {
        SettingObject record;
        double width;
        const char* filter;
        std::string key;
        double expected;
    };
    const Case cases[] = {
        {with({{F::contrastAmmount, 8}}), 700, "ColorControls", "inputContrast", 1.01f},
        {with({{F::saturateAmmount, 0}}), 700, "ColorControls", "inputSaturation", 0.0},
        {with({{F::saturateAmmount, 100}}), 700, "ColorControls", "inputSaturation", 2.0},
        {with({{F::shadowAmmount, 1}}), 700, "HighlightShadowAdjust", "inputShadowAmount", 0.01f},
        {with({{F::shadowAmmount, 1}}), 700, "HighlightShadowAdjust", "inputHighlightAmount", 1.0},
        {with({{F::brightnessAmmount, 3}}), 700, "ColorControls", "inputBrightness", 0.003f},
        {with({{F::exposureAmmount, 5}}), 700, "ExposureAdjust", "inputEV", 0.2f},
        {with({{F::gammaAmount, -25}}), 700, "GammaAdjust", "inputPower", 0.0},
        {with({{F::hueAmmount, 114.65f}}), 700, "HueAdjust", "inputAngle", 1.0},
        {with({{F::sharpnessAmmount, 50}}), 1400, "SharpenLuminance", "inputSharpness", 2.0},
        {with({{F::softnessAmmount, 50}}), 1400, "GaussianBlur", "inputRadius", 2.0},
        {with({{F::sharpnessAmmount, 50}}), 700, "SharpenLuminance", "inputSharpness", 1.0},
        {with({{F::softnessAmmount, 50}}), 700, "GaussianBlur", "inputRadius", 1.0},
        {with({{F::softnessAmmount, 7}}), 1000, "GaussianBlur", "inputRadius",
         7.0f * float(1000.0 / 700.0) / 50.0f},
        {with({{F::vibranceAmmount, 30}}), 700, "Vibrance", "inputAmount", 0.3f},
        // Values where computing in double and rounding once differs from 32-bit arithmetic.
        {with({{F::contrastAmmount, 50.74f}}), 700, "ColorControls", "inputContrast",
         1.0634249448776245},
        {with({{F::gammaAmount, 1.59f}}), 700, "GammaAdjust", "inputPower", 1.063599944114685},
        {with({{F::hueAmmount, 0.21f}}), 700, "HueAdjust", "inputAngle", 0.0018316615605726838},
        {with({{F::sharpnessAmmount, 0.03f}}), 1000, "SharpenLuminance", "inputSharpness",
         0.0008571429061703384},
        {with({{F::denoiseAmmount, 20}}), 700, "NoiseReduction", "inputNoiseLevel", 0.02f},
    };
    for (const Case& c : cases) {
        const EnhancePlan plan = planCustomEnhance(c.record, c.width, 100);
        ASSERT_EQ(plan.globals.size(), 1u) << c.filter << " " << c.key;
        EXPECT_EQ(plan.globals.front().name(), c.filter);
        EXPECT_EQ(number(onlyInput(plan, c.key)), c.expected) << c.filter << " " << c.key;
    }
    // The blur's plan holds only its radius: every other input keeps the filter's default.
    const EnhancePlan blur = planCustomEnhance(with({{F::softnessAmmount, 1}}), 700, 1);
    ASSERT_EQ(blur.globals.size(), 1u);
    EXPECT_EQ(blur.globals[0].inputs(), (std::vector<std::pair<std::string, FilterValue>>{
                                            {"inputRadius", FilterValue{double(1.0f / 50.0f)}}}));
}

TEST(Plan, TemperatureAndTintTargets) {
    // Computed in double and rounded once: 14692.5, where 32-bit steps give 14692.500977.
    EXPECT_EQ(
        onlyInput(planCustomEnhance(with({{F::tempAmount, 327.7f}}), 700, 1), "inputTargetNeutral"),
        FilterValue(FilterVector{14692.5, 0}));
    EXPECT_EQ(
        onlyInput(planCustomEnhance(with({{F::tempAmount, 1}}), 700, 1), "inputTargetNeutral"),
        FilterValue(FilterVector{6525, 0}));
    EXPECT_EQ(
        onlyInput(planCustomEnhance(with({{F::tintAmount, 1}}), 700, 1), "inputTargetNeutral"),
        FilterValue(FilterVector{6500, 4}));
    EXPECT_EQ(onlyInput(planCustomEnhance(with({{F::tintAmount, 1}}), 700, 1), "inputNeutral"),
              FilterValue(FilterVector{6500, 0}));
}

TEST(Plan, IdentityTestsSkipNeutralAmounts) {
    // Highlights at 100 with no shadow skip the filter; the k factor is 0 for width 0.
    EXPECT_TRUE(planCustomEnhance(with({{F::highlightAmmount, 100}}), 700, 1).globals.empty());
    EXPECT_TRUE(planCustomEnhance(with({{F::sharpnessAmmount, 50}, {F::softnessAmmount, 50}}), 0, 0)
                    .globals.empty());
    // A tiny contrast that does not survive 32-bit rounding is neutral.
    EXPECT_TRUE(planCustomEnhance(with({{F::contrastAmmount, 1e-6f}}), 700, 1).globals.empty());
    // A bare record: absent amounts read 0, so saturation 0 and highlight 0 apply.
    const EnhancePlan bare = planCustomEnhance(SettingObject::bare(), 700, 1);
    ASSERT_EQ(bare.globals.size(), 2u);
    EXPECT_EQ(bare.globals[0].name(), "HighlightShadowAdjust");
    EXPECT_EQ(bare.globals[1].name(), "ColorControls");
}

TEST(Plan, OrderOfEverything) {
    SettingObject record;
    for (SettingField f : allSettingFields()) {
        if (!isTextSettingField(f)) {
            record.setField(f, BoxedValue::ofFloat(3.0f));
        }
    }
    const EnhancePlan plan = planCustomEnhance(record, 1000, 800);
    const char* const names[] = {"ColorControls",      "HighlightShadowAdjust",
                                 "ColorControls",      "ExposureAdjust",
                                 "SharpenLuminance",   "GaussianBlur",
                                 "TemperatureAndTint", "Vibrance",
                                 "GammaAdjust",        "HueAdjust",
                                 "ColorControls",      "NoiseReduction"};
    ASSERT_EQ(plan.globals.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(plan.globals[i].name(), names[i]) << i;
    }
    ASSERT_EQ(plan.bands.size(), 18u);
    const ColorBand order[] = {ColorBand::Red,    ColorBand::Green, ColorBand::Blue,
                               ColorBand::Yellow, ColorBand::Cyan,  ColorBand::Violet};
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(int(plan.bands[i].operation), i / 6) << i;
        EXPECT_EQ(plan.bands[i].band, order[i % 6]) << i;
    }
    ASSERT_TRUE(plan.glow);
    EXPECT_EQ(*plan.glow, 0.3f);
}

TEST(Plan, VignetteGeometry) {
    const EnhancePlan plan = planCustomEnhance(
        with({{F::vignetteAmount, 50}, {F::vignetteSizeAmmount, 100}}), 1000, 800);
    ASSERT_TRUE(plan.vignette);
    EXPECT_EQ(plan.vignette->centre, (PointF{500, 400}));
    EXPECT_EQ(plan.vignette->radius, 500.0f);
    EXPECT_EQ(plan.vignette->intensity, 0.5f);
    EXPECT_FALSE(
        planCustomEnhance(with({{F::vignetteSizeAmmount, 77}}), 1000, 800).vignette.has_value());
}

TEST(CustomEnhance, DefaultsGiveACopyOfTheSource) {
    PictureRef src = pattern(40, 30);
    const cv::Mat before = src->pixels().clone();
    PictureRef out = customEnhanceImageWithPresetObject(src, SettingObject());
    ASSERT_TRUE(out);
    EXPECT_NE(out.get(), src.get());
    EXPECT_EQ(out->size(), src->size());
    EXPECT_TRUE(sameBytes(out->pixels(), before));
    EXPECT_NE(out->pixels().data, src->pixels().data);
    EXPECT_TRUE(sameBytes(src->pixels(), before)) << "the source is not changed";
}

TEST(CustomEnhance, AbsentOrUnconvertibleSourceGivesNone) {
    EXPECT_FALSE(customEnhanceImageWithPresetObject(nullptr, with({{F::exposureAmmount, 10}})));
    EXPECT_FALSE(customEnhanceImageWithPresetObject(std::make_shared<Picture>(), SettingObject()));
}

TEST(CustomEnhance, SoftnessDoesNotEnlargeAndLogicalSizeRules) {
    PictureRef src = pattern(35, 21);
    PictureRef out = customEnhanceImageWithPresetObject(src, with({{F::softnessAmmount, 100}}));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->pixelWidth(), 35);
    EXPECT_EQ(out->pixelHeight(), 21);
    // Logical size decides the result's size.
    PictureRef dense = makePicture(pattern(40, 20)->pixels(), {20.0, 10.0});
    PictureRef half = customEnhanceImageWithPresetObject(dense, SettingObject());
    EXPECT_EQ(half->size(), (SizeF{20, 10}));
    EXPECT_EQ(half->pixelWidth(), 20);
}

TEST(CustomEnhance, BareRecordTurnsThePictureGrey) {
    PictureRef src = solid(6, 4, {200, 60, 30, 255});
    PictureRef out = customEnhanceImageWithPresetObject(src, SettingObject::bare());
    const cv::Vec4b px = at(out, 2, 2);
    EXPECT_EQ(px[0], px[1]);
    EXPECT_EQ(px[1], px[2]);
}

TEST(CustomEnhance, AFilterWithoutOutputDropsTheEffectsBeforeIt) {
    PictureRef src = pattern(12, 9);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    PictureRef contrast =
        customEnhanceImageWithPresetObject(src, with({{F::contrastAmmount, 400}}));
    EXPECT_FALSE(sameBytes(contrast->pixels(), src->pixels()));
    PictureRef lost = customEnhanceImageWithPresetObject(
        src, with({{F::contrastAmmount, 400}, {F::exposureAmmount, nan}}));
    EXPECT_TRUE(sameBytes(lost->pixels(), src->pixels()));
    // A later filter reads the base image again.
    PictureRef later = customEnhanceImageWithPresetObject(
        src, with({{F::contrastAmmount, 400}, {F::exposureAmmount, nan}, {F::hueAmmount, 50}}));
    PictureRef hueOnly = customEnhanceImageWithPresetObject(src, with({{F::hueAmmount, 50}}));
    EXPECT_TRUE(sameBytes(later->pixels(), hueOnly->pixels()));
}

TEST(CustomEnhance, EveryStageChangesThePicture) {
    PictureRef src = pattern(50, 40);
    const std::pair<SettingField, float> amounts[] = {
        {F::contrastAmmount, 100},
        {F::highlightAmmount, 50},
        {F::shadowAmmount, 50},
        {F::brightnessAmmount, 50},
        {F::exposureAmmount, 10},
        {F::sharpnessAmmount, 50},
        {F::softnessAmmount, 700},
        {F::tempAmount, 40},
        {F::tintAmount, 20},
        {F::vibranceAmmount, 50},
        {F::gammaAmount, 10},
        {F::hueAmmount, 30},
        {F::saturateAmmount, 70},
        {F::denoiseAmmount, 50},
        {F::redColorAmmountHue, 60},
        {F::blueColorAmmountSaturation, 60},
        {F::greenColorAmmountLuminance, 60},
        {F::glowAmmount, 60},
        {F::vignetteAmount, 80},
    };
    for (const auto& [field, value] : amounts) {
        SettingObject record = with({{field, value}});
        if (field == F::vignetteAmount) {
            record.setVignetteSizeAmmount(BoxedValue::ofFloat(20.0f));
        }
        PictureRef out = customEnhanceImageWithPresetObject(src, record);
        ASSERT_TRUE(out) << settingFieldName(field);
        EXPECT_EQ(out->size(), src->size());
        EXPECT_FALSE(sameBytes(out->pixels(), src->pixels())) << settingFieldName(field);
    }
}

TEST(CustomEnhance, BandsApplyHueFirstLuminanceLast) {
    PictureRef red = solid(4, 4, {255, 0, 0, 255});
    // Hue turns red into the yellows, so the red luminance that follows no longer applies.
    PictureRef both = customEnhanceImageWithPresetObject(
        red, with({{F::redColorAmmountHue, 100}, {F::redColorAmmountLuminance, 300}}));
    PictureRef hueOnly =
        customEnhanceImageWithPresetObject(red, with({{F::redColorAmmountHue, 100}}));
    EXPECT_TRUE(sameBytes(both->pixels(), hueOnly->pixels()));
    // colorFilterMode is not read.
    SettingObject tabbed = with({{F::redColorAmmountHue, 100}, {F::redColorAmmountLuminance, 300}});
    tabbed.setColorFilterMode(BoxedValue::ofInteger(2));
    EXPECT_TRUE(
        sameBytes(customEnhanceImageWithPresetObject(red, tabbed)->pixels(), hueOnly->pixels()));
}

} // namespace
} // namespace lumivo
