// The enhancement engine driven through its files, as the editor's runs and
// lumivo-cli use it: the picture goes to a temporary PNG, the engine's entry
// points work from file to file, and the result is read back.
#pragma once

#include "platform/Picture.h"

#include <string>

namespace lumivo {

// Which engine steps a run takes.
struct EngineSwitches {
    bool hdr = false;      // the HDR step runs (enhancement amount above 10)
    int level = 0;         // its clip limit: the integer amount / 10
    bool colour = false;   // the HDR step equalises the colour planes too
    bool contrast = false; // the contrast enhancement runs

    friend bool operator==(const EngineSwitches&, const EngineSwitches&) = default;
};

// Names of the engine's input and output files for a processed file named
// `fileName`, inside the folder `workDir`.
std::string engineInputPath(const std::string& workDir, const std::string& fileName);
std::string engineOutputPath(const std::string& workDir, const std::string& fileName);

// Writes `image` as PNG to the engine's input file in `workDir`, runs the steps
// the switches ask for into the output file, reads that back and deletes both
// files. The caller's reference to the image is released once it is in the
// file, so pass it with std::move when nothing else needs it. Returns the image
// itself when neither step is on, and null (with `error` set when given) when
// the engine gave no readable picture.
PictureRef getHDROfImage(PictureRef image, const std::string& fileName,
                         const EngineSwitches& switches, const std::string& workDir,
                         std::string* error = nullptr);

} // namespace lumivo
