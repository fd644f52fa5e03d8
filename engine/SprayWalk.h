// The serial part of the random memory sprays white balance: which picture
// points each spray holds at each pixel.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace lumivo {

// Each spray is a queue of the last n accepted points; moving from pixel to
// pixel (row by row, left to right) drops the oldest point and draws new
// random points around the new pixel until the queue is full again. Which
// points are accepted depends only on the picture's size, never on its
// content, so the walk records positions and the picture is read later, in
// parallel. Pixel p's spray k is points(k)[p - first + 0 ... n - 1] after
// walk(first, last).
//
// Random numbers: OpenCV's multiply-with-carry generator from state 2^32 - 1,
// two steps per uniform number and two uniform numbers (angle, length) per
// draw, exactly as cv::RNG. Where a draw lands relative to its pixel does not
// depend on the pixel, so the draws' offsets are computed ahead, in blocks
// that run in parallel (each block starts from its own jump ahead in the
// generator's stream); only deciding which pixel each draw belongs to is
// serial. Offsets come from a fast sine and cosine; a draw whose offset lies
// so near an integer that the polynomial's error could change its truncation
// keeps the std::sin / std::cos offsets instead, so every draw lands on the
// pixel the literal walk gives it.
class SprayWalk {
public:
    static constexpr int kDrawsPerBlock = 4096;
    static constexpr int kBlocksPerRefill = 32;

    // drawsPerBlock and blocksPerRefill size the parallel pieces (tests make
    // them small to cross many block boundaries); they never change the result.
    SprayWalk(int rows, int cols, int sprays, int spraySize, double radiusFactor,
              long long maxPixelsPerWalk, int drawsPerBlock = kDrawsPerBlock,
              int blocksPerRefill = kBlocksPerRefill);

    // Whether the draws' offsets are computed by a parallel loop (the
    // default) or on the calling thread alone; the result is the same.
    void setParallel(bool parallel) { parallel_ = parallel; }

    // Walks pixels [first, last); first must be where the previous walk ended.
    void walk(long long first, long long last);

    // Linear positions (row * cols + col) of the points of spray k, starting
    // with the first point of the first pixel of the last walk.
    const std::int32_t* points(int k) const { return buffers_[k].data(); }

    int radius() const { return radius_; }

    // A draw's offset from its pixel where the fast sine and cosine cannot be
    // trusted to truncate right: the exact products, as the literal walk
    // computes them.
    struct ExactOffset {
        int draw; // index among the draws held
        double row, col;
    };

private:
    // Computes the offsets of the next drawsPerBlock * blocksPerRefill draws.
    void refill();
    // Row and column (floors of pixel + offset; see landing()) of held draw i.
    void landing(int i, int row0, int col0, int& r, int& c);

    int rows_, cols_, sprays_, n_, radius_;
    int drawsPerBlock_, blocksPerRefill_;
    bool parallel_ = true;
    std::uint64_t state_ = 0xffffffffULL; // generator state before the next refill
    std::uint64_t blockJump_;             // jump multiplier over one block of draws
    // Draws held: floors of the row and column offsets (kExact where the
    // offset is in exact_), used_ of them consumed.
    std::vector<std::int32_t> rowFloor_, colFloor_;
    std::vector<ExactOffset> exact_;
    std::vector<std::vector<ExactOffset>> blockExact_;
    int held_ = 0, used_ = 0, nextExact_ = 0;
    long long next_ = 0;              // first pixel of the next walk
    long long base_ = 0;              // point held at the front of the buffers
    std::vector<long long> accepted_; // points accepted so far, per spray
    std::vector<std::vector<std::int32_t>> buffers_;
};

// Runs a SprayWalk on a thread of its own, a few bands of rows ahead of the
// reader, so that the serial walk overlaps the parallel work on earlier
// bands. Band b is rows [b * bandRows, (b + 1) * bandRows); bands are read in
// order and each is released once its points are no longer needed.
class SprayWalkAhead {
public:
    SprayWalkAhead(int rows, int cols, int sprays, int spraySize, double radiusFactor,
                   int bandRows);
    ~SprayWalkAhead();
    SprayWalkAhead(const SprayWalkAhead&) = delete;
    SprayWalkAhead& operator=(const SprayWalkAhead&) = delete;

    // Waits for band b and returns the points of spray k from the band's
    // first pixel on (nullptr when sprays hold no points). Rethrows a failure
    // of the walk.
    const std::int32_t* points(int band, int k);
    void release(int band);

private:
    void run();

    static constexpr int kSlots = 3;
    int rows_, cols_, sprays_, n_, bandRows_, bands_;
    SprayWalk walk_;
    std::vector<std::vector<std::int32_t>> slots_; // kSlots * sprays
    std::mutex mutex_;
    std::condition_variable changed_;
    int walked_ = 0;   // bands walked and copied into their slots
    int released_ = 0; // bands released by the reader
    bool stop_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

// The spray radius: the picture's diagonal (squares summed as 32-bit
// integers) times the factor, rounded.
int sprayRadius(int rows, int cols, double radiusFactor);

} // namespace lumivo
