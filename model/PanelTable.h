// PanelTable: the adjustment panel as data.
//
// One row per slider: its section, its widget names (as the interface file
// names them), the record field it holds, its label key, its range, the value
// it takes after a photo load and after its section's reset, its display
// formats and its track tag. The editor builds and wires its widgets from
// these rows; the panel logic (PanelValues.h) reads the same rows.
#pragma once

#include "model/SettingObject.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumivo {

// The sliders, in the order of the panel's sections.
enum class PanelSlider : int {
    HDRAmount,
    Highlights,
    Shadows,
    Contrast,
    Exposure,
    Brightness,
    Sharpen,
    Glow,
    Softness,
    Temp,
    Tint,
    Vibrance,
    Gamma,
    Hue,
    Saturation,
    RedColorHue,
    GreenColorHue,
    BlueColorHue,
    YellowColorHue,
    CyanColorHue,
    VioletColorHue,
    RedColorSaturation,
    GreenColorSaturation,
    BlueColorSaturation,
    YellowColorSaturation,
    CyanColorSaturation,
    VioletColorSaturation,
    RedColorLuminance,
    GreenColorLuminance,
    BlueColorLuminance,
    YellowColorLuminance,
    CyanColorLuminance,
    VioletColorLuminance,
    VignetteAmount,
    VignetteSize,
    Denoise,
};
inline constexpr std::size_t kPanelSliderCount = 36;

// Section tags; a section's reset button carries its tag.
enum class PanelSection : int {
    SmartEnhancement = 0,
    Tone = 1,
    Radiance = 2,
    Color = 3,
    ColorFilter = 4,
    Vignette = 5,
    Denoise = 6,
};
inline constexpr std::size_t kPanelSectionCount = 7;

// The colour-filter tabs; also the values of colorFilterMode.
enum class ColorFilterTab : int { Hue = 0, Saturation = 1, Luminance = 2 };

struct PanelSliderRow {
    PanelSlider slider;
    PanelSection section;
    std::string_view sliderName;       // e.g. "sliderHighlights"
    std::string_view valueFieldName;   // e.g. "txtHightlights"
    SettingField field;                // the record field the slider holds
    std::string_view labelKey;         // string-table key of its label; "" for none
    std::optional<ColorFilterTab> tab; // the tab of a colour-band slider
    float minimum;
    float maximum;
    float loadValue;           // after a photo load
    float resetValue;          // after its section's reset
    const char* displayFormat; // printf pattern of the value field
    const char* typedFormat;   // printf pattern after a typed value is accepted
    int trackTag;              // gradient of the slider's track (CustomSliderCell)
};

struct PanelSectionRow {
    PanelSection section;
    std::string_view viewName; // e.g. "vwSmartToneSettingOptions"
    std::string_view titleKey; // string-table key of its title; "" for none
};

enum class PanelCheckBox : int { ColorEnhance = 0, ContrastEnhance = 1 };

struct PanelCheckBoxRow {
    PanelCheckBox checkBox;
    std::string_view name;     // "checkColorEnhance"
    std::string_view labelKey; // "COLOR_ENHANCEMENT"
    SettingField field;        // applyColorCorrection
    bool loadValue;            // after a photo load; the reset reads defaultHdrSetting
};

struct ColorFilterTabRow {
    ColorFilterTab tab;
    std::string_view buttonName; // "btnColorFilterHue", tag = tab
    std::string_view boxName;    // "boxColorFilterHue"
    std::string_view stripImage; // "first_tab_sel"
};

const std::array<PanelSliderRow, kPanelSliderCount>& panelSliderRows();
const PanelSliderRow& panelSliderRow(PanelSlider slider);
const std::array<PanelSectionRow, kPanelSectionCount>& panelSectionRows();
const PanelCheckBoxRow& panelCheckBoxRow(PanelCheckBox checkBox);
const std::array<ColorFilterTabRow, 3>& colorFilterTabRows();

// Look-ups by widget name; nullopt for a name that is not the panel's.
std::optional<PanelSlider> panelSliderNamed(std::string_view sliderName);
std::optional<PanelSlider> panelSliderForValueField(std::string_view valueFieldName);

// The tab that a colorFilterMode value selects: 0 hue, 1 saturation, any
// other value luminance.
ColorFilterTab colorFilterTabForMode(std::int64_t mode);
const ColorFilterTabRow& colorFilterTabSelection(std::int64_t mode);

// The value field's text for a slider value (its display format).
std::string formatSliderValue(PanelSlider slider, float value);
// The value field's text after a typed value: "%.0f" for temperature and
// tint, "%.02f" for the others.
std::string formatTypedSliderValue(PanelSlider slider, float value);

// Clamps a value into the slider's range; NaN becomes the minimum.
float clampToSlider(PanelSlider slider, float value);

// The tab-strip image names.
inline constexpr std::string_view kFirstTabImage = "first_tab_sel";
inline constexpr std::string_view kSecondTabImage = "second_tab_sel";
inline constexpr std::string_view kThirdTabImage = "third_tab_sel";

} // namespace lumivo
