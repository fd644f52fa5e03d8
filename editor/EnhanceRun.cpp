#include "editor/EnhanceRun.h"

#include "pipeline/CustomEnhance.h"
#include "platform/TempDirectory.h"

namespace lumivo {

PictureRef enhanceImage(const PictureRef& image, const std::string& fileName,
                        const RunSwitches& switches, const SettingObject& preset) {
    const PictureRef engineOutput = getHDROfImage(image, fileName, switches, temporaryDirectory());
    if (!engineOutput) {
        return nullptr;
    }
    return customEnhanceImageWithPresetObject(engineOutput, preset);
}

} // namespace lumivo
