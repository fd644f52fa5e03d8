#include "pipeline/BufferPool.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace lumivo {
namespace {

TEST(BufferPool, ReleasedMemoryIsReusedForTheSameSizeAndCapped) {
    BufferPool& pool = BufferPool::shared();
    pool.setCapacity(std::size_t{64} << 20);
    const cv::Size size(321, 123);
    cv::Mat a = pool.take(size, CV_32FC4);
    ASSERT_EQ(a.size(), size);
    ASSERT_EQ(a.type(), CV_32FC4);
    const uchar* memory = a.data;
    cv::Mat view = a; // a second reference keeps the memory in use
    a.release();
    cv::Mat b = pool.take(size, CV_32FC4);
    EXPECT_NE(b.data, memory) << "still referenced elsewhere";
    view.release();
    b.release();
    const std::size_t kept = pool.retainedBytes();
    EXPECT_GE(kept, size.area() * 16u);
    cv::Mat c = pool.take(size, CV_32FC4);
    EXPECT_EQ(c.data, memory) << "the oldest free block of that size comes back first";
    EXPECT_LT(pool.retainedBytes(), kept) << "a free block was handed out again";

    // Zeroed takes are zero even on reused memory.
    c.setTo(cv::Scalar::all(7));
    c.release();
    cv::Mat z = pool.takeZeroed(size, CV_32FC4);
    EXPECT_EQ(cv::countNonZero(z.reshape(1)), 0);
    z.release();

    // Nothing is kept beyond the capacity.
    pool.setCapacity(0);
    EXPECT_EQ(pool.retainedBytes(), 0u);
    cv::Mat d = pool.take(size, CV_8UC4);
    d.release();
    EXPECT_EQ(pool.retainedBytes(), 0u);
    pool.setCapacity(std::size_t{2} << 30);
}

// Releasing the free blocks empties the pool but keeps its capacity, and leaves blocks in
// use alone.
TEST(BufferPool, ReleasingFreeBlocksKeepsTheCapacityAndBlocksInUse) {
    BufferPool& pool = BufferPool::shared();
    const cv::Size size(200, 100);
    cv::Mat inUse = pool.take(size, CV_16UC3);
    inUse.setTo(cv::Scalar(1, 2, 3));
    pool.take(size, CV_32FC4).release();
    ASSERT_GT(pool.retainedBytes(), 0u);
    pool.releaseFree();
    EXPECT_EQ(pool.retainedBytes(), 0u);
    EXPECT_EQ(cv::sum(inUse), cv::Scalar(1, 2, 3) * static_cast<double>(size.area()));
    inUse.release();
    EXPECT_GE(pool.retainedBytes(), size.area() * 6u) << "freed blocks are kept again";
    pool.releaseFree();
}

TEST(BufferPool, PooledMatricesBehaveLikeOrdinaryOnes) {
    cv::Mat m = BufferPool::shared().take(cv::Size(5, 4), CV_8UC4);
    m.setTo(cv::Scalar(1, 2, 3, 4));
    cv::Mat copy = m.clone(); // ordinary memory
    m.release();
    EXPECT_EQ(copy.at<cv::Vec4b>(3, 4), cv::Vec4b(1, 2, 3, 4));
    // Re-creating a pooled matrix with another size works as usual.
    cv::Mat n = BufferPool::shared().take(cv::Size(5, 4), CV_8UC4);
    n.create(cv::Size(9, 9), CV_32F);
    EXPECT_EQ(n.size(), cv::Size(9, 9));
}

} // namespace
} // namespace lumivo
