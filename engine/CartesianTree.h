// Bounded first-in, first-out queue with a constant-time maximum.
#pragma once

#include <vector>

namespace lumivo {

// The queue's elements, in insertion order, are the in-order walk of a
// max-Cartesian tree whose nodes live in a ring buffer of fixed capacity, so
// the maximum is always at the root. Push is amortised constant time (it climbs
// the right spine), pop and maximum are constant time. The capacity is not
// checked: callers keep the queue shorter than it.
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
        // A slot can be reused after the queue ran empty: clear its links so a
        // stale child from its previous life cannot re-enter the tree.
        left_[tail_] = right_[tail_] = kNone;
        if (root_ == kNone) {
            root_ = tail_;
            parent_[tail_] = kNone;
            return;
        }
        parent_[tail_] = size_ < 2 ? kNone : (tail_ == 0 ? capacity_ - 1 : tail_ - 1);
        // Climb the right spine past every smaller value; an equal value stops
        // the climb, so the older of two equal values stays above.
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

    // Removes the oldest element (the leftmost node, which has no left child).
    void Pop() {
        if (size_ == 0)
            return;
        const int p = parent_[head_];
        const int r = right_[head_];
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
        } else if (++head_ == capacity_) {
            head_ = 0;
        }
    }

    // The largest element; 0 when the queue is empty.
    T Max() const { return root_ == kNone ? T(0) : values_[root_]; }
    int Size() const { return size_; }
    int Capacity() const { return capacity_; }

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

} // namespace lumivo
