#include "engine/SprayWalk.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace lumivo {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kTwoToMinus64 = 5.4210108624275221700372640043497e-20;

// sin and cos of an angle in [0, 2 pi], within a few 1e-16 of the exact
// values: reduction to [-pi/4, pi/4] and Taylor polynomials.
inline void fastSinCos(double angle, double& s, double& c) {
    constexpr double kPiOver2Hi = 1.5707963267948966;
    constexpr double kPiOver2Lo = 6.123233995736766e-17;
    constexpr double kTwoOverPi = 0.6366197723675814;
    const int quadrant = static_cast<int>(angle * kTwoOverPi + 0.5);
    const double y = (angle - quadrant * kPiOver2Hi) - quadrant * kPiOver2Lo;
    const double y2 = y * y;
    const double sy =
        y + y * y2 *
                (-1.0 / 6 +
                 y2 * (1.0 / 120 +
                       y2 * (-1.0 / 5040 +
                             y2 * (1.0 / 362880 + y2 * (-1.0 / 39916800 +
                                                        y2 * (1.0 / 6227020800.0 +
                                                              y2 * (-1.0 / 1307674368000.0)))))));
    const double cy =
        1.0 +
        y2 * (-0.5 + y2 * (1.0 / 24 +
                           y2 * (-1.0 / 720 +
                                 y2 * (1.0 / 40320 + y2 * (-1.0 / 3628800 +
                                                           y2 * (1.0 / 479001600.0 +
                                                                 y2 * (-1.0 / 87178291200.0)))))));
    // Quadrant without branches (it is random, so a branch would mostly be
    // mispredicted): swap for odd quadrants, then the signs.
    static constexpr double kSinSign[4] = {1.0, 1.0, -1.0, -1.0};
    static constexpr double kCosSign[4] = {1.0, -1.0, -1.0, 1.0};
    const double both[2] = {sy, cy};
    const int q = quadrant & 3;
    s = both[q & 1] * kSinSign[q];
    c = both[(q & 1) ^ 1] * kCosSign[q];
}

// The uniform number (h * 2^32 + l) * 2^-64 of two generator outputs. The
// 64-bit integer is converted to double as the sum of its exactly converted
// halves: one correctly rounded addition, so the same value as a direct
// conversion, but without the branch on the top bit that a direct unsigned
// conversion costs here.
inline double uniform(std::uint32_t h, std::uint32_t l) {
    const double exact = static_cast<double>(h) * 4294967296.0 + static_cast<double>(l);
    return exact * kTwoToMinus64;
}

// True when x is so close to an integer that an error below kTolerance could
// move it across.
inline bool nearInteger(double x) {
    constexpr double kTolerance = 1e-6;
    const double fraction = std::fabs(x - static_cast<double>(static_cast<long long>(x)));
    return fraction < kTolerance || fraction > 1.0 - kTolerance;
}

} // namespace

// The precomputed offsets are exact except where a coordinate lies within
// rounding distance of an integer: there the sine and cosine are taken again
// exactly as the literal walk takes them, so truncation lands on the same pixel.
inline void SprayWalk::landing(int i, int row0, int col0, int& r, int& c) const {
    double y = sinLength_[i] + row0;
    double x = cosLength_[i] + col0;
    if (nearInteger(y) || nearInteger(x)) {
        y = std::sin(angle_[i]) * length_[i] + row0;
        x = std::cos(angle_[i]) * length_[i] + col0;
    }
    r = static_cast<int>(y);
    c = static_cast<int>(x);
}

int sprayRadius(int rows, int cols, double radiusFactor) {
    const auto squares = static_cast<std::int32_t>(static_cast<std::uint32_t>(rows) * rows +
                                                   static_cast<std::uint32_t>(cols) * cols);
    return static_cast<int>(std::sqrt(static_cast<double>(squares)) * radiusFactor + 0.5);
}

SprayWalk::SprayWalk(int rows, int cols, int sprays, int spraySize, double radiusFactor,
                     long long maxPixelsPerWalk)
    : rows_(rows), cols_(cols), sprays_(sprays), n_(spraySize),
      radius_(sprayRadius(rows, cols, radiusFactor)), accepted_(sprays > 0 ? sprays : 0, 0),
      buffers_(sprays > 0 ? sprays : 0) {
    if (n_ > 0) {
        for (auto& buffer : buffers_)
            buffer.resize(static_cast<size_t>(maxPixelsPerWalk) + n_);
    }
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

    const int rows = rows_;
    const int cols = cols_;
    const int n = n_;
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
            if (used_ == kBatch)
                drawBatch();
            const int end = kBatch;
            int i = used_;
            for (; i < end && p < last; ++i) {
                int r;
                int c;
                landing(i, row0, col0, r, c);
                const bool inside = static_cast<unsigned>(r) < static_cast<unsigned>(rows) &&
                                    static_cast<unsigned>(c) < static_cast<unsigned>(cols);
                out[accepted - first] = static_cast<std::int32_t>(
                    static_cast<std::uint32_t>(r) * static_cast<std::uint32_t>(cols) +
                    static_cast<std::uint32_t>(c));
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
                if (used_ == kBatch)
                    drawBatch();
                const int i = used_++;
                int r;
                int col;
                landing(i, row0, col0, r, col);
                if (r >= 0 && r < rows && col >= 0 && col < cols)
                    out[accepted++ - first] = r * cols + col;
            }
            accepted_[k] = accepted;
        }
        if (++col0 == cols) {
            col0 = 0;
            ++row0;
        }
    }
}

void SprayWalk::drawBatch() {
    std::uint64_t state = state_;
    auto step = [&state]() {
        state = static_cast<std::uint64_t>(static_cast<std::uint32_t>(state)) * 4164903690U +
                (state >> 32);
        return static_cast<std::uint32_t>(state);
    };
    const double radius = radius_;
    for (int i = 0; i < kBatch; ++i) {
        const std::uint32_t h1 = step();
        const std::uint32_t l1 = step();
        const std::uint32_t h2 = step();
        const std::uint32_t l2 = step();
        angle_[i] = uniform(h1, l1) * kTwoPi;
        length_[i] = uniform(h2, l2) * radius;
    }
    for (int i = 0; i < kBatch; ++i) {
        double s, c;
        fastSinCos(angle_[i], s, c);
        sinLength_[i] = s * length_[i];
        cosLength_[i] = c * length_[i];
    }
    state_ = state;
    used_ = 0;
}

SprayWalkAhead::SprayWalkAhead(int rows, int cols, int sprays, int spraySize, double radiusFactor,
                               int bandRows)
    : rows_(rows), cols_(cols), sprays_(sprays > 0 ? sprays : 0), n_(spraySize),
      bandRows_(bandRows), bands_((rows + bandRows - 1) / bandRows),
      walk_(rows, cols, sprays, spraySize, radiusFactor, static_cast<long long>(bandRows) * cols) {
    if (n_ <= 0 || sprays_ == 0)
        return; // no points to walk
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
