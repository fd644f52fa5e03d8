#include "engine/SprayWalk.h"

#include "engine/DrawOffsets.h"
#include "engine/MultiplyWithCarry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <opencv2/core.hpp>
#include <stdexcept>

namespace lumivo {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kTwoToMinus64 = 5.4210108624275221700372640043497e-20;

// The uniform number (h * 2^32 + l) * 2^-64 of two generator outputs. The
// 64-bit integer is converted to double as the sum of its exactly converted
// halves: one correctly rounded addition, so the same value as a direct
// conversion, but without the branch on the top bit that a direct unsigned
// conversion costs here.
inline double uniform(std::uint32_t h, std::uint32_t l) {
    const double exact = static_cast<double>(h) * 4294967296.0 + static_cast<double>(l);
    return exact * kTwoToMinus64;
}

constexpr std::int32_t kExact = kExactOffset;

// The offsets of `count` draws from generator state `state` on: the floors
// in rowFloor / colFloor, exact products where needed appended to `exact`
// (draw numbers from firstDraw on).
void drawBlock(std::uint64_t state, int count, double radius, int firstDraw, std::int32_t* rowFloor,
               std::int32_t* colFloor, std::vector<SprayWalk::ExactOffset>& exact) {
    // Four stretches of the stream at once: independent multiply chains keep
    // the processor busy where one chain would wait on each multiplication.
    constexpr int kLanes = 4;
    // Scratch of this thread, kept between blocks.
    thread_local std::vector<double> angle, length;
    if (angle.size() < static_cast<size_t>(count)) {
        angle.resize(count);
        length.resize(count);
    }
    const int perLane = count / kLanes;
    MultiplyWithCarry lanes[kLanes] = {MultiplyWithCarry(state), MultiplyWithCarry(state),
                                       MultiplyWithCarry(state), MultiplyWithCarry(state)};
    const std::uint64_t laneJump = MultiplyWithCarry::jumpMultiplier(4ULL * perLane);
    for (int l = 1; l < kLanes; ++l) {
        lanes[l] = lanes[l - 1];
        lanes[l].jump(laneJump);
    }
    for (int i = 0; i < perLane; ++i) {
        for (int l = 0; l < kLanes; ++l) {
            const std::uint32_t h1 = lanes[l].next();
            const std::uint32_t l1 = lanes[l].next();
            const std::uint32_t h2 = lanes[l].next();
            const std::uint32_t l2 = lanes[l].next();
            angle[l * perLane + i] = uniform(h1, l1) * kTwoPi;
            length[l * perLane + i] = uniform(h2, l2) * radius;
        }
    }
    MultiplyWithCarry& last = lanes[kLanes - 1];
    for (int i = kLanes * perLane; i < count; ++i) {
        const std::uint32_t h1 = last.next();
        const std::uint32_t l1 = last.next();
        const std::uint32_t h2 = last.next();
        const std::uint32_t l2 = last.next();
        angle[i] = uniform(h1, l1) * kTwoPi;
        length[i] = uniform(h2, l2) * radius;
    }
    drawOffsets(angle.data(), length.data(), count, rowFloor, colFloor);
    for (int i = 0; i < count; ++i)
        if (rowFloor[i] == kExact)
            exact.push_back(
                {firstDraw + i, std::sin(angle[i]) * length[i], std::cos(angle[i]) * length[i]});
}

} // namespace

// Row and column of held draw i around (row0, col0), as floors of pixel plus
// offset, except that -1 stands for a landing in (-1, 0), which truncation
// takes to 0: the draw is inside the picture exactly when both are in
// [-1, size - 1], and then lands on row max(r, 0), column max(c, 0).
inline void SprayWalk::landing(int i, int row0, int col0, int& r, int& c) {
    if (rowFloor_[i] != kExact) {
        r = rowFloor_[i] + row0;
        c = colFloor_[i] + col0;
        return;
    }
    while (exact_[nextExact_].draw != i)
        ++nextExact_;
    const ExactOffset& e = exact_[nextExact_];
    r = static_cast<int>(e.row + row0);
    c = static_cast<int>(e.col + col0);
    // Truncated values below 0 are outside: keep them below -1.
    if (r < 0)
        r = -2;
    if (c < 0)
        c = -2;
}

