// A failed save's reason, as the writer words it, is sorted into what the user
// is told: a full disk, no permission, or the reason itself.
#include "editor/SaveFailure.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace lumivo {
namespace {

TEST(SaveFailure, TheSystemsReasonDecidesTheMessage) {
    struct Case {
        int error;
        SaveFailure expected;
    };
    const Case cases[] = {
        {ENOSPC, SaveFailure::DiskFull},     {EDQUOT, SaveFailure::DiskFull},
        {EACCES, SaveFailure::NotPermitted}, {EPERM, SaveFailure::NotPermitted},
        {EROFS, SaveFailure::NotPermitted},  {EIO, SaveFailure::Other},
        {ENAMETOOLONG, SaveFailure::Other},  {EISDIR, SaveFailure::Other},
    };
    for (const Case& c : cases) {
        // As the atomic writer words it: what it was doing, then the system's text.
        const std::string reason = std::string("cannot write the file: ") + std::strerror(c.error);
        EXPECT_EQ(classifySaveError(reason), c.expected) << reason;
    }
    EXPECT_EQ(classifySaveError("cannot encode the picture as WebP"), SaveFailure::Other);
    EXPECT_EQ(classifySaveError(""), SaveFailure::Other);
}

} // namespace
} // namespace lumivo
