#include "editor/EnhanceRun.h"

#include "pipeline/CustomEnhance.h"

namespace lumivo {

PictureRef enhanceImage(const PictureRef& image, const RunSwitches& switches,
                        const SettingObject& preset) {
    const PictureRef engineOutput = getHDROfImage(image, switches);
    if (!engineOutput) {
        return nullptr;
    }
    return customEnhanceImageWithPresetObject(engineOutput, preset);
}

} // namespace lumivo
