// SettingObject: every manual adjustment of the editor in one record.
//
// The record has 42 fields, each either absent or holding one boxed value
// (see BoxedValue.h). An absent field reads as 0. The record enforces no
// ranges and no relation between fields; the panel's sliders do that.
//
// Each field has a getter named after it and a setter "set" + name, which
// stores what it is given (no conversion, no validation):
//     record.setSoftnessAmmount(BoxedValue::ofFloat(3.0f));
//     float s = floatValue(record.softnessAmmount());
// The fields can also be reached by SettingField, which is what the panel
// table and the settings file use.
#pragma once

#include "model/BoxedValue.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace lumivo {

// The field table: every fact about a field in one row, in declaration
// order. X(name, Name, archive position, creation default) where
//   name      is the field's name, its settings-file key and its getter;
//   Name      follows "set" in its setter;
//   archive position is its place in the settings file (0 first);
//   the default is what a new record holds: Bool(b), Float(f), Int(i) or
//             Integer(i); Text(s) for a text field, NoText() for a text field
//             a new record leaves absent.
// The enum, the names, the archive order, the defaults and the accessors
// below are all made from it.
#define LUMIVO_SETTING_FIELDS(X)                                                                   \
    X(applyHDR, ApplyHDR, 2, Bool(true))                                                           \
    X(applyContrastCorrection, ApplyContrastCorrection, 4, Bool(false))                            \
    X(applyColorCorrection, ApplyColorCorrection, 3, Bool(false))                                  \
    X(strPresetTitle, StrPresetTitle, 1, Text(""))                                                 \
    X(dateString, DateString, 0, NoText())                                                         \
    X(HdrAmount, HdrAmount, 19, Float(15))                                                         \
    X(softnessAmmount, SoftnessAmmount, 5, Float(0))                                               \
    X(highlightAmmount, HighlightAmmount, 14, Float(100))                                          \
    X(shadowAmmount, ShadowAmmount, 15, Float(0))                                                  \
    X(contrastAmmount, ContrastAmmount, 8, Float(0))                                               \
    X(exposureAmmount, ExposureAmmount, 6, Float(0))                                               \
    X(brightnessAmmount, BrightnessAmmount, 7, Float(0))                                           \
    X(sharpnessAmmount, SharpnessAmmount, 10, Float(0))                                            \
    X(glowAmmount, GlowAmmount, 20, Float(0))                                                      \
    X(tempAmount, TempAmount, 16, Float(0))                                                        \
    X(tintAmount, TintAmount, 17, Float(0))                                                        \
    X(vibranceAmmount, VibranceAmmount, 12, Float(0))                                              \
    X(gammaAmount, GammaAmount, 18, Float(0))                                                      \
    X(hueAmmount, HueAmmount, 13, Float(0))                                                        \
    X(saturateAmmount, SaturateAmmount, 9, Int(50))                                                \
    X(colorFilterMode, ColorFilterMode, 21, Integer(0))                                            \
    X(redColorAmmountHue, RedColorAmmountHue, 22, Float(0))                                        \
    X(greenColorAmmountHue, GreenColorAmmountHue, 23, Float(0))                                    \
    X(blueColorAmmountHue, BlueColorAmmountHue, 24, Float(0))                                      \
    X(yellowColorAmmountHue, YellowColorAmmountHue, 25, Float(0))                                  \
    X(cyanColorAmmountHue, CyanColorAmmountHue, 26, Float(0))                                      \
    X(violetColorAmmountHue, VioletColorAmmountHue, 27, Float(0))                                  \
    X(redColorAmmountSaturation, RedColorAmmountSaturation, 28, Float(0))                          \
    X(greenColorAmmountSaturation, GreenColorAmmountSaturation, 29, Float(0))                      \
    X(blueColorAmmountSaturation, BlueColorAmmountSaturation, 30, Float(0))                        \
    X(yellowColorAmmountSaturation, YellowColorAmmountSaturation, 31, Float(0))                    \
    X(cyanColorAmmountSaturation, CyanColorAmmountSaturation, 32, Float(0))                        \
    X(violetColorAmmountSaturation, VioletColorAmmountSaturation, 33, Float(0))                    \
    X(redColorAmmountLuminance, RedColorAmmountLuminance, 34, Float(0))                            \
    X(greenColorAmmountLuminance, GreenColorAmmountLuminance, 35, Float(0))                        \
    X(blueColorAmmountLuminance, BlueColorAmmountLuminance, 36, Float(0))                          \
    X(yellowColorAmmountLuminance, YellowColorAmmountLuminance, 37, Float(0))                      \
    X(cyanColorAmmountLuminance, CyanColorAmmountLuminance, 38, Float(0))                          \
    X(violetColorAmmountLuminance, VioletColorAmmountLuminance, 39, Float(0))                      \
    X(vignetteAmount, VignetteAmount, 40, Float(0))                                                \
    X(vignetteSizeAmmount, VignetteSizeAmmount, 41, Float(0))                                      \
    X(denoiseAmmount, DenoiseAmmount, 11, Float(0))

enum class SettingField : int {
#define LUMIVO_SETTING_FIELD_ENUM(name, Name, position, initial) name,
    LUMIVO_SETTING_FIELDS(LUMIVO_SETTING_FIELD_ENUM)
#undef LUMIVO_SETTING_FIELD_ENUM
};

inline constexpr std::size_t kSettingFieldCount = 0
#define LUMIVO_SETTING_FIELD_COUNT(name, Name, position, initial) +1
    LUMIVO_SETTING_FIELDS(LUMIVO_SETTING_FIELD_COUNT)
#undef LUMIVO_SETTING_FIELD_COUNT
    ;

// The field's name (= its settings-file key), e.g. "saturateAmmount".
std::string_view settingFieldName(SettingField field);
// The field of a name; nullopt for an unknown name.
std::optional<SettingField> settingFieldFromName(std::string_view name);
// Every field, in declaration order.
const std::array<SettingField, kSettingFieldCount>& allSettingFields();
// The order in which the settings file writes and reads the fields.
const std::array<SettingField, kSettingFieldCount>& settingFieldArchiveOrder();
// True for the two text fields (strPresetTitle, dateString).
bool isTextSettingField(SettingField field);

class SettingObject {
public:
    // A record with the creation defaults: applyHDR true, the two correction
    // switches false, strPresetTitle "", HdrAmount 15, highlightAmmount 100,
    // saturateAmmount the int 50, colorFilterMode the integer 0, every other
    // amount the float 0; dateString stays absent.
    SettingObject();

    // A record with every field absent (what reading a settings file starts from).
    static SettingObject bare();

    const OptionalBox& field(SettingField f) const { return fields_[index(f)]; }
    void setField(SettingField f, OptionalBox value) { fields_[index(f)] = std::move(value); }

#define LUMIVO_SETTING_FIELD_ACCESSORS(name, Name, position, initial)                              \
    const OptionalBox& name() const {                                                              \
        return field(SettingField::name);                                                          \
    }                                                                                              \
    void set##Name(OptionalBox value) {                                                            \
        setField(SettingField::name, std::move(value));                                            \
    }
    LUMIVO_SETTING_FIELDS(LUMIVO_SETTING_FIELD_ACCESSORS)
#undef LUMIVO_SETTING_FIELD_ACCESSORS

    friend bool operator==(const SettingObject&, const SettingObject&) = default;

private:
    struct BareTag {};
    explicit SettingObject(BareTag) {}
    static std::size_t index(SettingField f) {
        return static_cast<std::size_t>(f);
    }

    std::array<OptionalBox, kSettingFieldCount> fields_;
};

} // namespace lumivo
