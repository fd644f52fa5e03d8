// Damaged copies of good files for the codec tests: the seed files of the
// decoder fuzzer and the files a test makes, with bytes changed or cut off
// (from a fixed seed, so a failure names the same copy on every run). A
// reader must refuse each with a reason or decode it whole; never crash.
#pragma once

#include "imagefiles/codecs/CodecTypes.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace lumivo::codecs::test {

inline Bytes fuzzSeed(const std::string& name) {
    std::ifstream in(std::filesystem::path(LUMIVO_FUZZ_FILES) / name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// `count` copies of `file`, each with one to eight bytes overwritten or
// (one in four) cut short.
inline std::vector<Bytes> damagedCopies(const Bytes& file, int count) {
    std::mt19937 random(20240517);
    std::vector<Bytes> copies;
    for (int i = 0; i < count && !file.empty(); ++i) {
        Bytes copy = file;
        std::uniform_int_distribution<std::size_t> at(0, copy.size() - 1);
        if (i % 4 == 3) {
            copy.resize(at(random));
        } else {
            for (int n = std::uniform_int_distribution<int>(1, 8)(random); n > 0; --n) {
                copy[at(random)] = static_cast<std::uint8_t>(random());
            }
        }
        copies.push_back(std::move(copy));
    }
    return copies;
}

// Decodes every damaged copy of `file` with `decode(bytes, withPixels)`: each
// is refused with a reason or comes back whole, and nothing is printed.
template <typename Decode>
void expectRefusedOrWhole(const std::string& what, const Bytes& file, Decode decode) {
    ASSERT_FALSE(file.empty()) << what;
    testing::internal::CaptureStderr();
    int index = 0;
    for (const Bytes& copy : damagedCopies(file, 200)) {
        SCOPED_TRACE(what + " copy " + std::to_string(index++));
        const DecodedPhoto photo = decode(ByteView(copy), true);
        if (photo.ok()) {
            EXPECT_FALSE(photo.pixels.empty());
            EXPECT_EQ(photo.pixels.cols, photo.width);
            EXPECT_EQ(photo.pixels.rows, photo.height);
        } else {
            EXPECT_TRUE(photo.pixels.empty()) << photo.error;
        }
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << what;
}

} // namespace lumivo::codecs::test
