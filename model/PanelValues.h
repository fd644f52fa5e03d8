// PanelValues: the values held by the adjustment panel's controls, and the
// panel logic that does not need widgets: load values, snapshot (panel to
// record), apply (record to panel), section resets, tab choice and typed
// values. The editor keeps its widgets in line with a PanelValues; every
// function here is a plain computation that tests drive directly.
#pragma once

#include "model/PanelTable.h"
#include "model/SettingObject.h"

#include <array>
#include <cstdint>
#include <string>

namespace lumivo {

struct PanelValues {
    // Slider values, indexed by PanelSlider.
    std::array<float, kPanelSliderCount> sliders{};
    bool colorEnhance = false;    // checkColorEnhance
    bool contrastEnhance = false; // checkContrastEnhance
    // flag_color_filter_Mode: 0 hue, 1 saturation, anything else luminance.
    std::int64_t colorFilterMode = 0;

    float& operator[](PanelSlider s) { return sliders[static_cast<std::size_t>(s)]; }
    float operator[](PanelSlider s) const { return sliders[static_cast<std::size_t>(s)]; }

    friend bool operator==(const PanelValues&, const PanelValues&) = default;
};

// The values after a photo load: every slider at its load value, colour
// enhancement on, contrast enhancement off, the saturation tab (mode 1).
PanelValues panelLoadValues();

// The reference record defaultHdrSetting: the creation defaults with
// applyHDR true, applyColorCorrection true and applyContrastCorrection false.
SettingObject makeDefaultHdrSetting();

// Snapshot (createPresetObjectFromSettingWithTitle): a record with defaults,
// then the title, the date text, applyHDR = enhancement amount above 10, the
// two switches as bools, every slider as a float and the mode as an integer.
SettingObject createPresetObjectFromSettingWithTitle(const PanelValues& panel,
                                                     const std::string& title,
                                                     const std::string& dateString);
// The same, dated now in the user's locale (snapshotDateString).
SettingObject createPresetObjectFromSettingWithTitle(const PanelValues& panel,
                                                     const std::string& title);

// Apply (changeSettingAccordingToPreset): what writing a record into the
// panel gives. Every slider takes its field read as a float (absent = 0),
// limited to the slider's range as the control limits it; the switches take
// the two booleans; the mode takes colorFilterMode read as an integer.
struct AppliedPreset {
    PanelValues values;
    // The editor's strengthValue: HdrAmount as stored (not limited).
    float strengthValue = 0.0f;
};
AppliedPreset changeSettingAccordingToPreset(const SettingObject& record);

// Section reset (resetCustomEnhanceAccordingToPreset:resetSettingTag:) with
// the reference record. Returns false, changing nothing, when the section
// already holds its reset values (or the tag is no section's); otherwise sets
// them and returns true, after which the editor rewrites the value fields,
// starts a run and adds a history entry. Section 0 also sets
// strengthValue to 10. Section 4 resets only the tab that
// panel.colorFilterMode shows.
bool resetPanelSection(PanelValues& panel, float& strengthValue, const SettingObject& reference,
                       int tag);

// Tab chosen with a tab button (btnColorFilterModeTapped): false when the
// tab is the one already selected; otherwise stores it and returns true
// (the editor then adds a history entry and starts a run).
bool chooseColorFilterTab(PanelValues& panel, std::int64_t tag);

// A value typed into a slider's value field: the slider value (limited to the
// range; NaN gives the minimum) and the field's new text.
struct TypedValue {
    float sliderValue;
    std::string text;
};
TypedValue acceptTypedValue(PanelSlider slider, float typed);

} // namespace lumivo
