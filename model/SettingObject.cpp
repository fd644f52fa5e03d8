#include "model/SettingObject.h"

namespace lumivo {
namespace {

constexpr std::array<std::string_view, kSettingFieldCount> kFieldNames = {
    "applyHDR",
    "applyContrastCorrection",
    "applyColorCorrection",
    "strPresetTitle",
    "dateString",
    "HdrAmount",
    "softnessAmmount",
    "highlightAmmount",
    "shadowAmmount",
    "contrastAmmount",
    "exposureAmmount",
    "brightnessAmmount",
    "sharpnessAmmount",
    "glowAmmount",
    "tempAmount",
    "tintAmount",
    "vibranceAmmount",
    "gammaAmount",
    "hueAmmount",
    "saturateAmmount",
    "colorFilterMode",
    "redColorAmmountHue",
    "greenColorAmmountHue",
    "blueColorAmmountHue",
    "yellowColorAmmountHue",
    "cyanColorAmmountHue",
    "violetColorAmmountHue",
    "redColorAmmountSaturation",
    "greenColorAmmountSaturation",
    "blueColorAmmountSaturation",
    "yellowColorAmmountSaturation",
    "cyanColorAmmountSaturation",
    "violetColorAmmountSaturation",
    "redColorAmmountLuminance",
    "greenColorAmmountLuminance",
    "blueColorAmmountLuminance",
    "yellowColorAmmountLuminance",
    "cyanColorAmmountLuminance",
    "violetColorAmmountLuminance",
    "vignetteAmount",
    "vignetteSizeAmmount",
    "denoiseAmmount",
};

} // namespace

std::string_view settingFieldName(SettingField field) {
    return kFieldNames[static_cast<std::size_t>(field)];
}

std::optional<SettingField> settingFieldFromName(std::string_view name) {
    for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
        if (kFieldNames[i] == name)
            return static_cast<SettingField>(i);
    }
    return std::nullopt;
}

const std::array<SettingField, kSettingFieldCount>& allSettingFields() {
    static const std::array<SettingField, kSettingFieldCount> fields = [] {
        std::array<SettingField, kSettingFieldCount> all{};
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = static_cast<SettingField>(i);
        return all;
    }();
    return fields;
}

const std::array<SettingField, kSettingFieldCount>& settingFieldArchiveOrder() {
    using F = SettingField;
    static const std::array<SettingField, kSettingFieldCount> order = {
        F::dateString,
        F::strPresetTitle,
        F::applyHDR,
        F::applyColorCorrection,
        F::applyContrastCorrection,
        F::softnessAmmount,
        F::exposureAmmount,
        F::brightnessAmmount,
        F::contrastAmmount,
        F::saturateAmmount,
        F::sharpnessAmmount,
        F::denoiseAmmount,
        F::vibranceAmmount,
        F::hueAmmount,
        F::highlightAmmount,
        F::shadowAmmount,
        F::tempAmount,
        F::tintAmount,
        F::gammaAmount,
        F::HdrAmount,
        F::glowAmmount,
        F::colorFilterMode,
        F::redColorAmmountHue,
        F::greenColorAmmountHue,
        F::blueColorAmmountHue,
        F::yellowColorAmmountHue,
        F::cyanColorAmmountHue,
        F::violetColorAmmountHue,
        F::redColorAmmountSaturation,
        F::greenColorAmmountSaturation,
        F::blueColorAmmountSaturation,
        F::yellowColorAmmountSaturation,
        F::cyanColorAmmountSaturation,
        F::violetColorAmmountSaturation,
        F::redColorAmmountLuminance,
        F::greenColorAmmountLuminance,
        F::blueColorAmmountLuminance,
        F::yellowColorAmmountLuminance,
        F::cyanColorAmmountLuminance,
        F::violetColorAmmountLuminance,
        F::vignetteAmount,
        F::vignetteSizeAmmount,
    };
    return order;
}

bool isTextSettingField(SettingField field) {
    return field == SettingField::strPresetTitle || field == SettingField::dateString;
}

SettingObject SettingObject::bare() {
    return SettingObject(BareTag{});
}

SettingObject::SettingObject() {
    using F = SettingField;
    const auto zero = BoxedValue::ofFloat(0.0f);
    // Stored in the order the editor has always created records in.
    setField(F::applyHDR, BoxedValue::ofBool(true));
    setField(F::applyColorCorrection, BoxedValue::ofBool(false));
    setField(F::applyContrastCorrection, BoxedValue::ofBool(false));
    setField(F::strPresetTitle, BoxedValue::ofString(""));
    setField(F::HdrAmount, BoxedValue::ofFloat(15.0f));
    setField(F::softnessAmmount, zero);
    setField(F::highlightAmmount, BoxedValue::ofFloat(100.0f));
    for (F f : {F::shadowAmmount, F::contrastAmmount, F::exposureAmmount, F::brightnessAmmount,
                F::sharpnessAmmount, F::glowAmmount, F::tempAmount, F::tintAmount,
                F::vibranceAmmount, F::gammaAmount, F::hueAmmount})
        setField(f, zero);
    setField(F::saturateAmmount, BoxedValue::ofInt(50));
    setField(F::colorFilterMode, BoxedValue::ofInteger(0));
    for (int f = static_cast<int>(F::redColorAmmountHue); f <= static_cast<int>(F::denoiseAmmount);
         ++f)
        setField(static_cast<F>(f), zero);
}

} // namespace lumivo
