// Reuse of freed picture-sized blocks.
#include "engine/LargeMemory.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace lumivo {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

TEST(LargeMemory, AFreedBlockServesTheNextRequestOfItsSizeOnly) {
    // Sizes that round to the same whole huge pages share blocks; others do not.
    const std::size_t size = 9 * kMiB + 123;
    void* first = allocateLarge(size);
    std::memset(first, 0x5a, size);
    freeLarge(first, size);
    void* again = allocateLarge(size - 100);
    EXPECT_EQ(again, first);
    void* second = allocateLarge(size); // the first is taken: a block of its own
    EXPECT_NE(second, first);
    std::memset(second, 1, size);
    freeLarge(again, size - 100);
    freeLarge(second, size);

    // A request of another size lets the held blocks go and gets fresh memory,
    // every byte of it usable.
    const std::size_t other = 17 * kMiB;
    auto* bytes = static_cast<unsigned char*>(allocateLarge(other));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes) % 64, 0u);
    std::memset(bytes, 2, other);
    EXPECT_EQ(bytes[other - 1], 2);
    freeLarge(bytes, other);
}

TEST(LargeMemory, MatricesAndArraysGiveTheirBlocksBack) {
    const unsigned char* data = nullptr;
    {
        const cv::Mat m = makeLargeMat(2000, 1500, CV_8UC3);
        data = m.data;
    }
    LargeArray<unsigned char> array(2000 * 1500 * 3);
    EXPECT_EQ(array.data(), data);
    freeLarge(nullptr, 0); // nothing to free is fine
}

} // namespace
} // namespace lumivo
