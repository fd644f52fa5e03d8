#include "pipeline/BufferPool.h"

#include "engine/LargeMemory.h"

#include <deque>
#include <mutex>
#include <new>
#include <opencv2/core.hpp>

namespace lumivo {

// Keeps freed blocks by size and hands them out again; blocks that do not fit under the
// capacity are freed as usual.
class BufferPool::Allocator : public BlockMatAllocator {
public:
    void setCapacity(std::size_t bytes) {
        std::lock_guard lock(mutex_);
        capacity_ = bytes;
        trim();
    }

    std::size_t retained() const {
        std::lock_guard lock(mutex_);
        return retained_;
    }

    void releaseFree() {
        std::lock_guard lock(mutex_);
        for (const Block& block : free_) {
            freeLarge(block.data, block.size);
        }
        free_.clear();
        retained_ = 0;
        releaseKeptLargeBuffers(); // where freeLarge has just put them
    }

protected:
    void* takeMemory(std::size_t bytes) const override { return takeBlock(bytes); }
    void giveMemory(void* memory, std::size_t bytes) const noexcept override {
        giveBlock(static_cast<uchar*>(memory), bytes);
    }

private:
    struct Block {
        uchar* data;
        std::size_t size;
    };

    uchar* takeBlock(std::size_t size) const {
        {
            std::lock_guard lock(mutex_);
            for (auto it = free_.begin(); it != free_.end(); ++it) {
                if (it->size == size) {
                    uchar* data = it->data;
                    retained_ -= size;
                    free_.erase(it);
                    return data;
                }
            }
        }
        return static_cast<uchar*>(allocateLarge(size));
    }

    void giveBlock(uchar* data, std::size_t size) const {
        std::lock_guard lock(mutex_);
        if (size > capacity_) {
            freeLarge(data, size);
            return;
        }
        free_.push_back({data, size});
        retained_ += size;
        trim();
    }

    void trim() const {
        while (retained_ > capacity_ && !free_.empty()) {
            retained_ -= free_.front().size;
            freeLarge(free_.front().data, free_.front().size);
            free_.pop_front();
        }
    }

    mutable std::mutex mutex_;
    mutable std::deque<Block> free_;
    mutable std::size_t retained_ = 0;
    std::size_t capacity_ = std::size_t{2} << 30;
};

BufferPool& BufferPool::shared() {
    // Matrices made through the pool may outlive every other static object (a picture held
    // by a static, say), so the allocator is never destroyed.
    alignas(Allocator) static unsigned char storage[sizeof(Allocator)];
    static Allocator* allocator = ::new (storage) Allocator();
    static BufferPool pool(*allocator);
    return pool;
}

cv::Mat BufferPool::take(cv::Size size, int type) {
    cv::Mat m;
    m.allocator = &allocator_;
    m.create(size, type);
    m.allocator = nullptr; // later re-creations of this matrix use the usual allocator
    return m;
}

cv::Mat BufferPool::takeZeroed(cv::Size size, int type) {
    cv::Mat m = take(size, type);
    m.setTo(cv::Scalar::all(0));
    return m;
}

std::shared_ptr<cv::Mat> BufferPool::takeShared(cv::Size size, int type) {
    return std::make_shared<cv::Mat>(take(size, type));
}

void BufferPool::setCapacity(std::size_t bytes) {
    allocator_.setCapacity(bytes);
}

void BufferPool::releaseFree() {
    allocator_.releaseFree();
}

std::size_t BufferPool::retainedBytes() const {
    return allocator_.retained();
}

} // namespace lumivo
