#include "pipeline/EnhanceSteps.h"

#include "model/HdrRule.h"
#include "pipeline/CustomEnhance.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumivo {

int engineLevelFor(float amount) {
    if (std::isnan(amount)) {
        return 0;
    }
    const double whole = std::trunc(static_cast<double>(amount));
    const double limited = std::clamp(whole, static_cast<double>(std::numeric_limits<int>::min()),
                                      static_cast<double>(std::numeric_limits<int>::max()));
    return static_cast<int>(limited) / 10;
}

EngineSwitches engineSwitchesFor(float amount, bool colour, bool contrast) {
    EngineSwitches switches;
    switches.hdr = hdrRunsAt(amount);
    switches.level = engineLevelFor(amount);
    switches.colour = colour;
    switches.contrast = contrast;
    return switches;
}

EngineSwitches engineSwitchesFor(const SettingObject& record, bool noEnhance) {
    EngineSwitches switches =
        engineSwitchesFor(floatValue(record.HdrAmount()), boolValue(record.applyColorCorrection()),
                          boolValue(record.applyContrastCorrection()));
    if (noEnhance) {
        switches.hdr = false;
        switches.contrast = false;
    }
    return switches;
}

PictureRef enhanceAndAdjust(PictureRef image, const EngineSwitches& switches,
                            const SettingObject& preset, std::string* error) {
    PictureRef engineOutput = getHDROfImage(std::move(image), switches, error);
    if (!engineOutput) {
        return nullptr;
    }
    PictureRef adjusted = customEnhanceImageWithPresetObject(engineOutput, preset);
    if (!adjusted && error) {
        *error = "the adjustments gave no picture";
    }
    return adjusted;
}

} // namespace lumivo