int sprayRadius(int rows, int cols, double radiusFactor) {
    const auto squares = static_cast<std::int32_t>(static_cast<std::uint32_t>(rows) * rows +
                                                   static_cast<std::uint32_t>(cols) * cols);
    return static_cast<int>(std::sqrt(static_cast<double>(squares)) * radiusFactor + 0.5);
}

SprayWalk::SprayWalk(int rows, int cols, int sprays, int spraySize, double radiusFactor,
                     long long maxPixelsPerWalk, int drawsPerBlock, int blocksPerRefill)
    : rows_(rows), cols_(cols), sprays_(sprays), n_(spraySize),
      radius_(sprayRadius(rows, cols, radiusFactor)), drawsPerBlock_(std::max(drawsPerBlock, 1)),
      blocksPerRefill_(std::max(blocksPerRefill, 1)),
      blockJump_(MultiplyWithCarry::jumpMultiplier(4ULL * drawsPerBlock_)),
      accepted_(sprays > 0 ? sprays : 0, 0), buffers_(sprays > 0 ? sprays : 0) {
    if (n_ > 0) {
        for (auto& buffer : buffers_)
            buffer.resize(static_cast<size_t>(maxPixelsPerWalk) + n_);
    }
}

void SprayWalk::refill() {
    const int blocks = blocksPerRefill_;
    const size_t draws = static_cast<size_t>(drawsPerBlock_) * blocks;
    rowFloor_.resize(draws);
    colFloor_.resize(draws);
    blockExact_.resize(blocks);
    std::vector<std::uint64_t> starts(blocks + 1);
    MultiplyWithCarry generator(state_);
    for (int b = 0; b <= blocks; ++b) {
        starts[b] = generator.state();
        generator.jump(blockJump_);
    }
    const double radius = radius_;
    const auto draw = [&](const cv::Range& range) {
        for (int b = range.start; b < range.end; ++b) {
            const int first = b * drawsPerBlock_;
            blockExact_[b].clear();
            drawBlock(starts[b], drawsPerBlock_, radius, first, rowFloor_.data() + first,
                      colFloor_.data() + first, blockExact_[b]);
        }
    };
    if (parallel_)
        cv::parallel_for_(cv::Range(0, blocks), draw);
    else
        draw(cv::Range(0, blocks));
    exact_.clear();
    for (const auto& list : blockExact_)
        exact_.insert(exact_.end(), list.begin(), list.end());
    // A sentinel past the last draw ends every search of the list.
    exact_.push_back({static_cast<int>(draws), 0, 0});
    state_ = starts[blocks];
    held_ = static_cast<int>(draws);
    used_ = 0;
    nextExact_ = 0;
}

