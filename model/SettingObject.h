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

namespace lumivo {

// The fields in declaration order. A field's name is also its key in the
// settings file.
enum class SettingField : int {
    applyHDR,
    applyContrastCorrection,
    applyColorCorrection,
    strPresetTitle,
    dateString,
    HdrAmount,
    softnessAmmount,
    highlightAmmount,
    shadowAmmount,
    contrastAmmount,
    exposureAmmount,
    brightnessAmmount,
    sharpnessAmmount,
    glowAmmount,
    tempAmount,
    tintAmount,
    vibranceAmmount,
    gammaAmount,
    hueAmmount,
    saturateAmmount,
    colorFilterMode,
    redColorAmmountHue,
    greenColorAmmountHue,
    blueColorAmmountHue,
    yellowColorAmmountHue,
    cyanColorAmmountHue,
    violetColorAmmountHue,
    redColorAmmountSaturation,
    greenColorAmmountSaturation,
    blueColorAmmountSaturation,
    yellowColorAmmountSaturation,
    cyanColorAmmountSaturation,
    violetColorAmmountSaturation,
    redColorAmmountLuminance,
    greenColorAmmountLuminance,
    blueColorAmmountLuminance,
    yellowColorAmmountLuminance,
    cyanColorAmmountLuminance,
    violetColorAmmountLuminance,
    vignetteAmount,
    vignetteSizeAmmount,
    denoiseAmmount,
};

inline constexpr std::size_t kSettingFieldCount = 42;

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

