// A process-wide pool of large raster memory. Matrices made through it hand their memory
// back to the pool when their last reference goes (pictures returned to callers included),
// and later matrices of the same byte size reuse it: repeated renders of one size then run
// on memory that is already mapped instead of faulting fresh pages in on every pass. Fresh
// picture-sized blocks are laid out for huge pages (engine/LargeMemory.h).
#pragma once

#include <cstddef>
#include <memory>
#include <opencv2/core/mat.hpp>

namespace lumivo {

class BufferPool {
public:
    static BufferPool& shared();

    // A matrix of that size and type whose memory comes from (and returns to) the pool;
    // contents undefined.
    cv::Mat take(cv::Size size, int type);
    // The same, zero-filled.
    cv::Mat takeZeroed(cv::Size size, int type);
    // A pooled matrix behind a shared pointer (for steps that keep a plane alive).
    std::shared_ptr<cv::Mat> takeShared(cv::Size size, int type);

    // Bytes of free memory kept for reuse at most; the oldest free blocks go beyond it.
    void setCapacity(std::size_t bytes);
    std::size_t retainedBytes() const;
    // Frees every block kept for reuse (the capacity stays), and the large buffers the engine
    // keeps (engine/LargeMemory.h): for a caller that renders once and needs the memory for
    // something else next.
    void releaseFree();

    class Allocator;

private:
    explicit BufferPool(Allocator& allocator) : allocator_(allocator) {}
    Allocator& allocator_;
};

// A pooled matrix that lives for one scope.
class PooledMat {
public:
    PooledMat(cv::Size size, int type) : m_(BufferPool::shared().take(size, type)) {}
    cv::Mat& operator*() { return m_; }
    cv::Mat* operator->() { return &m_; }

private:
    cv::Mat m_;
};

} // namespace lumivo
