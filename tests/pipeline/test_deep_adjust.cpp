// The adjustment chain at 16 bits: it looks like the 8-bit chain, keeps the fine levels the
// 8-bit chain cannot hold, and refuses what it cannot work on.
#include "PipelineTestSupport.h"
#include "pipeline/ColorBands.h"
#include "pipeline/CustomEnhance.h"
#include "pipeline/DeepEnhance.h"
#include "pipeline/EnhanceSteps.h"
#include "pipeline/GlowVignette.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace lumivo {
namespace {

using F = SettingField;

using testing::with;

// A photo-like 16-bit RGB picture: every hue across, soft to strong colour downwards,
// lightness waves from dark to near white (so every band and the glow have pixels), and a
// fine grain at levels between the 8-bit ones.
cv::Mat naturalPhoto16(int width = 320, int height = 240) {
    cv::Mat hsv(height, width, CV_32FC3);
    for (int y = 0; y < height; ++y) {
        auto* row = hsv.ptr<cv::Vec3f>(y);
        for (int x = 0; x < width; ++x) {
            const float wave = 0.5f + 0.5f * std::sin(x * 0.05f) * std::cos(y * 0.07f);
            row[x] = cv::Vec3f(360.0f * x / width, 0.15f + 0.75f * y / height, 0.2f + 0.78f * wave);
        }
    }
    cv::Mat rgb;
    cv::cvtColor(hsv, rgb, cv::COLOR_HSV2RGB);
    cv::Mat grain(rgb.size(), CV_32FC3);
    cv::RNG(11).fill(grain, cv::RNG::NORMAL, 0.0, 0.02);
    cv::GaussianBlur(grain, grain, cv::Size(0, 0), 0.8);
    rgb += grain;
    cv::Mat deep;
    rgb.convertTo(deep, CV_16U, 65535.0);
    return deep;
}

cv::Mat toEightBits(const cv::Mat& deep) {
    cv::Mat narrow;
    deep.convertTo(narrow, CV_8U, 1.0 / 257.0);
    return narrow;
}

// The 8-bit chain (neither engine step) on 16-bit pixels reduced to 8 bits: RGB out.
cv::Mat eightBitPath(const cv::Mat& deep, const SettingObject& record) {
    cv::Mat rgba;
    cv::cvtColor(toEightBits(deep), rgba,
                 deep.channels() == 4 ? cv::COLOR_RGBA2mRGBA : cv::COLOR_RGB2RGBA);
    const PictureRef out = enhanceAndAdjust(makePicture(rgba), EngineSwitches{}, record);
    if (!out) {
        ADD_FAILURE() << "the 8-bit path gave no picture";
        return {};
    }
    cv::Mat rgb;
    cv::cvtColor(out->pixels(), rgb, cv::COLOR_RGBA2RGB);
    return rgb;
}

// The 16-bit chain, reduced to 8 bits afterwards: RGB out.
cv::Mat sixteenBitPath(const cv::Mat& deep, const SettingObject& record) {
    std::string error;
    const cv::Mat out = enhanceAndAdjust16(deep.clone(), EngineSwitches{}, record, &error);
    EXPECT_EQ(out.type(), deep.type()) << error;
    if (out.empty()) {
        return {};
    }
    cv::Mat rgb = toEightBits(out);
    if (rgb.channels() == 4) {
        cv::cvtColor(rgb, rgb, cv::COLOR_RGBA2RGB);
    }
    return rgb;
}

double meanDifference(const cv::Mat& a, const cv::Mat& b) {
    return cv::norm(a, b, cv::NORM_L1) / (static_cast<double>(a.total()) * a.channels());
}

// For each group of adjustments, the 16-bit chain reduced to 8 bits lies within 2 levels on
// average of the 8-bit chain on the photo reduced first, and nearer to it than the 8-bit
// chain is to the unadjusted photo (so the adjustment did happen at 16 bits).
TEST(DeepAdjust, LooksLikeTheEightBitChain) {
    struct Case {
        const char* name;
        SettingObject record;
    };
    const SettingObject mixed = with({{F::contrastAmmount, 20},
                                      {F::exposureAmmount, 6},
                                      {F::saturateAmmount, 65},
                                      {F::tempAmount, 15},
                                      {F::sharpnessAmmount, 20},
                                      {F::redColorAmmountHue, 40},
                                      {F::blueColorAmmountSaturation, 50},
                                      {F::greenColorAmmountLuminance, 40},
                                      {F::glowAmmount, 30},
                                      {F::vignetteAmount, 50},
                                      {F::vignetteSizeAmmount, 50}});
    const Case cases[] = {
        {"exposure, brightness, contrast",
         with({{F::contrastAmmount, 30}, {F::brightnessAmmount, 40}, {F::exposureAmmount, 10}})},
        {"highlights and shadows", with({{F::highlightAmmount, 60}, {F::shadowAmmount, 40}})},
        {"saturation, vibrance, hue, gamma", with({{F::saturateAmmount, 80},
                                                   {F::vibranceAmmount, 30},
                                                   {F::hueAmmount, 25},
                                                   {F::gammaAmount, -5}})},
        {"temperature and tint", with({{F::tempAmount, 30}, {F::tintAmount, -6}})},
        {"sharpen", with({{F::sharpnessAmmount, 100}})},
        {"noise reduction", with({{F::denoiseAmmount, 40}})},
        {"blur", with({{F::softnessAmmount, 100}})},
        {"band hues", with({{F::redColorAmmountHue, 60},
                            {F::greenColorAmmountHue, -50},
                            {F::blueColorAmmountHue, 40}})},
        {"band saturations", with({{F::yellowColorAmmountSaturation, 60},
                                   {F::cyanColorAmmountSaturation, -50},
                                   {F::violetColorAmmountSaturation, 40}})},
        {"band luminances", with({{F::redColorAmmountLuminance, 60},
                                  {F::blueColorAmmountLuminance, -60},
                                  {F::greenColorAmmountLuminance, 40}})},
        {"glow", with({{F::glowAmmount, 40}})},
        {"vignette", with({{F::vignetteAmount, 70}, {F::vignetteSizeAmmount, 40}})},
        {"mixed", mixed},
    };
    const cv::Mat rgb = naturalPhoto16();
    cv::Mat rgba;
    cv::cvtColor(rgb, rgba, cv::COLOR_RGB2RGBA); // alpha 65535: opaque
    for (const cv::Mat& photo : {rgb, rgba}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << ", " << photo.channels() << " channels");
            const cv::Mat narrow = eightBitPath(photo, c.record);
            const cv::Mat deep = sixteenBitPath(photo, c.record);
            ASSERT_FALSE(deep.empty());
            const cv::Mat unadjusted = toEightBits(rgb);
            const double mean = meanDifference(deep, narrow);
            const double effect = meanDifference(narrow, unadjusted);
            EXPECT_LE(mean, 2.0);
            EXPECT_LT(mean, effect) << "the 8-bit chain changes the photo by " << effect;
        }
    }
}

