#include "pipeline/EngineRun.h"

#include "engine/enhance.h"
#include "imagefiles/PhotoFile.h"
#include "imagefiles/TemporaryImageFile.h"

#include <filesystem>

namespace lumivo {

namespace {

std::string inFolder(const std::string& workDir, const std::string& name) {
    return (std::filesystem::path(workDir) / name).string();
}

void setError(std::string* error, const char* reason) {
    if (error != nullptr) {
        *error = reason;
    }
}

} // namespace

std::string engineInputPath(const std::string& workDir, const std::string& fileName) {
    return inFolder(workDir, "InputForHDRAlgo_" + fileName);
}

std::string engineOutputPath(const std::string& workDir, const std::string& fileName) {
    return inFolder(workDir, "OutputtForHDRAlgo_" + deletingPathExtension(fileName) + ".png");
}

PictureRef getHDROfImage(PictureRef image, const std::string& fileName,
                         const EngineSwitches& switches, const std::string& workDir,
                         std::string* error) {
    if (!switches.hdr && !switches.contrast) {
        return image;
    }
    if (!image) {
        setError(error, "no picture to enhance");
        return nullptr;
    }
    const std::string input = engineInputPath(workDir, fileName);
    const std::string output = engineOutputPath(workDir, fileName);
    PictureRef result;
    const bool written = saveImageInSelectedFormat(kPNG_TYPE, input, image);
    image.reset(); // the engine works from the file: let the decoded pixels go
    if (!written) {
        setError(error, "cannot write the engine's input file");
    } else {
        const int colour = switches.colour ? 1 : 0;
        if (switches.hdr && switches.contrast) {
            applyHDRalgoUsingOpenCv(input.c_str(), output.c_str(), switches.level, colour);
            applySlrmsr(output.c_str(), output.c_str(), 0);
        } else if (switches.hdr) {
            applyHDRalgoUsingOpenCv(input.c_str(), output.c_str(), switches.level, colour);
        } else {
            applySlrmsr(input.c_str(), output.c_str(), 0);
        }
        result = readTemporaryImageFile(output);
        if (!result) {
            setError(error, "the enhancement engine gave no picture");
        }
    }
    deleteFileAtPath(input);
    deleteFileAtPath(output);
    return result;
}

} // namespace lumivo
