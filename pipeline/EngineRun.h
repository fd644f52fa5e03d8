// The enhancement engine as the editor's runs and lumivo-cli use it: the
// picture is handed to the engine's operations in memory and the result comes
// back as a picture. The samples are exactly those of the engine's file entry
// points run on the picture written as PNG and read back.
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

// Runs the steps the switches ask for on `image`: the HDR operation, then the
// contrast enhancement on its result. Returns the image itself when neither
// step is on, and null (with `error` set when given) when there is no picture
// or the engine gives none. The engine works on the colour (alpha taken out,
// as it is reading a file); the result carries the picture's own alpha. The caller's reference to
// the image is let go as soon as the engine has its own copy, so pass it with std::move when
// nothing else needs it.
PictureRef getHDROfImage(PictureRef image, const EngineSwitches& switches,
                         std::string* error = nullptr);

} // namespace lumivo
