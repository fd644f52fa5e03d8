// EngineOutputCache: the engine's last output, kept for the picture it was made
// from and the switches it was made with.
//
// Moving one of the adjustment sliders changes only the filter chain that
// follows the engine; the engine's output for the same picture and switches is
// the same, so the run can start from the kept output. The key names the
// picture by a serial number that the editor gives every new picture it runs
// (each new cut of the preview, the loaded photo for saving) and holds the
// switches that matter for the engine: the level and the colour switch count
// only when the HDR step runs.
#pragma once

#include "pipeline/EngineRun.h"
#include "platform/Picture.h"

#include <cstdint>
#include <optional>

namespace lumivo {

struct EngineCacheKey {
    std::uint64_t pictureSerial = 0;
    EngineSwitches switches;

    friend bool operator==(const EngineCacheKey&, const EngineCacheKey&) = default;
};

// The key for a picture and the switches of a run, with the switches that the
// engine ignores set to their neutral values.
EngineCacheKey engineCacheKey(std::uint64_t pictureSerial, const EngineSwitches& switches);

class EngineOutputCache {
public:
    // The kept output for `key`, or null.
    PictureRef find(const EngineCacheKey& key) const;
    // Keeps `output` (not null) as the output for `key`, replacing what was kept.
    void store(const EngineCacheKey& key, PictureRef output);
    void clear();

private:
    std::optional<EngineCacheKey> key_;
    PictureRef output_;
};

} // namespace lumivo
