// ActionObject: one entry of the history of changes, wrapping the settings
// record it stands for. A new entry has no record until one is set.
#pragma once

#include "model/SettingObject.h"

#include <optional>

namespace lumivo {

class ActionObject {
public:
    ActionObject() = default;
    explicit ActionObject(SettingObject record) : settingObj_(std::move(record)) {}

    const std::optional<SettingObject>& settingObj() const { return settingObj_; }
    void setSettingObj(std::optional<SettingObject> record) { settingObj_ = std::move(record); }

    friend bool operator==(const ActionObject&, const ActionObject&) = default;

private:
    std::optional<SettingObject> settingObj_;
};

} // namespace lumivo
