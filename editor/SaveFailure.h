// What a failed save tells the user: the writer's reason sorted into the
// three cases the user can act on differently.
#pragma once

#include <string>

namespace lumivo {

enum class SaveFailure {
    DiskFull,     // no space left (or the disk quota used up): free space or save elsewhere
    NotPermitted, // no permission, or a read-only file system: choose another folder
    Other,        // anything else: the reason is shown as the writer gave it
};

// The writer's reasons end with the system's text for the error number
// (strerror); the case is read from that.
SaveFailure classifySaveError(const std::string& reason);

// The string-table key of the alert's message; the Other message is followed
// by the writer's reason.
const char* saveFailureMessageKey(SaveFailure failure);

} // namespace lumivo
