// A photo rendered without the editor, from its file: lumivo-cli's job and an
// unattended request of the editing extension both render this way.
#pragma once

#include "imagefiles/PhotoLoad.h"
#include "model/SettingObject.h"
#include "pipeline/EngineRun.h"
#include "platform/Picture.h"

#include <string>

namespace lumivo {

struct RenderedPhoto {
    PictureRef picture; // null on failure
    std::string error;  // why there is no picture; empty on success
};

// Decodes the opened photo upright with 8 bits per sample, runs the engine
// with `switches` and then the adjustment chain with `record`: the picture an
// export of the editor with the same values gives. Never throws: a photo that
// cannot be decoded or enhanced, or memory running out, comes back as the error.
RenderedPhoto renderPhoto(PhotoSource& photo, const EngineSwitches& switches,
                          const SettingObject& record);

} // namespace lumivo
