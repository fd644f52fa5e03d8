#include "engine/LargeMemory.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <vector>

namespace lumivo {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

class LargeMatAllocator : public BlockMatAllocator {
protected:
    void* takeMemory(std::size_t bytes) const override { return allocateLarge(bytes); }
    void giveMemory(void* memory, std::size_t bytes) const noexcept override {
        freeLarge(memory, bytes);
    }
};

} // namespace

// OpenCV's "step not given" marker for user-supplied data.
constexpr std::size_t kAutoStep = 0x7fffffff;

cv::UMatData* BlockMatAllocator::allocate(int dims, const int* sizes, int type, void* data0,
                                          size_t* step, cv::AccessFlag, cv::UMatUsageFlags) const {
    size_t total = CV_ELEM_SIZE(type);
    for (int i = dims - 1; i >= 0; --i) {
        if (step) {
            if (data0 && step[i] != kAutoStep) {
                CV_Assert(total <= step[i]);
                total = step[i];
            } else {
                step[i] = total;
            }
        }
        total *= sizes[i];
    }
    auto* u = new cv::UMatData(this);
    if (data0) {
        u->data = u->origdata = static_cast<uchar*>(data0);
        u->flags |= cv::UMatData::USER_ALLOCATED;
    } else {
        try {
            u->data = u->origdata = static_cast<uchar*>(takeMemory(total));
        } catch (const std::bad_alloc&) {
            delete u;
            CV_Error(cv::Error::StsNoMem, "not enough memory for a picture");
        }
    }
    u->size = total;
    return u;
}

bool BlockMatAllocator::allocate(cv::UMatData* u, cv::AccessFlag, cv::UMatUsageFlags) const {
    return u != nullptr;
}

void BlockMatAllocator::deallocate(cv::UMatData* u) const {
    if (!u) {
        return;
    }
    if (!(u->flags & cv::UMatData::USER_ALLOCATED)) {
        giveMemory(u->origdata, u->size);
        u->origdata = nullptr;
    }
    delete u;
}

namespace {

std::size_t hugePageMultiple(std::size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

void* freshLargeBlock(std::size_t rounded) {
    void* memory = nullptr;
    if (::posix_memalign(&memory, kHugePage, rounded) != 0)
        throw std::bad_alloc();
    // Advice only: without huge pages the memory works as usual.
    ::madvise(memory, rounded, MADV_HUGEPAGE);
    return memory;
}

// Freed large blocks kept for the next request of the same size. A block that
// comes back is already mapped and faulted in, so reusing it saves the kernel
// zeroing a fresh one page by page, and the unmapping (with its cross-processor
// TLB flushes) of the old one. A request that no held block fits lets go of
// all of them first, so held blocks never take the process beyond the size it
// had at the last fresh request.
class BlockCache {
public:
    void* take(std::size_t rounded) {
        {
            std::lock_guard lock(mutex_);
            // The most recently freed fitting block: its memory is the likeliest to be warm.
            for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
                if (it->size == rounded) {
                    void* memory = it->memory;
                    held_.erase(std::next(it).base());
                    return memory;
                }
            }
            // None fits: the held blocks are of sizes this work no longer asks for.
            for (const Block& block : held_)
                std::free(block.memory);
            held_.clear();
        }
        return freshLargeBlock(rounded);
    }

    void releaseAll() noexcept {
        std::lock_guard lock(mutex_);
        for (const Block& block : held_)
            std::free(block.memory);
        held_.clear();
    }

    void give(void* memory, std::size_t rounded) noexcept {
        std::lock_guard lock(mutex_);
        try {
            held_.push_back({memory, rounded});
        } catch (...) {
            std::free(memory); // no room to note it: let it go
        }
    }

private:
    struct Block {
        void* memory;
        std::size_t size;
    };
    std::mutex mutex_;
    std::vector<Block> held_; // oldest first
};

BlockCache& blockCache() {
    // Blocks may be freed by static objects' destructors: never destroyed.
    alignas(BlockCache) static unsigned char storage[sizeof(BlockCache)];
    static BlockCache* cache = ::new (storage) BlockCache();
    return *cache;
}

} // namespace

void* allocateLarge(std::size_t bytes) {
    if (bytes < kLargeBufferBytes) {
        void* memory = nullptr;
        if (::posix_memalign(&memory, 64, bytes == 0 ? 1 : bytes) != 0)
            throw std::bad_alloc();
        return memory;
    }
    return blockCache().take(hugePageMultiple(bytes));
}

void freeLarge(void* memory, std::size_t bytes) noexcept {
    if (memory == nullptr)
        return;
    if (bytes < kLargeBufferBytes) {
        std::free(memory);
        return;
    }
    blockCache().give(memory, hugePageMultiple(bytes));
}

void releaseKeptLargeBuffers() noexcept {
    blockCache().releaseAll();
}

cv::MatAllocator* largeMatAllocator() {
    // Matrices made through it may outlive every other static object, so the
    // allocator is never destroyed.
    alignas(LargeMatAllocator) static unsigned char storage[sizeof(LargeMatAllocator)];
    static LargeMatAllocator* allocator = ::new (storage) LargeMatAllocator();
    return allocator;
}

bool ownedAlone(const cv::Mat& m) {
    return m.isContinuous() && m.u != nullptr && m.u->refcount == 1 && m.u->data == m.data;
}

bool blockHolds(const cv::Mat& m, std::size_t bytes) {
    return m.u != nullptr && m.u->size >= bytes;
}

cv::Mat sameBlock(const cv::Mat& m, int rows, int cols, int type) {
    CV_Assert(m.u != nullptr && rows >= 0 && cols >= 0 &&
              blockHolds(m, static_cast<std::size_t>(rows) * cols * CV_ELEM_SIZE(type)));
    // OpenCV makes a matrix share a block only by copying one that holds it;
    // this one takes its own reference by hand, as a copy would.
    cv::Mat view(rows, cols, type, m.u->data);
    view.u = m.u;
    CV_XADD(&view.u->refcount, 1);
    return view;
}

cv::Mat makeLargeMat(int rows, int cols, int type) {
    cv::Mat m;
    m.allocator = largeMatAllocator();
    m.create(rows, cols, type);
    m.allocator = nullptr; // later re-creations use the usual allocator
    return m;
}

} // namespace lumivo
