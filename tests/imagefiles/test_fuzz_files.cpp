// The decoder fuzz target's seed files all decode, and every file that once
// crashed, stalled or misled a reader (fuzz/regressions/decoder) is refused
// with a reason or decoded, never worse.
#include "imagefiles/ImageDecoder.h"
#include "imagefiles/PhotoFile.h"
#include "tests/support/FilesIn.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace lumivo {
namespace {

namespace fs = std::filesystem;

using test::filesIn;

TEST(DecoderFuzzFiles, SeedsDecode) {
    const std::vector<fs::path> seeds = filesIn(fs::path(LUMIVO_FUZZ_FILES) / "corpus" / "decoder");
    ASSERT_FALSE(seeds.empty());
    for (const fs::path& seed : seeds) {
        SCOPED_TRACE(seed.string());
        const PhotoFile file(seed.string());
        ASSERT_NE(file.metaInfoDict, nullptr);
        const DecodeResult decoded = decodePicture(seed.string(), file.metaInfoDict->orientation());
        ASSERT_TRUE(decoded.ok()) << decoded.error;
        const bool turned = file.metaInfoDict->orientation() >= 5;
        EXPECT_EQ(decoded.picture->pixelWidth(), turned ? file.height : file.width);
    }
}

TEST(DecoderFuzzFiles, KnownBadFilesAreRefusedWithAReason) {
    const std::vector<fs::path> cases =
        filesIn(fs::path(LUMIVO_FUZZ_FILES) / "regressions" / "decoder");
    ASSERT_FALSE(cases.empty());
    for (const fs::path& path : cases) {
        SCOPED_TRACE(path.string());
        const PhotoFile file(path.string());
        const DecodeResult decoded = decodeUprightPicture(path.string());
        EXPECT_NE(decoded.ok(), !decoded.error.empty());
        EXPECT_FALSE(decoded.ok()) << "a known bad file decoded";
    }
}

} // namespace
} // namespace lumivo
