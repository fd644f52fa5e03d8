#include "cli/RunSettings.h"

#include "model/HdrRule.h"
#include "model/PanelValues.h"
#include "model/SettingArchive.h"

#include <cmath>
#include <cstdlib>

namespace lumivo::cli {

SettingObject loadValuesRecord() {
    return createPresetObjectFromSettingWithTitle(panelLoadValues(), "", "");
}

void setRecordField(SettingObject& record, const std::string& key, const std::string& value) {
    const std::optional<SettingField> field = settingFieldFromName(key);
    if (!field) {
        throw SettingsError("unknown setting \"" + key + "\"");
    }
    if (isTextSettingField(*field)) {
        record.setField(*field, BoxedValue::ofString(value));
        return;
    }
    if (value == "true" || value == "false") {
        record.setField(*field, BoxedValue::ofBool(value == "true"));
        return;
    }
    char* end = nullptr;
    const float number = value.empty() ? 0.0f : std::strtof(value.c_str(), &end);
    if (value.empty() || end != value.c_str() + value.size() || !std::isfinite(number)) {
        throw SettingsError("setting \"" + key + "\" needs a number or true/false, not \"" + value +
                            "\"");
    }
    record.setField(*field, BoxedValue::ofFloat(number));
}

RunSettings buildRunSettings(const CliOptions& options) {
    RunSettings run;
    run.record = options.settingsFile.empty() ? loadValuesRecord()
                                              : readSettingObjectFile(options.settingsFile);
    for (const auto& [key, value] : options.sets) {
        setRecordField(run.record, key, value);
    }
    if (options.amount) {
        run.record.setHdrAmount(BoxedValue::ofFloat(*options.amount));
        run.record.setApplyHDR(BoxedValue::ofBool(hdrRunsAt(*options.amount)));
    }
    if (options.colour) {
        run.record.setApplyColorCorrection(BoxedValue::ofBool(*options.colour));
    }
    if (options.contrast) {
        run.record.setApplyContrastCorrection(BoxedValue::ofBool(*options.contrast));
    }
    run.engine = engineSwitchesFor(run.record, options.noEnhance);
    return run;
}

} // namespace lumivo::cli
