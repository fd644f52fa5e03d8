// One enhancement run's work, without widgets: the engine, then the filter
// pipeline with the run's settings.
// Runs on a background thread; everything it needs is handed to it by value.
#pragma once

#include "model/SettingObject.h"
#include "pipeline/EngineRun.h"
#include "platform/Picture.h"

namespace lumivo {

// The enhancement switches of a run, taken from the panel on the main thread.
using RunSwitches = EngineSwitches;

// The engine step of a run: getHDROfImage with the run's switches.
PictureRef runEngine(const PictureRef& image, const RunSwitches& switches);

// The adjustment step of a run: the filter pipeline with `preset` on the
// engine's output.
PictureRef adjustEngineOutput(const PictureRef& engineOutput, const SettingObject& preset);

// The whole background work of a run on an already decoded image: the engine
// call, then the filter pipeline with `preset`. Null when no image results.
PictureRef enhanceImage(const PictureRef& image, const RunSwitches& switches,
                        const SettingObject& preset);

} // namespace lumivo
