#include "editor/SaveFailure.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace lumivo {

namespace {

bool mentionsAny(const std::string& reason, std::initializer_list<int> errors) {
    for (const int error : errors) {
        // The text in the process's language, as the writer made it, and the C
        // library's English one.
        if (reason.find(std::strerror(error)) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

SaveFailure classifySaveError(const std::string& reason) {
    if (mentionsAny(reason, {ENOSPC, EDQUOT}) ||
        reason.find("No space left on device") != std::string::npos) {
        return SaveFailure::DiskFull;
    }
    if (mentionsAny(reason, {EACCES, EPERM, EROFS}) ||
        reason.find("Permission denied") != std::string::npos ||
        reason.find("Read-only file system") != std::string::npos) {
        return SaveFailure::NotPermitted;
    }
    return SaveFailure::Other;
}

const char* saveFailureMessageKey(SaveFailure failure) {
    switch (failure) {
    case SaveFailure::DiskFull:
        return "ERROR_DISK_FULL";
    case SaveFailure::NotPermitted:
        return "ERROR_ACCESS_DENIED_DEST_FOLDER";
    case SaveFailure::Other:
        return "ERROR_WRITE_FAILED";
    }
    return "ERROR_WRITE_FAILED";
}

} // namespace lumivo
