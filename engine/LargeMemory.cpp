#include "engine/LargeMemory.h"

#include <cstdlib>
#include <new>
#include <sys/mman.h>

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

void* allocateLarge(std::size_t bytes) {
    if (bytes < kLargeBufferBytes) {
        void* memory = nullptr;
        if (::posix_memalign(&memory, 64, bytes == 0 ? 1 : bytes) != 0)
            throw std::bad_alloc();
        return memory;
    }
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = nullptr;
    if (::posix_memalign(&memory, kHugePage, rounded) != 0)
        throw std::bad_alloc();
    // Advice only: without huge pages the memory works as usual.
    ::madvise(memory, rounded, MADV_HUGEPAGE);
    return memory;
}

void freeLarge(void* memory, std::size_t) noexcept {
    std::free(memory);
}

cv::MatAllocator* largeMatAllocator() {
    // Matrices made through it may outlive every other static object, so the
    // allocator is never destroyed.
    alignas(LargeMatAllocator) static unsigned char storage[sizeof(LargeMatAllocator)];
    static LargeMatAllocator* allocator = ::new (storage) LargeMatAllocator();
    return allocator;
}

cv::Mat makeLargeMat(int rows, int cols, int type) {
    cv::Mat m;
    m.allocator = largeMatAllocator();
    m.create(rows, cols, type);
    m.allocator = nullptr; // later re-creations use the usual allocator
    return m;
}

} // namespace lumivo