// Distinct levels of the first channel.
int levelsOf(const cv::Mat& pixels) {
    cv::Mat plane;
    cv::extractChannel(pixels, plane, 0);
    if (plane.depth() == CV_16U) {
        return static_cast<int>(std::set<int>(plane.begin<ushort>(), plane.end<ushort>()).size());
    }
    return static_cast<int>(std::set<int>(plane.begin<uchar>(), plane.end<uchar>()).size());
}

// A grey ramp of 2,000 consecutive 16-bit levels through adjustments that are not neutral
// keeps at least 1,000 distinct levels (the 8-bit chain holds at most 256).
TEST(DeepAdjust, FineGradientKeepsItsLevels) {
    cv::Mat grey(8, 2000, CV_16UC1);
    for (int x = 0; x < grey.cols; ++x) {
        grey.col(x).setTo(30000 + x);
    }
    cv::Mat ramp;
    cv::cvtColor(grey, ramp, cv::COLOR_GRAY2RGB);
    const SettingObject records[] = {
        with({{F::exposureAmmount, 8}}),
        with({{F::contrastAmmount, 25}, {F::brightnessAmmount, -30}, {F::tempAmount, 20}}),
        with({{F::vignetteAmount, 60}, {F::vignetteSizeAmmount, 80}}),
    };
    for (const SettingObject& record : records) {
        const cv::Mat out = enhanceAndAdjust16(ramp.clone(), EngineSwitches{}, record);
        ASSERT_EQ(out.type(), CV_16UC3);
        EXPECT_GT(cv::norm(out, ramp, cv::NORM_INF), 0.0);
        EXPECT_GE(levelsOf(out), 1000);
        EXPECT_LT(levelsOf(eightBitPath(ramp, record)), 256);
    }
}

// Straight alpha passes through the colour steps, the bands and the vignette unchanged,
// while the colour changes.
TEST(DeepAdjust, AlphaPassesThrough) {
    cv::Mat rgba;
    cv::cvtColor(naturalPhoto16(120, 90), rgba, cv::COLOR_RGB2RGBA);
    cv::Mat alpha(rgba.size(), CV_16UC1);
    cv::randu(alpha, 0, 65536);
    cv::insertChannel(alpha, rgba, 3);
    const SettingObject record = with({{F::exposureAmmount, 10},
                                       {F::saturateAmmount, 70},
                                       {F::redColorAmmountHue, 50},
                                       {F::blueColorAmmountLuminance, 40},
                                       {F::vignetteAmount, 60}});
    const cv::Mat out = enhanceAndAdjust16(rgba.clone(), EngineSwitches{}, record);
    ASSERT_EQ(out.type(), CV_16UC4);
    cv::Mat after;
    cv::extractChannel(out, after, 3);
    EXPECT_EQ(cv::norm(alpha, after, cv::NORM_INF), 0.0);
    EXPECT_GT(cv::norm(out, rgba, cv::NORM_L1) / out.total(), 100.0);
}

// Pixels the 16-bit chain does not work on are refused, never crash.
TEST(DeepAdjust, RefusesOtherLayouts) {
    const SettingObject record = with({{F::exposureAmmount, 10}, {F::glowAmmount, 30}});
    const cv::Mat inputs[] = {cv::Mat(), cv::Mat(4, 4, CV_8UC3, cv::Scalar::all(9)),
                              cv::Mat(4, 4, CV_16UC1, cv::Scalar::all(9)),
                              cv::Mat(4, 4, CV_32FC3, cv::Scalar::all(0.5))};
    for (const cv::Mat& input : inputs) {
        SCOPED_TRACE(input.type());
        std::string error;
        EXPECT_TRUE(enhanceAndAdjust16(input, EngineSwitches{}, record, &error).empty());
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(customEnhancePixels(input, record).empty());
        EXPECT_TRUE(glowImageWithAmount(input, 3.0f).empty());
        EXPECT_TRUE(vignetteWithCenter(input, {2, 2}, 2.0f, 0.5f).empty());
        EXPECT_TRUE(hueAdjustWithColor(input, ColorBand::Red, 40.0f).empty());
    }
}

} // namespace
} // namespace lumivo
