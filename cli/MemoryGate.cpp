#include "cli/MemoryGate.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>
#include <utility>

namespace lumivo::cli {

namespace {

// Bytes per pixel of a decoded picture (8-bit RGBA), and how many such
// pictures a job holds at its peak (the decoded photo, the engine's working
// planes and its result, the adjustment chain's output, the writer's rows);
// measured with lumivo-cli --contrast at 12 MP: about 15 bytes a pixel above
// the program's own.
constexpr std::uint64_t kBytesPerPixel = 4;
constexpr std::uint64_t kWorkingFactor = 4;

} // namespace

std::uint64_t jobMemory(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    constexpr std::uint64_t perPixel = kBytesPerPixel * kWorkingFactor;
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    if (w > most / h || w * h > most / perPixel) {
        return most;
    }
    const std::uint64_t pixels = w * h;
    return pixels * perPixel;
}

std::uint64_t availableMemory() {
    std::ifstream meminfo("/proc/meminfo");
    for (std::string key; meminfo >> key;) {
        std::uint64_t kilobytes = 0;
        if (key == "MemAvailable:" && meminfo >> kilobytes) {
            return kilobytes * 1024;
        }
        meminfo.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

MemoryGate::MemoryGate(std::uint64_t budget) : budget_(budget) {}

MemoryGate::Ticket::Ticket(Ticket&& other) noexcept
    : gate_(std::exchange(other.gate_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

MemoryGate::Ticket& MemoryGate::Ticket::operator=(Ticket&& other) noexcept {
    if (this != &other) {
        if (gate_ != nullptr) {
            gate_->release(bytes_);
        }
        gate_ = std::exchange(other.gate_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

MemoryGate::Ticket::~Ticket() {
    if (gate_ != nullptr) {
        gate_->release(bytes_);
    }
}

MemoryGate::Ticket MemoryGate::admit(std::uint64_t bytes) {
    std::unique_lock<std::mutex> lock(mutex_);
    released_.wait(lock, [&] {
        return budget_ == 0 || running_ == 0 || (inUse_ <= budget_ && bytes <= budget_ - inUse_);
    });
    inUse_ += bytes;
    ++running_;
    mostAtOnce_ = std::max(mostAtOnce_, running_);
    return Ticket(this, bytes);
}

std::size_t MemoryGate::mostAtOnce() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mostAtOnce_;
}

void MemoryGate::release(std::uint64_t bytes) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        inUse_ -= bytes;
        --running_;
    }
    released_.notify_all();
}

} // namespace lumivo::cli