void SprayWalk::walk(long long first, long long last) {
    if (first != next_)
        throw std::logic_error("SprayWalk: pixels must be walked in order");
    next_ = last;
    if (n_ <= 0 || sprays_ <= 0)
        return;
    const long long capacity = static_cast<long long>(buffers_[0].size());
    if (last - first + n_ > capacity)
        throw std::logic_error("SprayWalk: walk longer than announced");

    // Keep the points that pixels from `first` on still use: they move from
    // the previous walk's place to the front.
    for (int k = 0; k < sprays_; ++k) {
        const long long kept = accepted_[k] - first;
        if (kept > 0 && first != base_) {
            std::int32_t* b = buffers_[k].data();
            std::memmove(b, b + (first - base_), sizeof(std::int32_t) * kept);
        }
    }
    base_ = first;

    const int cols = cols_;
    const int n = n_;
    const auto rowLimit = static_cast<unsigned>(rows_) + 1;
    const auto colLimit = static_cast<unsigned>(cols_) + 1;
    const auto position = [cols](int r, int c) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(std::max(r, 0)) *
                                             static_cast<std::uint32_t>(cols) +
                                         static_cast<std::uint32_t>(std::max(c, 0)));
    };
    int row0 = static_cast<int>(first / cols);
    int col0 = static_cast<int>(first % cols);

    if (sprays_ == 1) {
        // One spray: every draw either fills the queue or not, and a full
        // queue moves the walk on by one pixel. Written without branches on
        // the random outcome, which the processor could not predict.
        long long accepted = accepted_[0];
        std::int32_t* out = buffers_[0].data();
        long long p = first;
        while (p < last) {
            if (used_ == held_)
                refill();
            const int end = held_;
            int i = used_;
            for (; i < end && p < last; ++i) {
                int r;
                int c;
                landing(i, row0, col0, r, c);
                const bool inside = (static_cast<unsigned>(r + 1) < rowLimit) &
                                    (static_cast<unsigned>(c + 1) < colLimit);
                out[accepted - first] = position(r, c);
                accepted += inside;
                const int full = accepted - p >= n;
                p += full;
                col0 += full;
                if (col0 == cols) {
                    col0 = 0;
                    ++row0;
                }
            }
            used_ = i;
        }
        accepted_[0] = accepted;
        return;
    }

    for (long long p = first; p < last; ++p) {
        for (int k = 0; k < sprays_; ++k) {
            long long accepted = accepted_[k];
            std::int32_t* out = buffers_[k].data();
            while (accepted - p < n) {
                if (used_ == held_)
                    refill();
                const int i = used_++;
                int r;
                int c;
                landing(i, row0, col0, r, c);
                if (static_cast<unsigned>(r + 1) < rowLimit &&
                    static_cast<unsigned>(c + 1) < colLimit)
                    out[accepted++ - first] = position(r, c);
            }
            accepted_[k] = accepted;
        }
        if (++col0 == cols) {
            col0 = 0;
            ++row0;
        }
    }
}

SprayWalkAhead::SprayWalkAhead(int rows, int cols, int sprays, int spraySize, double radiusFactor,
                               int bandRows)
    : rows_(rows), cols_(cols), sprays_(sprays > 0 ? sprays : 0), n_(spraySize),
      bandRows_(bandRows), bands_((rows + bandRows - 1) / bandRows),
      walk_(rows, cols, sprays, spraySize, radiusFactor, static_cast<long long>(bandRows) * cols) {
    if (n_ <= 0 || sprays_ == 0)
        return; // no points to walk
    // The walk's own thread computes the draws alone. It already runs beside
    // the reader's parallel loops, and OpenCV runs any parallel loop that
    // starts while another one runs anywhere in the process serially: a
    // parallel refill here would leave the reader's loops on one thread.
    walk_.setParallel(false);
    slots_.resize(static_cast<size_t>(kSlots) * sprays_);
    for (auto& slot : slots_)
        slot.resize(static_cast<size_t>(bandRows) * cols + n_);
    thread_ = std::thread([this] { run(); });
}

SprayWalkAhead::~SprayWalkAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void SprayWalkAhead::run() {
    try {
        for (int band = 0; band < bands_; ++band) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || band - released_ < kSlots; });
                if (stop_)
                    return;
            }
            const long long first = static_cast<long long>(band) * bandRows_ * cols_;
            const long long last =
                static_cast<long long>(std::min(rows_, (band + 1) * bandRows_)) * cols_;
            walk_.walk(first, last);
            for (int k = 0; k < sprays_; ++k)
                std::memcpy(slots_[static_cast<size_t>(band % kSlots) * sprays_ + k].data(),
                            walk_.points(k), sizeof(std::int32_t) * (last - first + n_ - 1));
            {
                std::lock_guard<std::mutex> lock(mutex_);
                walked_ = band + 1;
            }
            changed_.notify_all();
        }
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            failure_ = std::current_exception();
        }
        changed_.notify_all();
    }
}

const std::int32_t* SprayWalkAhead::points(int band, int k) {
    if (!thread_.joinable())
        return nullptr;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return failure_ || walked_ > band; });
    if (walked_ <= band)
        std::rethrow_exception(failure_);
    return slots_[static_cast<size_t>(band % kSlots) * sprays_ + k].data();
}

void SprayWalkAhead::release(int band) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = std::max(released_, band + 1);
    }
    changed_.notify_all();
}

} // namespace lumivo
