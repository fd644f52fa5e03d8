// One photo of a lumivo-cli run: the same work as an export run of the editor.
#pragma once

#include "cli/MemoryGate.h"
#include "cli/RunSettings.h"
#include "platform/Picture.h"

#include <string>

namespace lumivo::cli {

struct JobOptions {
    float quality = 0.9f;
    bool overwrite = false;
    // Admits the photo by its decoded size before it is decoded; none: no limit.
    MemoryGate* memory = nullptr;
    // A photo with more than 8 bits per sample keeps them when the output
    // format holds 16; false: always 8 bits.
    bool keepDeep = true;
};

struct JobOutcome {
    bool ok = false;
    std::string error;  // the reason when the photo failed
    std::string note{}; // what the written output left out (a damaged profile); or empty
};

// Opens `photo` once: reads the size in its header, waits until `options.memory` admits
// a photo of that size, decodes `photo` upright, runs the engine and the adjustment chain, and
// writes the result to `output` in the format of `type` with the photo's size,
// orientation and metadata. A photo of more than 8 bits per sample goes the
// high-bit way (decoded, enhanced and written with 16 bits) when
// `options.keepDeep` is set and the format holds 16 bits; otherwise it is
// reduced to 8 bits. A failure
// leaves no output and no temporary file.
JobOutcome enhancePhoto(const std::string& photo, const std::string& output,
                        const std::string& type, const RunSettings& settings,
                        const JobOptions& options);

} // namespace lumivo::cli
