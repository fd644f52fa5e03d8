// One enhancement run's work, without widgets: the engine through its
// temporary PNG files, then the filter pipeline with the run's settings.
// Runs on a background thread; everything it needs is handed to it by value.
#pragma once

#include "model/SettingObject.h"
#include "platform/Picture.h"

#include <string>

namespace lumivo {

// The enhancement switches of a run, taken from the panel on the main thread.
struct RunSwitches {
    bool hdr = false;      // enhancement amount above 10
    bool colour = false;   // HDR step equalises the colour planes too
    bool contrast = false; // contrast enhancement step
    int level = 0;         // HDR clip limit: the integer amount / 10
};

// Temporary file names of the engine call for a processed file named `fileName`.
std::string engineInputPath(const std::string& fileName);
std::string engineOutputPath(const std::string& fileName);

// The engine call through files: writes `image` as PNG to the input file,
// calls the engine steps the switches ask for, reads the output back and
// deletes both files. With neither step on, returns `image` itself. Returns
// null when the engine wrote nothing readable.
PictureRef getHDROfImage(const PictureRef& image, const std::string& fileName,
                         const RunSwitches& switches);

// The whole background work of a run on an already decoded image: the engine
// call, then the filter pipeline with `preset`. Null when no image results.
PictureRef enhanceImage(const PictureRef& image, const std::string& fileName,
                        const RunSwitches& switches, const SettingObject& preset);

} // namespace lumivo
