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

// The tab cell of a slider row.
namespace panel_tab {
inline constexpr std::optional<ColorFilterTab> none = std::nullopt;
inline constexpr std::optional<ColorFilterTab> hue = ColorFilterTab::Hue;
inline constexpr std::optional<ColorFilterTab> saturation = ColorFilterTab::Saturation;
inline constexpr std::optional<ColorFilterTab> luminance = ColorFilterTab::Luminance;
} // namespace panel_tab

// The slider table: every fact about a slider in one row, in panel order.
//   X(Name, section, sliderName, valueFieldName, field, labelKey, tab,
//     minimum, maximum, load, reset, displayFormat, typedFormat, trackTag)
// where Name names it in PanelSlider; section is its PanelSection; the two
// names are its widgets' as the interface file names them; field is the
// SettingField it holds; labelKey is the string-table key of its label ("" for
// none); tab is none or the colour-filter tab of a band slider (panel_tab
// below); load and reset are the values after a photo load and after its
// section's reset; the formats are the printf patterns of its value field as
// shown and after a typed value is accepted; trackTag picks the gradient of
// its track (CustomSliderCell).
//
// Ranges: every value the panel sets (load and reset values) lies inside,
// every neutral amount is reachable, and the ends stay where the filters
// behind them still give sensible pictures. The enhancement amount starts at
// 10, where the HDR step is off (model/HdrRule.h).
//
// Track tags: 0 plain grey; 1 orange to blue (temperature); 2 purple to green
// (tint); 4 white to black (vignette); 5 the hue circle (hue sliders);
// 8 to 13 the band's own colour (band saturation and luminance).
//
// PanelSlider, kPanelSliderCount and panelSliderRows() are all made from it.
#define LUMIVO_PANEL_SLIDERS(X)                                                                    \
    X(HDRAmount, SmartEnhancement, "sliderHDRAmount", "txtHdrAmount", HdrAmount, "", none, 10,     \
      100, 15, 10, "%.02f", "%.02f", 0)                                                            \
    X(Highlights, Tone, "sliderHighlights", "txtHightlights", highlightAmmount, "HIGHLIGHTS",      \
      none, 0, 100, 100, 100, "%.02f", "%.02f", 0)                                                 \
    X(Shadows, Tone, "sliderShadows", "txtShadows", shadowAmmount, "SHADOWS", none, -100, 100, 0,  \
      0, "%.02f", "%.02f", 0)                                                                      \
    X(Contrast, Tone, "sliderContrast", "txtContrast", contrastAmmount, "CONTRAST", none, -100,    \
      100, 0, 0, "%.02f", "%.02f", 0)                                                              \
    X(Exposure, Radiance, "sliderExposure", "txtExposure", exposureAmmount, "EXPOSURE", none, -50, \
      50, 0, 0, "%.02f", "%.02f", 0)                                                               \
    X(Brightness, Radiance, "sliderBrightness", "txtBrightness", brightnessAmmount, "BRIGHTNESS",  \
      none, -100, 100, 0, 0, "%.2lf", "%.02f", 0)                                                  \
    X(Sharpen, Radiance, "sliderSharpen", "txtSharpen", sharpnessAmmount, "SHARPEN", none, 0, 100, \
      0, 0, "%.02f", "%.02f", 0)                                                                   \
    X(Glow, Radiance, "sliderGlow", "txtGlow", glowAmmount, "", none, 0, 100, 0, 0, "%.02f",       \
      "%.02f", 0)                                                                                  \
    X(Softness, Radiance, "sliderSoftness", "txtSoftness", softnessAmmount, "SOFTNESS", none, 0,   \
      100, 0, 0, "%.02f", "%.02f", 0)                                                              \
    X(Temp, Color, "sliderTemp", "txtTemp", tempAmount, "TEMPERATURE", none, -100, 100, 0, 0,      \
      "%.0f", "%.0f", 1)                                                                           \
    X(Tint, Color, "sliderTint", "txtTint", tintAmount, "TINT", none, -50, 50, 0, 0, "%.0f",       \
      "%.0f", 2)                                                                                   \
    X(Vibrance, Color, "sliderVibrance", "txtVibrance", vibranceAmmount, "VIBRANCE", none, -100,   \
      100, 0, 0, "%.02f", "%.02f", 0)                                                              \
    X(Gamma, Color, "sliderGamma", "txtGamma", gammaAmount, "GAMMA", none, -20, 20, 0, 0, "%.02f", \
      "%.02f", 0)                                                                                  \
    X(Hue, Color, "sliderHue", "txtHue", hueAmmount, "HUE", none, -360, 360, 0, 0, "%.02f",        \
      "%.02f", 5)                                                                                  \
    X(Saturation, Color, "sliderSaturation", "txtSaturation", saturateAmmount, "SATURATION", none, \
      0, 100, 50, 50, "%.02f", "%.02f", 0)                                                         \
    X(RedColorHue, ColorFilter, "sliderRedColorHue", "txtRedColorHue", redColorAmmountHue, "",     \
      hue, -100, 100, 0, 0, "%.02f", "%.02f", 5)                                                   \
    X(GreenColorHue, ColorFilter, "sliderGreenColorHue", "txtGreenColorHue", greenColorAmmountHue, \
      "", hue, -100, 100, 0, 0, "%.02f", "%.02f", 5)                                               \
    X(BlueColorHue, ColorFilter, "sliderBlueColorHue", "txtBlueColorHue", blueColorAmmountHue, "", \
      hue, -100, 100, 0, 0, "%.02f", "%.02f", 5)                                                   \
    X(YellowColorHue, ColorFilter, "sliderYellowColorHue", "txtYellowColorHue",                    \
      yellowColorAmmountHue, "", hue, -100, 100, 0, 0, "%.02f", "%.02f", 5)                        \
    X(CyanColorHue, ColorFilter, "sliderCyanColorHue", "txtCyanColorHue", cyanColorAmmountHue, "", \
      hue, -100, 100, 0, 0, "%.02f", "%.02f", 5)                                                   \
    X(VioletColorHue, ColorFilter, "sliderVioletColorHue", "txtVioletColorHue",                    \
      violetColorAmmountHue, "", hue, -100, 100, 0, 0, "%.02f", "%.02f", 5)                        \
    X(RedColorSaturation, ColorFilter, "sliderRedColorSaturation", "txtRedColorSaturation",        \
      redColorAmmountSaturation, "", saturation, -100, 100, 0, 0, "%.02f", "%.02f", 8)             \
    X(GreenColorSaturation, ColorFilter, "sliderGreenColorSaturation", "txtGreenColorSaturation",  \
      greenColorAmmountSaturation, "", saturation, -100, 100, 0, 0, "%.02f", "%.02f", 9)           \
    X(BlueColorSaturation, ColorFilter, "sliderBlueColorSaturation", "txtBlueColorSaturation",     \
      blueColorAmmountSaturation, "", saturation, -100, 100, 0, 0, "%.02f", "%.02f", 10)           \
    X(YellowColorSaturation, ColorFilter, "sliderYellowColorSaturation",                           \
      "txtYellowColorSaturation", yellowColorAmmountSaturation, "", saturation, -100, 100, 0, 0,   \
      "%.02f", "%.02f", 11)                                                                        \
    X(CyanColorSaturation, ColorFilter, "sliderCyanColorSaturation", "txtCyanColorSaturation",     \
      cyanColorAmmountSaturation, "", saturation, -100, 100, 0, 0, "%.02f", "%.02f", 12)           \
    X(VioletColorSaturation, ColorFilter, "sliderVioletColorSaturation",                           \
      "txtVioletColorSaturation", violetColorAmmountSaturation, "", saturation, -100, 100, 0, 0,   \
      "%.02f", "%.02f", 13)                                                                        \
    X(RedColorLuminance, ColorFilter, "sliderRedColorLuminance", "txtRedColorLuminance",           \
      redColorAmmountLuminance, "", luminance, -100, 100, 0, 0, "%.02f", "%.02f", 8)               \
    X(GreenColorLuminance, ColorFilter, "sliderGreenColorLuminance", "txtGreenColorLuminance",     \
      greenColorAmmountLuminance, "", luminance, -100, 100, 0, 0, "%.02f", "%.02f", 9)             \
    X(BlueColorLuminance, ColorFilter, "sliderBlueColorLuminance", "txtBlueColorLuminance",        \
      blueColorAmmountLuminance, "", luminance, -100, 100, 0, 0, "%.02f", "%.02f", 10)             \
    X(YellowColorLuminance, ColorFilter, "sliderYellowColorLuminance", "txtYellowColorLuminance",  \
      yellowColorAmmountLuminance, "", luminance, -100, 100, 0, 0, "%.02f", "%.02f", 11)           \
    X(CyanColorLuminance, ColorFilter, "sliderCyanColorLuminance", "txtCyanColorLuminance",        \
      cyanColorAmmountLuminance, "", luminance, -100, 100, 0, 0, "%.02f", "%.02f", 12)             \
    X(VioletColorLuminance, ColorFilter, "sliderVioletColorLuminance", "txtVioletColorLuminance",  \
      violetColorAmmountLuminance, "", luminance, -100, 100, 0, 0, "%.02f", "%.02f", 13)           \
    X(VignetteAmount, Vignette, "sliderVignetteAmount", "txtVignetteAmount", vignetteAmount, "",   \
      none, 0, 100, 0, 0, "%.02f", "%.02f", 4)                                                     \
    X(VignetteSize, Vignette, "sliderVignetteSize", "txtVignetteSize", vignetteSizeAmmount, "",    \
      none, 0, 200, 20, 20, "%.02f", "%.02f", 0)                                                   \
    X(Denoise, Denoise, "sliderDenoise", "txtDenoise", denoiseAmmount, "", none, 0, 100, 0, 0,     \
      "%.03f", "%.02f", 0)

// The sliders, in the order of the panel's sections.
enum class PanelSlider : int {
#define LUMIVO_PANEL_SLIDER_ENUM(name, ...) name,
    LUMIVO_PANEL_SLIDERS(LUMIVO_PANEL_SLIDER_ENUM)
#undef LUMIVO_PANEL_SLIDER_ENUM
};

inline constexpr std::size_t kPanelSliderCount = 0
#define LUMIVO_PANEL_SLIDER_COUNT(name, ...) +1
    LUMIVO_PANEL_SLIDERS(LUMIVO_PANEL_SLIDER_COUNT)
#undef LUMIVO_PANEL_SLIDER_COUNT
    ;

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
