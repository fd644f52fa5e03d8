// The enhancement as a whole: which engine steps a record's values ask for,
// and the order of the two stages (the engine, then the adjustments). The
// editor's runs, lumivo-cli and the benchmarks all take them from here.
#pragma once

#include "model/SettingObject.h"
#include "pipeline/EngineRun.h"
#include "platform/Picture.h"

#include <string>

namespace lumivo {

// The engine's level for an enhancement amount: the amount truncated to a
// whole number, divided by 10 (integer division).
int engineLevelFor(float amount);

// The switches for an amount and the two corrections: the HDR step runs when
// the amount is above 10, at engineLevelFor(amount); `colour` equalises the
// colour planes in it; `contrast` runs the contrast enhancement.
EngineSwitches engineSwitchesFor(float amount, bool colour, bool contrast);

// The same, read from a record's HdrAmount, applyColorCorrection and
// applyContrastCorrection. With `noEnhance` neither engine step runs.
EngineSwitches engineSwitchesFor(const SettingObject& record, bool noEnhance = false);

// The engine with `switches`, then the adjustment chain with `preset`. Null
// when no picture results; `error` (when given) then says which stage failed.
PictureRef enhanceAndAdjust(PictureRef image, const EngineSwitches& switches,
                            const SettingObject& preset, std::string* error = nullptr);

} // namespace lumivo
