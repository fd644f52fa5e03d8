#include "editor/EnhanceRun.h"

#include "engine/enhance.h"
#include "imagefiles/ImageDecoder.h"
#include "imagefiles/PhotoFile.h"
#include "imagefiles/TemporaryImageFile.h"
#include "pipeline/CustomEnhance.h"
#include "platform/TempDirectory.h"

namespace lumivo {

std::string engineInputPath(const std::string& fileName) {
    return temporaryDirectory() + "InputForHDRAlgo_" + fileName;
}

std::string engineOutputPath(const std::string& fileName) {
    return temporaryDirectory() + "OutputtForHDRAlgo_" + deletingPathExtension(fileName) + ".png";
}

PictureRef getHDROfImage(const PictureRef& image, const std::string& fileName,
                         const RunSwitches& switches) {
    if (!switches.hdr && !switches.contrast) {
        return image;
    }
    const std::string input = engineInputPath(fileName);
    const std::string output = engineOutputPath(fileName);
    PictureRef result;
    if (image && saveImageInSelectedFormat(kPNG_TYPE, input, image)) {
        const int colour = switches.colour ? 1 : 0;
        if (switches.hdr && switches.contrast) {
            applyHDRalgoUsingOpenCv(input.c_str(), output.c_str(), switches.level, colour);
            applySlrmsr(output.c_str(), output.c_str(), 0);
        } else if (switches.hdr) {
            applyHDRalgoUsingOpenCv(input.c_str(), output.c_str(), switches.level, colour);
        } else {
            applySlrmsr(input.c_str(), output.c_str(), 0);
        }
        // The engine's PNG carries no orientation: read it as stored.
        result = decodePicture(output, 1).picture;
    }
    deleteFileAtPath(input);
    deleteFileAtPath(output);
    return result;
}

PictureRef enhanceImage(const PictureRef& image, const std::string& fileName,
                        const RunSwitches& switches, const SettingObject& preset) {
    const PictureRef engineOutput = getHDROfImage(image, fileName, switches);
    if (!engineOutput) {
        return nullptr;
    }
    return customEnhanceImageWithPresetObject(engineOutput, preset);
}

} // namespace lumivo
