#include "editor/EngineOutputCache.h"

#include <utility>

namespace lumivo {

EngineCacheKey engineCacheKey(std::uint64_t pictureSerial, const EngineSwitches& switches) {
    EngineCacheKey key{pictureSerial, switches};
    if (!key.switches.hdr) {
        key.switches.level = 0;
        key.switches.colour = false;
    }
    return key;
}

PictureRef EngineOutputCache::find(const EngineCacheKey& key) const {
    return key_ && *key_ == key ? output_ : nullptr;
}

void EngineOutputCache::store(const EngineCacheKey& key, PictureRef output) {
    if (!output) {
        return;
    }
    key_ = key;
    output_ = std::move(output);
}

void EngineOutputCache::clear() {
    key_.reset();
    output_.reset();
}

} // namespace lumivo
