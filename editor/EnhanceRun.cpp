/*
 * Splits a run into an engine step and an adjustment step that can be called apart, so kept engine
 * output can be adjusted again, or hands both to the pipeline in one call.
 */
#include "editor/EnhanceRun.h"

#include "pipeline/CustomEnhance.h"
#include "pipeline/EnhanceSteps.h"

namespace lumivo {

PictureRef runEngine(const PictureRef& image, const RunSwitches& switches) {
    return getHDROfImage(image, switches);
}

PictureRef adjustEngineOutput(const PictureRef& engineOutput, const SettingObject& preset) {
    // A null engine result passes through; the filters are not called.
    if (!engineOutput) {
        return nullptr;
    }
    return customEnhanceImageWithPresetObject(engineOutput, preset);
}

PictureRef enhanceImage(const PictureRef& image, const RunSwitches& switches,
                        const SettingObject& preset) {
    return enhanceAndAdjust(image, switches, preset);
}

} // namespace lumivo
