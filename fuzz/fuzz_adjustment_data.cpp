// Fuzz target: any bytes as the extension's adjustment data, both as the
// record file a host keeps and as the keyed archive inside it. What is read
// must encode and read back the same.
#include "photos_extension/AdjustmentArchive.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace ext = lumivo::extension;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const std::optional<ext::AdjustmentData> record = ext::decodeAdjustmentRecord(bytes)) {
        if (ext::decodeAdjustmentRecord(ext::encodeAdjustmentRecord(*record)) != record) {
            __builtin_trap();
        }
        ext::unarchivedRootString(record->data);
    }
    if (const std::optional<std::string> path =
            ext::unarchivedRootString(std::vector<std::uint8_t>(data, data + size))) {
        // A path with a NUL cannot be archived whole; any other comes back.
        if (path->find('\0') == std::string::npos &&
            ext::unarchivedRootString(ext::archivedDataWithRootObject(*path)) != path) {
            __builtin_trap();
        }
    }
    return 0;
}
