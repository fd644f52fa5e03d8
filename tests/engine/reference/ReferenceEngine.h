// Line-by-line version of the enhancement engine. It follows the algorithm
// steps literally, with whole-picture OpenCV matrices, and is kept as the
// yardstick that the fast engine in engine/ must match byte for byte.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

namespace lumivo::reference {

// Bounded FIFO with constant-time maximum: the queue's elements, in insertion
// order, are the in-order walk of a max-Cartesian tree kept in a ring buffer.
template <typename T> class CartesianTree {
public:
    explicit CartesianTree(int capacity)
        : capacity_(capacity), values_(capacity), parent_(capacity, kNone), left_(capacity, kNone),
          right_(capacity, kNone) {}
    virtual ~CartesianTree() = default;

    void Push(T x) {
        ++size_;
        tail_ = tail_ == kNone ? 0 : tail_ + 1;
        if (tail_ == capacity_)
            tail_ = 0;
        values_[tail_] = x;
        if (head_ == kNone)
            head_ = tail_;
        if (root_ == kNone) {
            root_ = tail_;
            parent_[tail_] = left_[tail_] = right_[tail_] = kNone;
            return;
        }
        int before = tail_ == 0 ? capacity_ - 1 : tail_ - 1;
        parent_[tail_] = size_ < 2 ? kNone : before;
        left_[tail_] = right_[tail_] = kNone;
        while (parent_[tail_] != kNone && values_[parent_[tail_]] < x) {
            left_[tail_] = parent_[tail_];
            parent_[tail_] = parent_[parent_[tail_]];
        }
        if (left_[tail_] != kNone)
            parent_[left_[tail_]] = tail_;
        if (parent_[tail_] == kNone)
            root_ = tail_;
        else
            right_[parent_[tail_]] = tail_;
    }

    void Pop() {
        if (size_ == 0)
            return;
        int p = parent_[head_];
        int r = right_[head_];
        if (p == kNone) {
            root_ = r;
            if (r != kNone)
                parent_[r] = kNone;
        } else if (r != kNone) {
            parent_[r] = p;
            left_[p] = r;
        }
        --size_;
        if (size_ == 0) {
            root_ = head_ = tail_ = kNone;
        } else {
            head_ = head_ + 1;
            if (head_ == capacity_)
                head_ = 0;
        }
    }

    T Max() const { return root_ == kNone ? T(0) : values_[root_]; }
    int Size() const { return size_; }

private:
    static constexpr int kNone = -2;
    int capacity_;
    std::vector<T> values_;
    std::vector<int> parent_, left_, right_;
    int size_ = 0;
    int root_ = kNone;
    int head_ = kNone;
    int tail_ = kNone;
};

void RandomMemorySpraysRetinexPerformWhiteBalance(const cv::Mat& source, cv::Mat& destination,
                                                  int N, int n, double upperBound,
                                                  double radiusFactor);
void LightRandomMemorySpraysRetinexEstimateLocalIlumination(const cv::Mat& source,
                                                            cv::Mat& destination, int N, int n,
                                                            int inputKernelSize,
                                                            int illuminationKernelSize,
                                                            double upperBound, double radiusFactor);
void ApplyIllumination(const cv::Mat& picture, const cv::Mat& illumination, cv::Mat& result,
                       double upperBound);
void CombineImages(const cv::Mat& a, const cv::Mat& b, cv::Mat& result, const cv::Mat& w);
void Adjust(cv::Mat source, cv::Mat& destination, int n, double exponent,
            int illuminationKernelSize, int gainKernelSize, double upperBound);

int applyHDRalgoUsingOpenCv(const char* input, const char* output, int clipLimit, int colour);
int applySlrmsr(const char* input, const char* output, int level);

// Element-wise a / b where a zero divisor gives 0 (the division rule the
// engine uses; OpenCV 4 would give inf or NaN there).
void divideOrZero(const cv::Mat& a, const cv::Mat& b, cv::Mat& quotient);

} // namespace lumivo::reference