    const OptionalBox& applyHDR() const { return field(SettingField::applyHDR); }
    void setApplyHDR(OptionalBox value) { setField(SettingField::applyHDR, std::move(value)); }
    const OptionalBox& applyContrastCorrection() const {
        return field(SettingField::applyContrastCorrection);
    }
    void setApplyContrastCorrection(OptionalBox value) {
        setField(SettingField::applyContrastCorrection, std::move(value));
    }
    const OptionalBox& applyColorCorrection() const {
        return field(SettingField::applyColorCorrection);
    }
    void setApplyColorCorrection(OptionalBox value) {
        setField(SettingField::applyColorCorrection, std::move(value));
    }
    const OptionalBox& strPresetTitle() const { return field(SettingField::strPresetTitle); }
    void setStrPresetTitle(OptionalBox value) {
        setField(SettingField::strPresetTitle, std::move(value));
    }
    const OptionalBox& dateString() const { return field(SettingField::dateString); }
    void setDateString(OptionalBox value) { setField(SettingField::dateString, std::move(value)); }
    const OptionalBox& HdrAmount() const { return field(SettingField::HdrAmount); }
    void setHdrAmount(OptionalBox value) { setField(SettingField::HdrAmount, std::move(value)); }
    const OptionalBox& softnessAmmount() const { return field(SettingField::softnessAmmount); }
    void setSoftnessAmmount(OptionalBox value) {
        setField(SettingField::softnessAmmount, std::move(value));
    }
    const OptionalBox& highlightAmmount() const { return field(SettingField::highlightAmmount); }
    void setHighlightAmmount(OptionalBox value) {
        setField(SettingField::highlightAmmount, std::move(value));
    }
    const OptionalBox& shadowAmmount() const { return field(SettingField::shadowAmmount); }
    void setShadowAmmount(OptionalBox value) {
        setField(SettingField::shadowAmmount, std::move(value));
    }
    const OptionalBox& contrastAmmount() const { return field(SettingField::contrastAmmount); }
    void setContrastAmmount(OptionalBox value) {
        setField(SettingField::contrastAmmount, std::move(value));
    }
    const OptionalBox& exposureAmmount() const { return field(SettingField::exposureAmmount); }
    void setExposureAmmount(OptionalBox value) {
        setField(SettingField::exposureAmmount, std::move(value));
    }
    const OptionalBox& brightnessAmmount() const { return field(SettingField::brightnessAmmount); }
    void setBrightnessAmmount(OptionalBox value) {
        setField(SettingField::brightnessAmmount, std::move(value));
    }
    const OptionalBox& sharpnessAmmount() const { return field(SettingField::sharpnessAmmount); }
    void setSharpnessAmmount(OptionalBox value) {
        setField(SettingField::sharpnessAmmount, std::move(value));
    }
    const OptionalBox& glowAmmount() const { return field(SettingField::glowAmmount); }
    void setGlowAmmount(OptionalBox value) {
        setField(SettingField::glowAmmount, std::move(value));
    }
    const OptionalBox& tempAmount() const { return field(SettingField::tempAmount); }
    void setTempAmount(OptionalBox value) { setField(SettingField::tempAmount, std::move(value)); }
    const OptionalBox& tintAmount() const { return field(SettingField::tintAmount); }
    void setTintAmount(OptionalBox value) { setField(SettingField::tintAmount, std::move(value)); }
    const OptionalBox& vibranceAmmount() const { return field(SettingField::vibranceAmmount); }
    void setVibranceAmmount(OptionalBox value) {
        setField(SettingField::vibranceAmmount, std::move(value));
    }
    const OptionalBox& gammaAmount() const { return field(SettingField::gammaAmount); }
    void setGammaAmount(OptionalBox value) {
        setField(SettingField::gammaAmount, std::move(value));
    }
    const OptionalBox& hueAmmount() const { return field(SettingField::hueAmmount); }
    void setHueAmmount(OptionalBox value) { setField(SettingField::hueAmmount, std::move(value)); }
    const OptionalBox& saturateAmmount() const { return field(SettingField::saturateAmmount); }
    void setSaturateAmmount(OptionalBox value) {
        setField(SettingField::saturateAmmount, std::move(value));
    }
    const OptionalBox& colorFilterMode() const { return field(SettingField::colorFilterMode); }
    void setColorFilterMode(OptionalBox value) {
        setField(SettingField::colorFilterMode, std::move(value));
    }
    const OptionalBox& redColorAmmountHue() const {
        return field(SettingField::redColorAmmountHue);
    }
    void setRedColorAmmountHue(OptionalBox value) {
        setField(SettingField::redColorAmmountHue, std::move(value));
    }
    const OptionalBox& greenColorAmmountHue() const {
        return field(SettingField::greenColorAmmountHue);
    }
    void setGreenColorAmmountHue(OptionalBox value) {
        setField(SettingField::greenColorAmmountHue, std::move(value));
    }
    const OptionalBox& blueColorAmmountHue() const {
        return field(SettingField::blueColorAmmountHue);
    }
    void setBlueColorAmmountHue(OptionalBox value) {
        setField(SettingField::blueColorAmmountHue, std::move(value));
    }
    const OptionalBox& yellowColorAmmountHue() const {
        return field(SettingField::yellowColorAmmountHue);
    }
    void setYellowColorAmmountHue(OptionalBox value) {
        setField(SettingField::yellowColorAmmountHue, std::move(value));
    }
    const OptionalBox& cyanColorAmmountHue() const {
        return field(SettingField::cyanColorAmmountHue);
    }
    void setCyanColorAmmountHue(OptionalBox value) {
        setField(SettingField::cyanColorAmmountHue, std::move(value));
    }
    const OptionalBox& violetColorAmmountHue() const {
        return field(SettingField::violetColorAmmountHue);
    }
    void setVioletColorAmmountHue(OptionalBox value) {
        setField(SettingField::violetColorAmmountHue, std::move(value));
    }
    const OptionalBox& redColorAmmountSaturation() const {
        return field(SettingField::redColorAmmountSaturation);
    }
    void setRedColorAmmountSaturation(OptionalBox value) {
        setField(SettingField::redColorAmmountSaturation, std::move(value));
    }
    const OptionalBox& greenColorAmmountSaturation() const {
        return field(SettingField::greenColorAmmountSaturation);
    }
    void setGreenColorAmmountSaturation(OptionalBox value) {
        setField(SettingField::greenColorAmmountSaturation, std::move(value));
    }
    const OptionalBox& blueColorAmmountSaturation() const {
        return field(SettingField::blueColorAmmountSaturation);
    }
    void setBlueColorAmmountSaturation(OptionalBox value) {
        setField(SettingField::blueColorAmmountSaturation, std::move(value));
    }
    const OptionalBox& yellowColorAmmountSaturation() const {
        return field(SettingField::yellowColorAmmountSaturation);
    }
    void setYellowColorAmmountSaturation(OptionalBox value) {
        setField(SettingField::yellowColorAmmountSaturation, std::move(value));
    }
    const OptionalBox& cyanColorAmmountSaturation() const {
        return field(SettingField::cyanColorAmmountSaturation);
    }
    void setCyanColorAmmountSaturation(OptionalBox value) {
        setField(SettingField::cyanColorAmmountSaturation, std::move(value));
    }
    const OptionalBox& violetColorAmmountSaturation() const {
        return field(SettingField::violetColorAmmountSaturation);
    }
    void setVioletColorAmmountSaturation(OptionalBox value) {
        setField(SettingField::violetColorAmmountSaturation, std::move(value));
    }
    const OptionalBox& redColorAmmountLuminance() const {
        return field(SettingField::redColorAmmountLuminance);
    }
    void setRedColorAmmountLuminance(OptionalBox value) {
        setField(SettingField::redColorAmmountLuminance, std::move(value));
    }
    const OptionalBox& greenColorAmmountLuminance() const {
        return field(SettingField::greenColorAmmountLuminance);
    }
    void setGreenColorAmmountLuminance(OptionalBox value) {
        setField(SettingField::greenColorAmmountLuminance, std::move(value));
    }
    const OptionalBox& blueColorAmmountLuminance() const {
        return field(SettingField::blueColorAmmountLuminance);
    }
    void setBlueColorAmmountLuminance(OptionalBox value) {
        setField(SettingField::blueColorAmmountLuminance, std::move(value));
    }
    const OptionalBox& yellowColorAmmountLuminance() const {
        return field(SettingField::yellowColorAmmountLuminance);
    }
    void setYellowColorAmmountLuminance(OptionalBox value) {
        setField(SettingField::yellowColorAmmountLuminance, std::move(value));
    }
    const OptionalBox& cyanColorAmmountLuminance() const {
        return field(SettingField::cyanColorAmmountLuminance);
    }
    void setCyanColorAmmountLuminance(OptionalBox value) {
        setField(SettingField::cyanColorAmmountLuminance, std::move(value));
    }
    const OptionalBox& violetColorAmmountLuminance() const {
        return field(SettingField::violetColorAmmountLuminance);
    }
    void setVioletColorAmmountLuminance(OptionalBox value) {
        setField(SettingField::violetColorAmmountLuminance, std::move(value));
    }
    const OptionalBox& vignetteAmount() const { return field(SettingField::vignetteAmount); }
    void setVignetteAmount(OptionalBox value) {
        setField(SettingField::vignetteAmount, std::move(value));
    }
    const OptionalBox& vignetteSizeAmmount() const {
        return field(SettingField::vignetteSizeAmmount);
    }
    void setVignetteSizeAmmount(OptionalBox value) {
        setField(SettingField::vignetteSizeAmmount, std::move(value));
    }
    const OptionalBox& denoiseAmmount() const { return field(SettingField::denoiseAmmount); }
    void setDenoiseAmmount(OptionalBox value) {
        setField(SettingField::denoiseAmmount, std::move(value));
    }

    friend bool operator==(const SettingObject&, const SettingObject&) = default;

private:
    struct BareTag {};
    explicit SettingObject(BareTag) {}
    static std::size_t index(SettingField f) { return static_cast<std::size_t>(f); }

    std::array<OptionalBox, kSettingFieldCount> fields_;
};

} // namespace lumivo
