#include "model/PanelTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lumivo {
namespace {

using F = SettingField;

// Ranges: every value the panel sets (load and reset values) lies inside,
// every neutral amount is reachable, and the ends stay where the filters
// behind them still give sensible pictures. The enhancement amount starts at
// 10, where the enhancement step is off.
//
// Track tags: 0 plain grey; 1 orange to blue (temperature); 2 purple to green
// (tint); 4 white to black (vignette); 5 the hue circle (hue sliders);
// 8 to 13 the band's own colour (band saturation and luminance).
constexpr std::array<PanelSliderRow, kPanelSliderCount> kSliderRows = {{
    {PanelSlider::HDRAmount, PanelSection::SmartEnhancement, "sliderHDRAmount", "txtHdrAmount",
     F::HdrAmount, "", std::nullopt, 10.0f, 100.0f, 15.0f, 10.0f, "%.02f", "%.02f", 0},
    {PanelSlider::Highlights, PanelSection::Tone, "sliderHighlights", "txtHightlights",
     F::highlightAmmount, "HIGHLIGHTS", std::nullopt, 0.0f, 100.0f, 100.0f, 100.0f, "%.02f",
     "%.02f", 0},
    {PanelSlider::Shadows, PanelSection::Tone, "sliderShadows", "txtShadows", F::shadowAmmount,
     "SHADOWS", std::nullopt, -100.0f, 100.0f, 0.0f, 0.0f, "%.02f", "%.02f", 0},
    {PanelSlider::Contrast, PanelSection::Tone, "sliderContrast", "txtContrast", F::contrastAmmount,
     "CONTRAST", std::nullopt, -100.0f, 100.0f, 0.0f, 0.0f, "%.02f", "%.02f", 0},
    {PanelSlider::Exposure, PanelSection::Radiance, "sliderExposure", "txtExposure",
     F::exposureAmmount, "EXPOSURE", std::nullopt, -50.0f, 50.0f, 0.0f, 0.0f, "%.02f", "%.02f", 0},
    {PanelSlider::Brightness, PanelSection::Radiance, "sliderBrightness", "txtBrightness",
     F::brightnessAmmount, "BRIGHTNESS", std::nullopt, -100.0f, 100.0f, 0.0f, 0.0f, "%.2lf",
     "%.02f", 0},
    {PanelSlider::Sharpen, PanelSection::Radiance, "sliderSharpen", "txtSharpen",
     F::sharpnessAmmount, "SHARPEN", std::nullopt, 0.0f, 100.0f, 0.0f, 0.0f, "%.02f", "%.02f", 0},
    {PanelSlider::Glow, PanelSection::Radiance, "sliderGlow", "txtGlow", F::glowAmmount, "",
     std::nullopt, 0.0f, 100.0f, 0.0f, 0.0f, "%.02f", "%.02f", 0},
    {PanelSlider::Softness, PanelSection::Radiance, "sliderSoftness", "txtSoftness",
     F::softnessAmmount, "SOFTNESS", std::nullopt, 0.0f, 100.0f, 0.0f, 0.0f, "%.02f", "%.02f", 0},
    {PanelSlider::Temp, PanelSection::Color, "sliderTemp", "txtTemp", F::tempAmount, "TEMPERATURE",
     std::nullopt, -100.0f, 100.0f, 0.0f, 0.0f, "%.0f", "%.0f", 1},
    {PanelSlider::Tint, PanelSection::Color, "sliderTint", "txtTint", F::tintAmount, "TINT",
     std::nullopt, -50.0f, 50.0f, 0.0f, 0.0f, "%.0f", "%.0f", 2},
    {PanelSlider::Vibrance, PanelSection::Color, "sliderVibrance", "txtVibrance",
     F::vibranceAmmount, "VIBRANCE", std::nullopt, -100.0f, 100.0f, 0.0f, 0.0f, "%.02f", "%.02f",
     0},
    {PanelSlider::Gamma, PanelSection::Color, "sliderGamma", "txtGamma", F::gammaAmount, "GAMMA",
     std::nullopt, -20.0f, 20.0f, 0.0f, 0.0f, "%.02f", "%.02f", 0},
    {PanelSlider::Hue, PanelSection::Color, "sliderHue", "txtHue", F::hueAmmount, "HUE",
     std::nullopt, -360.0f, 360.0f, 0.0f, 0.0f, "%.02f", "%.02f", 5},
    {PanelSlider::Saturation, PanelSection::Color, "sliderSaturation", "txtSaturation",
     F::saturateAmmount, "SATURATION", std::nullopt, 0.0f, 100.0f, 50.0f, 50.0f, "%.02f", "%.02f",
     0},
    {PanelSlider::RedColorHue, PanelSection::ColorFilter, "sliderRedColorHue", "txtRedColorHue",
     F::redColorAmmountHue, "", ColorFilterTab::Hue, -100.0f, 100.0f, 0.0f, 0.0f, "%.02f", "%.02f",
     5},
    {PanelSlider::GreenColorHue, PanelSection::ColorFilter, "sliderGreenColorHue",
     "txtGreenColorHue", F::greenColorAmmountHue, "", ColorFilterTab::Hue, -100.0f, 100.0f, 0.0f,
     0.0f, "%.02f", "%.02f", 5},
    {PanelSlider::BlueColorHue, PanelSection::ColorFilter, "sliderBlueColorHue", "txtBlueColorHue",
     F::blueColorAmmountHue, "", ColorFilterTab::Hue, -100.0f, 100.0f, 0.0f, 0.0f, "%.02f", "%.02f",
     5},
    {PanelSlider::YellowColorHue, PanelSection::ColorFilter, "sliderYellowColorHue",
     "txtYellowColorHue", F::yellowColorAmmountHue, "", ColorFilterTab::Hue, -100.0f, 100.0f, 0.0f,
     0.0f, "%.02f", "%.02f", 5},
    {PanelSlider::CyanColorHue, PanelSection::ColorFilter, "sliderCyanColorHue", "txtCyanColorHue",
     F::cyanColorAmmountHue, "", ColorFilterTab::Hue, -100.0f, 100.0f, 0.0f, 0.0f, "%.02f", "%.02f",
     5},
    {PanelSlider::VioletColorHue, PanelSection::ColorFilter, "sliderVioletColorHue",
     "txtVioletColorHue", F::violetColorAmmountHue, "", ColorFilterTab::Hue, -100.0f, 100.0f, 0.0f,
     0.0f, "%.02f", "%.02f", 5},
    {PanelSlider::RedColorSaturation, PanelSection::ColorFilter, "sliderRedColorSaturation",
     "txtRedColorSaturation", F::redColorAmmountSaturation, "", ColorFilterTab::Saturation, -100.0f,
     100.0f, 0.0f, 0.0f, "%.02f", "%.02f", 8},
    {PanelSlider::GreenColorSaturation, PanelSection::ColorFilter, "sliderGreenColorSaturation",
     "txtGreenColorSaturation", F::greenColorAmmountSaturation, "", ColorFilterTab::Saturation,
     -100.0f, 100.0f, 0.0f, 0.0f, "%.02f", "%.02f", 9},
    {PanelSlider::BlueColorSaturation, PanelSection::ColorFilter, "sliderBlueColorSaturation",
     "txtBlueColorSaturation", F::blueColorAmmountSaturation, "", ColorFilterTab::Saturation,
     -100.0f, 100.0f, 0.0f, 0.0f, "%.02f", "%.02f", 10},
    {PanelSlider::YellowColorSaturation, PanelSection::ColorFilter, "sliderYellowColorSaturation",
     "txtYellowColorSaturation", F::yellowColorAmmountSaturation, "", ColorFilterTab::Saturation,
     -100.0f, 100.0f, 0.0f, 0.0f, "%.02f", "%.02f", 11},
    {PanelSlider::CyanColorSaturation, PanelSection::ColorFilter, "sliderCyanColorSaturation",
     "txtCyanColorSaturation", F::cyanColorAmmountSaturation, "", ColorFilterTab::Saturation,
     -100.0f, 100.0f, 0.0f, 0.0f, "%.02f", "%.02f", 12},
    {PanelSlider::VioletColorSaturation, PanelSection::ColorFilter, "sliderVioletColorSaturation",
     "txtVioletColorSaturation", F::violetColorAmmountSaturation, "", ColorFilterTab::Saturation,
     -100.0f, 100.0f, 0.0f, 0.0f, "%.02f", "%.02f", 13},
    {PanelSlider::RedColorLuminance, PanelSection::ColorFilter, "sliderRedColorLuminance",
     "txtRedColorLuminance", F::redColorAmmountLuminance, "", ColorFilterTab::Luminance, -100.0f,
     100.0f, 0.0f, 0.0f, "%.02f", "%.02f", 8},
    {PanelSlider::GreenColorLuminance, PanelSection::ColorFilter, "sliderGreenColorLuminance",
     "txtGreenColorLuminance", F::greenColorAmmountLuminance, "", ColorFilterTab::Luminance,
     -100.0f, 100.0f, 0.0f, 0.0f, "%.02f", "%.02f", 9},
    {PanelSlider::BlueColorLuminance, PanelSection::ColorFilter, "sliderBlueColorLuminance",
     "txtBlueColorLuminance", F::blueColorAmmountLuminance, "", ColorFilterTab::Luminance, -100.0f,
     100.0f, 0.0f, 0.0f, "%.02f", "%.02f", 10},
    {PanelSlider::YellowColorLuminance, PanelSection::ColorFilter, "sliderYellowColorLuminance",
     "txtYellowColorLuminance", F::yellowColorAmmountLuminance, "", ColorFilterTab::Luminance,
     -100.0f, 100.0f, 0.0f, 0.0f, "%.02f", "%.02f", 11},
    {PanelSlider::CyanColorLuminance, PanelSection::ColorFilter, "sliderCyanColorLuminance",
     "txtCyanColorLuminance", F::cyanColorAmmountLuminance, "", ColorFilterTab::Luminance, -100.0f,
     100.0f, 0.0f, 0.0f, "%.02f", "%.02f", 12},
    {PanelSlider::VioletColorLuminance, PanelSection::ColorFilter, "sliderVioletColorLuminance",
     "txtVioletColorLuminance", F::violetColorAmmountLuminance, "", ColorFilterTab::Luminance,
     -100.0f, 100.0f, 0.0f, 0.0f, "%.02f", "%.02f", 13},
    {PanelSlider::VignetteAmount, PanelSection::Vignette, "sliderVignetteAmount",
     "txtVignetteAmount", F::vignetteAmount, "", std::nullopt, 0.0f, 100.0f, 0.0f, 0.0f, "%.02f",
     "%.02f", 4},
    {PanelSlider::VignetteSize, PanelSection::Vignette, "sliderVignetteSize", "txtVignetteSize",
     F::vignetteSizeAmmount, "", std::nullopt, 0.0f, 200.0f, 20.0f, 20.0f, "%.02f", "%.02f", 0},
    {PanelSlider::Denoise, PanelSection::Denoise, "sliderDenoise", "txtDenoise", F::denoiseAmmount,
     "", std::nullopt, 0.0f, 100.0f, 0.0f, 0.0f, "%.03f", "%.02f", 0},
}};

constexpr std::array<PanelSectionRow, kPanelSectionCount> kSectionRows = {{
    {PanelSection::SmartEnhancement, "vwHdrSettingOptions", "SMART_ENHANCEMENT"},
    {PanelSection::Tone, "vwSmartToneSettingOptions", "TONE_ADJUST"},
    {PanelSection::Radiance, "vwImageRadianceSettingOptions", "RADIANCE_ADJUST"},
    {PanelSection::Color, "vwColorSettingOptions", "COLOR_ADJUST"},
    {PanelSection::ColorFilter, "vwColorFilterSettingOptions", ""},
    {PanelSection::Vignette, "vwVignetteSettingOptions", ""},
    {PanelSection::Denoise, "vwDenoiseSettingOptions", ""},
}};

constexpr std::array<PanelCheckBoxRow, 2> kCheckBoxRows = {{
    {PanelCheckBox::ColorEnhance, "checkColorEnhance", "COLOR_ENHANCEMENT", F::applyColorCorrection,
     true},
    {PanelCheckBox::ContrastEnhance, "checkContrastEnhance", "CONTRAST_ENHANCEMENT",
     F::applyContrastCorrection, false},
}};

constexpr std::array<ColorFilterTabRow, 3> kTabRows = {{
    {ColorFilterTab::Hue, "btnColorFilterHue", "boxColorFilterHue", kFirstTabImage},
    {ColorFilterTab::Saturation, "btnColorFilterSaturation", "boxColorFilterSaturation",
     kSecondTabImage},
    {ColorFilterTab::Luminance, "btnColorFilterLuminance", "boxColorFilterLuminance",
     kThirdTabImage},
}};

// The rows are indexed by their enum; check that they were written in order.
constexpr bool rowsInOrder() {
    for (std::size_t i = 0; i < kSliderRows.size(); ++i) {
        if (static_cast<std::size_t>(kSliderRows[i].slider) != i)
            return false;
    }
    for (std::size_t i = 0; i < kSectionRows.size(); ++i) {
        if (static_cast<std::size_t>(kSectionRows[i].section) != i)
            return false;
    }
    return true;
}
static_assert(rowsInOrder());

std::string format(const char* pattern, float value) {
    char text[64];
    // The patterns are the fixed ones of the table above.
    std::snprintf(text, sizeof text, pattern, static_cast<double>(value));
    return text;
}

} // namespace

