// Fuzz target: any bytes as a settings file (XML or binary property list), as
// a record and as a history entry. What is read must write and read back the
// same.
#include "model/SettingArchive.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const lumivo::SettingObject record = lumivo::decodeSettingObject(bytes, "fuzz");
        const std::string written = lumivo::encodeSettingObject(record);
        if (lumivo::encodeSettingObject(lumivo::decodeSettingObject(written, "again")) != written) {
            __builtin_trap();
        }
    } catch (const lumivo::SettingsFileError&) {
    }
    try {
        lumivo::decodeActionObject(bytes, "fuzz");
    } catch (const lumivo::SettingsFileError&) {
    }
    return 0;
}
