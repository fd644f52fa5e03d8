// Admits the photos of a parallel run by the memory they will take, so that
// -j N never asks for more than the machine has: a photo whose decoded size
// does not fit beside the photos already running waits until enough of them
// have finished. A photo is always admitted when nothing else runs, however
// large, so every photo is processed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace lumivo::cli {

// The memory one photo's job takes at its peak, estimated from its pixel
// size: the decoded 8-bit RGBA picture times the copies the engine and the
// adjustment chain hold at once.
std::uint64_t jobMemory(std::int64_t width, std::int64_t height);

// The physical memory available for new work now: MemAvailable of
// /proc/meminfo, else the free physical pages. 0 when neither can be read.
std::uint64_t availableMemory();

class MemoryGate {
public:
    // `budget` bytes shared by the running jobs; 0 admits everything at once.
    explicit MemoryGate(std::uint64_t budget);

    // Holds an admission; the memory is given back when it goes.
    class Ticket {
    public:
        Ticket() = default;
        Ticket(Ticket&& other) noexcept;
        Ticket& operator=(Ticket&& other) noexcept;
        ~Ticket();

    private:
        friend class MemoryGate;
        Ticket(MemoryGate* gate, std::uint64_t bytes) : gate_(gate), bytes_(bytes) {}
        MemoryGate* gate_ = nullptr;
        std::uint64_t bytes_ = 0;
    };

    // Waits until `bytes` fit beside the running jobs (or nothing runs), then
    // admits the job.
    Ticket admit(std::uint64_t bytes);

    // The most jobs that ran at once so far.
    std::size_t mostAtOnce() const;

private:
    void release(std::uint64_t bytes);

    const std::uint64_t budget_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::uint64_t inUse_ = 0;
    std::size_t running_ = 0;
    std::size_t mostAtOnce_ = 0;
};

} // namespace lumivo::cli
