// The settings fuzz target's seeds are read, and every file that once crashed,
// stalled or was misread (fuzz/regressions/settings) is refused.
#include "model/SettingArchive.h"
#include "tests/support/FilesIn.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace lumivo {
namespace {

namespace fs = std::filesystem;

using test::filesIn;

// Each seed must read as an action entry, even those holding a plain record, whose keys are
// unknown at that level and so are ignored.
TEST(SettingsFuzzFiles, SeedsAreRead) {
    const std::vector<fs::path> seeds =
        filesIn(fs::path(LUMIVO_FUZZ_FILES) / "corpus" / "settings");
    // An empty folder would let the loop pass without checking anything.
    ASSERT_FALSE(seeds.empty());
    for (const fs::path& seed : seeds) {
        SCOPED_TRACE(seed.string());
        EXPECT_NO_THROW(readActionObjectFile(seed));
        // rfind with position 0 tests for a prefix, so record files are also read as records and
        // must hold 70.
        if (seed.filename().string().rfind("record", 0) == 0) {
            const SettingObject record = readSettingObjectFile(seed);
            EXPECT_EQ(record.field(SettingField::saturateAmmount)->floatValue(), 70.0f);
        }
    }
}

TEST(SettingsFuzzFiles, KnownBadFilesAreRefused) {
    const std::vector<fs::path> cases =
        filesIn(fs::path(LUMIVO_FUZZ_FILES) / "regressions" / "settings");
    ASSERT_FALSE(cases.empty());
    for (const fs::path& path : cases) {
        SCOPED_TRACE(path.string());
        // The exact exception type matters: another one escaping the reader fails too.
        EXPECT_THROW(readSettingObjectFile(path), SettingsFileError);
    }
}

} // namespace
} // namespace lumivo
