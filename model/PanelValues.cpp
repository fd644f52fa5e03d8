#include "model/PanelValues.h"

#include "model/HdrRule.h"
#include "model/SnapshotDate.h"

#include <algorithm>

namespace lumivo {
namespace {

// Sliders of one section, in table order.
template <typename Fn> void forEachSliderOf(PanelSection section, Fn fn) {
    for (const PanelSliderRow& row : panelSliderRows()) {
        if (row.section == section)
            fn(row);
    }
}

// Whether the section's sliders (those passing the filter) sit at their reset values.
template <typename Filter>
bool slidersAtReset(const PanelValues& panel, PanelSection section, Filter filter) {
    bool atReset = true;
    forEachSliderOf(section, [&](const PanelSliderRow& row) {
        if (filter(row) && panel[row.slider] != row.resetValue)
            atReset = false;
    });
    return atReset;
}

template <typename Filter>
void setSlidersToReset(PanelValues& panel, PanelSection section, Filter filter) {
    forEachSliderOf(section, [&](const PanelSliderRow& row) {
        if (filter(row))
            panel[row.slider] = row.resetValue;
    });
}

} // namespace

PanelValues panelLoadValues() {
    PanelValues panel;
    for (const PanelSliderRow& row : panelSliderRows())
        panel[row.slider] = row.loadValue;
    panel.colorEnhance = panelCheckBoxRow(PanelCheckBox::ColorEnhance).loadValue;
    panel.contrastEnhance = panelCheckBoxRow(PanelCheckBox::ContrastEnhance).loadValue;
    panel.colorFilterMode = static_cast<std::int64_t>(ColorFilterTab::Saturation);
    return panel;
}

SettingObject makeDefaultHdrSetting() {
    SettingObject reference;
    reference.setApplyHDR(BoxedValue::ofBool(true));
    reference.setApplyColorCorrection(BoxedValue::ofBool(true));
    reference.setApplyContrastCorrection(BoxedValue::ofBool(false));
    return reference;
}

SettingObject createPresetObjectFromSettingWithTitle(const PanelValues& panel,
                                                     const std::string& title,
                                                     const std::string& dateString) {
    SettingObject record;
    record.setStrPresetTitle(BoxedValue::ofString(title));
    record.setDateString(BoxedValue::ofString(dateString));
    record.setApplyHDR(BoxedValue::ofBool(hdrRunsAt(panel[PanelSlider::HDRAmount])));
    record.setApplyColorCorrection(BoxedValue::ofBool(panel.colorEnhance));
    record.setApplyContrastCorrection(BoxedValue::ofBool(panel.contrastEnhance));
    for (const PanelSliderRow& row : panelSliderRows())
        record.setField(row.field, BoxedValue::ofFloat(panel[row.slider]));
    record.setColorFilterMode(BoxedValue::ofInteger(panel.colorFilterMode));
    return record;
}

SettingObject createPresetObjectFromSettingWithTitle(const PanelValues& panel,
                                                     const std::string& title) {
    return createPresetObjectFromSettingWithTitle(panel, title, snapshotDateString());
}

AppliedPreset changeSettingAccordingToPreset(const SettingObject& record) {
    AppliedPreset applied;
    for (const PanelSliderRow& row : panelSliderRows())
        applied.values[row.slider] = clampToSlider(row.slider, floatValue(record.field(row.field)));
    applied.values.colorEnhance = boolValue(record.applyColorCorrection());
    applied.values.contrastEnhance = boolValue(record.applyContrastCorrection());
    applied.values.colorFilterMode = integerValue(record.colorFilterMode());
    applied.strengthValue = floatValue(record.HdrAmount());
    return applied;
}

bool resetPanelSection(PanelValues& panel, float& strengthValue, const SettingObject& reference,
                       int tag) {
    const auto all = [](const PanelSliderRow&) { return true; };
    if (tag < 0 || tag >= static_cast<int>(kPanelSectionCount))
        return false;
    const auto section = static_cast<PanelSection>(tag);

    if (section == PanelSection::SmartEnhancement) {
        const bool color = boolValue(reference.applyColorCorrection());
        const bool contrast = boolValue(reference.applyContrastCorrection());
        if (slidersAtReset(panel, section, all) && panel.colorEnhance == color &&
            panel.contrastEnhance == contrast)
            return false;
        setSlidersToReset(panel, section, all);
        strengthValue = panelSliderRow(PanelSlider::HDRAmount).resetValue;
        panel.colorEnhance = color;
        panel.contrastEnhance = contrast;
        return true;
    }

    if (section == PanelSection::ColorFilter) {
        const ColorFilterTab shown = colorFilterTabForMode(panel.colorFilterMode);
        const auto onShownTab = [shown](const PanelSliderRow& row) { return row.tab == shown; };
        if (slidersAtReset(panel, section, onShownTab))
            return false;
        setSlidersToReset(panel, section, onShownTab);
        return true;
    }

    if (slidersAtReset(panel, section, all))
        return false;
    setSlidersToReset(panel, section, all);
    return true;
}

bool chooseColorFilterTab(PanelValues& panel, std::int64_t tag) {
    if (tag == panel.colorFilterMode)
        return false;
    panel.colorFilterMode = tag;
    return true;
}

TypedValue acceptTypedValue(PanelSlider slider, float typed) {
    const float value = clampToSlider(slider, typed);
    return {value, formatTypedSliderValue(slider, value)};
}

} // namespace lumivo
