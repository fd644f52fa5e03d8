// Parallel photos are admitted by the memory they take.
#include "cli/BatchRunner.h"
#include "cli/MemoryGate.h"
#include "cli/RunSettings.h"
#include "tests/imagefiles/PhotoFixtures.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace lumivo::cli {
namespace {

TEST(MemoryGate, AJobThatDoesNotFitWaitsForRoom) {
    MemoryGate gate(100);
    // 60 + 30 leaves 10 of the 100 free, so the thread's request for another 60 has to wait.
    std::optional<MemoryGate::Ticket> first = gate.admit(60);
    MemoryGate::Ticket small = gate.admit(30); // fits beside the first
    std::atomic<bool> admitted{false};
    std::thread second([&] {
        MemoryGate::Ticket ticket = gate.admit(60);
        admitted = true;
    });
    // Gives the thread time to reach admit. A thread that starts late leaves the flag false too,
    // so a slow machine cannot fail the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(admitted) << "admitted beside 90 of 100 bytes";
    // Must come before join, or the thread would wait forever. With the first 60 returned, 30 + 60
    // = 90 fits, and the small ticket is still held, which makes two at once.
    first.reset();
    second.join();
    EXPECT_TRUE(admitted);
    EXPECT_EQ(gate.mostAtOnce(), 2u);
}

TEST(MemoryGate, AJobLargerThanTheBudgetRunsAlone) {
    MemoryGate gate(100);
    { MemoryGate::Ticket huge = gate.admit(jobMemory(1'000'000, 1'000'000)); }
    // The inner scope has returned the huge ticket by now, so a request for the whole budget fits;
    // were anything still held, this call would hang.
    MemoryGate::Ticket next = gate.admit(100);
    EXPECT_EQ(gate.mostAtOnce(), 1u);
}

TEST(MemoryGate, JobMemoryGrowsWithThePixelsAndNeverOverflows) {
    EXPECT_EQ(jobMemory(0, 100), 0u);
    EXPECT_EQ(jobMemory(-5, 100), 0u);
    EXPECT_EQ(jobMemory(200, 100), 2 * jobMemory(100, 100));
    // A photo just under the 300-megapixel limit needs gigabytes.
    EXPECT_GT(jobMemory(17'320, 17'320), 2'400'000'000u);
    // 2^80 pixels do not fit in 64 bits. The result stays at the largest value, since a wrapped
    // one could look like a small job.
    EXPECT_EQ(jobMemory(std::int64_t(1) << 40, std::int64_t(1) << 40),
              std::numeric_limits<std::uint64_t>::max());
    EXPECT_GT(availableMemory(), 0u);
}

// With room for less than one photo, -j 3 runs the photos one at a time and
// still finishes every one of them.
TEST(MemoryGate, ABatchWithoutRoomRunsOnePhotoAtATime) {
    fixtures::ScratchFolder folder;
    std::vector<std::string> args = {"--no-enhance", "-d", folder.path().string(), "-f", "png"};
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
        fixtures::writePixels(folder.file(name), fixtures::quadrantPattern(64, 48));
        args.push_back(folder.file(name));
    }
    const CliOptions options = std::get<CliOptions>(parseArguments(args));
    // std::get throws if parsing or planning gave anything but a result, which fails the test
    // here.
    const auto plan = std::get<std::vector<PlannedPhoto>>(planOutputs(options));
    const RunSettings settings = buildRunSettings(options);
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    ProgressReporter progress(sink, sink, false, plan.size());
    // A budget of one byte is less than any of these photos takes, so the three workers have to
    // take turns.
    MemoryGate gate(1);
    const std::size_t failures = runBatch(
        plan, settings, {.quality = 0.9f, .overwrite = false, .memory = &gate}, 3, progress);
    std::fclose(sink);
    EXPECT_EQ(failures, 0u);
    EXPECT_EQ(gate.mostAtOnce(), 1u);
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) {
        EXPECT_TRUE(std::filesystem::exists(folder.path() / name)) << name;
    }
}

} // namespace
} // namespace lumivo::cli