const std::array<PanelSliderRow, kPanelSliderCount>& panelSliderRows() {
    return kSliderRows;
}

const PanelSliderRow& panelSliderRow(PanelSlider slider) {
    return kSliderRows[static_cast<std::size_t>(slider)];
}

const std::array<PanelSectionRow, kPanelSectionCount>& panelSectionRows() {
    return kSectionRows;
}

const PanelCheckBoxRow& panelCheckBoxRow(PanelCheckBox checkBox) {
    return kCheckBoxRows[static_cast<std::size_t>(checkBox)];
}

const std::array<ColorFilterTabRow, 3>& colorFilterTabRows() {
    return kTabRows;
}

std::optional<PanelSlider> panelSliderNamed(std::string_view sliderName) {
    for (const PanelSliderRow& row : kSliderRows) {
        if (row.sliderName == sliderName)
            return row.slider;
    }
    return std::nullopt;
}

std::optional<PanelSlider> panelSliderForValueField(std::string_view valueFieldName) {
    for (const PanelSliderRow& row : kSliderRows) {
        if (row.valueFieldName == valueFieldName)
            return row.slider;
    }
    return std::nullopt;
}

ColorFilterTab colorFilterTabForMode(std::int64_t mode) {
    if (mode == 0)
        return ColorFilterTab::Hue;
    if (mode == 1)
        return ColorFilterTab::Saturation;
    return ColorFilterTab::Luminance;
}

const ColorFilterTabRow& colorFilterTabSelection(std::int64_t mode) {
    return kTabRows[static_cast<std::size_t>(colorFilterTabForMode(mode))];
}

std::string formatSliderValue(PanelSlider slider, float value) {
    return format(panelSliderRow(slider).displayFormat, value);
}

std::string formatTypedSliderValue(PanelSlider slider, float value) {
    return format(panelSliderRow(slider).typedFormat, value);
}

float clampToSlider(PanelSlider slider, float value) {
    const PanelSliderRow& row = panelSliderRow(slider);
    if (std::isnan(value))
        return row.minimum;
    return std::clamp(value, row.minimum, row.maximum);
}

} // namespace lumivo
