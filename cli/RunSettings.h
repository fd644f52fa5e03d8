// The settings record and the engine switches of one lumivo-cli run.
#pragma once

#include "cli/CliOptions.h"
#include "model/SettingObject.h"
#include "pipeline/EnhanceSteps.h"

#include <stdexcept>

namespace lumivo::cli {

// What the enhancement engine does for every photo of the run
// (lumivo::engineSwitchesFor says which steps a record asks for).
using EngineSwitches = lumivo::EngineSwitches;
using lumivo::engineSwitchesFor;

struct RunSettings {
    SettingObject record;
    EngineSwitches engine;
};

// A --set or settings value the record cannot take.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The record the editor's panel gives right after a photo is loaded.
SettingObject loadValuesRecord();

// Sets one field by its settings-file key: "true"/"false" as a switch, a
// number as a float, anything for the two text fields. Throws SettingsError
// for an unknown key or a value the field cannot hold.
void setRecordField(SettingObject& record, const std::string& key, const std::string& value);

// The record and switches of the run: the settings file (or the load values),
// then every --set in order, then --amount, --color and --contrast. Throws
// SettingsFileError for an unreadable settings file and SettingsError for a
// bad --set.
RunSettings buildRunSettings(const CliOptions& options);

} // namespace lumivo::cli
