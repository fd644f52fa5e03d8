// Memory for picture-sized buffers, in transparent huge pages where the
// system offers them.
//
// A fresh buffer is faulted in page by page on first touch; with 4 KiB pages
// a 72 MB picture takes some 18000 faults, each a trip into the kernel. Large
// buffers are therefore aligned to 2 MiB and advised as huge-page memory
// (MADV_HUGEPAGE), which the kernel honours in its default "madvise" mode:
// one fault per 2 MiB. Small buffers come from the usual allocator.
//
// A freed large buffer is kept and handed out again for the next request of
// the same size, so a process that makes picture after picture of one size
// (one photo's stages, or a batch of photos) faults its memory in once. A
// request that no kept buffer fits lets go of all of them before it takes
// fresh memory, so kept buffers never take the process beyond the size it had
// at the last fresh request.
#pragma once

#include <cstddef>
#include <memory>
#include <opencv2/core/mat.hpp>

namespace lumivo {

// Buffers from this size on are laid out for huge pages and kept for reuse
// (the contrast step's row rings of a preview-sized picture among them).
constexpr std::size_t kLargeBufferBytes = std::size_t{2} << 20;

// Uninitialised memory of `bytes` (at least 64-byte aligned; a reused buffer
// holds what it held before); throws std::bad_alloc when there is none. Free
// with freeLarge and the same size. Thread-safe.
void* allocateLarge(std::size_t bytes);
void freeLarge(void* memory, std::size_t bytes) noexcept;
// Lets go of every kept buffer now, for a caller whose next work takes its
// memory from elsewhere (a file writer, say).
void releaseKeptLargeBuffers() noexcept;

// An OpenCV allocator whose memory comes from takeMemory and goes back through
// giveMemory; a matrix made on the caller's own data is left to the caller.
class BlockMatAllocator : public cv::MatAllocator {
public:
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data0, size_t* step,
                           cv::AccessFlag flags, cv::UMatUsageFlags usage) const override;
    bool allocate(cv::UMatData* u, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override;
    void deallocate(cv::UMatData* u) const override;

protected:
    // Uninitialised memory of `bytes`; throws std::bad_alloc when there is none.
    virtual void* takeMemory(std::size_t bytes) const = 0;
    virtual void giveMemory(void* memory, std::size_t bytes) const noexcept = 0;
};

// An OpenCV allocator that takes its memory from allocateLarge: set it as a
// matrix's allocator before create() so a picture-sized result lands in huge
// pages. Never destroyed.
cv::MatAllocator* largeMatAllocator();

// A matrix of that size and type made through largeMatAllocator().
cv::Mat makeLargeMat(int rows, int cols, int type);

// Whether `m` is continuous, starts its block of memory and shares it with no
// other matrix: then whoever holds it may write over it once it has read it.
bool ownedAlone(const cv::Mat& m);

// Whether the block under `m` holds at least `bytes` (m must have a block).
bool blockHolds(const cv::Mat& m, std::size_t bytes);

// A matrix of `rows` x `cols` of `type` over the start of `m`'s block of
// memory, sharing its ownership; the block must hold that many bytes
// (blockHolds). The samples are whatever the block holds.
cv::Mat sameBlock(const cv::Mat& m, int rows, int cols, int type);

// An uninitialised array of n elements of a trivial type from allocateLarge.
template <typename T> class LargeArray {
public:
    LargeArray() = default;
    explicit LargeArray(std::size_t n)
        : data_(static_cast<T*>(allocateLarge(n * sizeof(T))), Free{n * sizeof(T)}), size_(n) {}
    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return data_.get()[i]; }
    const T& operator[](std::size_t i) const { return data_.get()[i]; }

private:
    struct Free {
        std::size_t bytes = 0;
        void operator()(T* p) const noexcept { freeLarge(p, bytes); }
    };
    std::unique_ptr<T, Free> data_;
    std::size_t size_ = 0;
};

} // namespace lumivo
