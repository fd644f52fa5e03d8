#include "model/PanelTable.h"

#include "model/HdrRule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lumivo {
namespace {

using F = SettingField;

constexpr std::array<PanelSliderRow, kPanelSliderCount> kSliderRows = {{
#define LUMIVO_PANEL_SLIDER_ROW(name, section, sliderName, valueFieldName, field, labelKey, tab,   \
                                minimum, maximum, load, reset, displayFormat, typedFormat,         \
                                trackTag)                                                          \
    {PanelSlider::name,                                                                            \
     PanelSection::section,                                                                        \
     sliderName,                                                                                   \
     valueFieldName,                                                                               \
     F::field,                                                                                     \
     labelKey,                                                                                     \
     panel_tab::tab,                                                                               \
     minimum,                                                                                      \
     maximum,                                                                                      \
     load,                                                                                         \
     reset,                                                                                        \
     displayFormat,                                                                                \
     typedFormat,                                                                                  \
     trackTag},
    LUMIVO_PANEL_SLIDERS(LUMIVO_PANEL_SLIDER_ROW)
#undef LUMIVO_PANEL_SLIDER_ROW
}};

// At its reset value the enhancement amount leaves the HDR step off.
static_assert(!hdrRunsAt(kSliderRows[static_cast<std::size_t>(PanelSlider::HDRAmount)].resetValue));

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

// The section rows are indexed by their enum; check that they were written in order.
constexpr bool rowsInOrder() {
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
