// The work of an unattended request (a host run from a script), done without
// the editor: the photo is opened once and rendered the way lumivo-cli
// renders it, with the values the editor's panel would hold after loading it
// (and applying the starting settings file), and handed over as the JPEG an
// interactive finish writes. No Qt: tests drive it directly.
#pragma once

#include "imagefiles/PhotoLoad.h"
#include "model/SettingObject.h"
#include "pipeline/EngineRun.h"

#include <atomic>
#include <string>

namespace lumivo::extension {

// The record and engine switches the editor renders with once `start` has
// been written into its panel: the panel limits each slider to its range and
// reads an absent field as 0, and the engine's level comes from the
// enhancement amount as stored.
struct PanelRenderValues {
    SettingObject record;
    EngineSwitches switches;
};
PanelRenderValues panelRenderValues(const SettingObject& start);

class UnattendedRender {
public:
    // Opens the photo at `photo` (reading its header) and reads the settings
    // file (""; the editor's load values). Check error().
    UnattendedRender(const std::string& photo, const std::string& settingsFile);

    // Why nothing can be rendered (the photo or the settings file cannot be
    // read); empty when the photo can be rendered.
    const std::string& error() const { return error_; }
    // The photo's record as the editor's load makes it.
    const PhotoFile& record() const { return photo_.record(); }
    const PanelRenderValues& values() const { return values_; }

    // Decodes, enhances and adjusts the photo and, unless `cancelled` is set by
    // then, writes the JPEG at `output` as writeRenderedContent does. Returns
    // "" when it was written, otherwise why not.
    std::string renderTo(const std::string& output, const std::atomic<bool>& cancelled);

private:
    PhotoSource photo_;
    PanelRenderValues values_;
    std::string error_;
};

} // namespace lumivo::extension
