#include "editor/EnhanceRun.h"

#include "pipeline/CustomEnhance.h"

namespace lumivo {

PictureRef runEngine(const PictureRef& image, const RunSwitches& switches) {
    return getHDROfImage(image, switches);
}

PictureRef adjustEngineOutput(const PictureRef& engineOutput, const SettingObject& preset) {
    if (!engineOutput) {
        return nullptr;
    }
    return customEnhanceImageWithPresetObject(engineOutput, preset);
}

PictureRef enhanceImage(const PictureRef& image, const RunSwitches& switches,
                        const SettingObject& preset) {
    return adjustEngineOutput(runEngine(image, switches), preset);
}

} // namespace lumivo
