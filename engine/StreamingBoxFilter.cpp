#include "engine/StreamingBoxFilter.h"

#include <algorithm>
#include <cstring>
#include <opencv2/core.hpp>
#include <stdexcept>

namespace lumivo {

namespace {
int reflect101(int i, int length) {
    return cv::borderInterpolate(i, length, cv::BORDER_REFLECT_101);
}
} // namespace

StreamingBoxFilter::StreamingBoxFilter(int rows, int cols, int channels, int ksize,
                                       int maxRowsPerCall)
    : rows_(rows), cols_(cols), channels_(channels), ksize_(std::max(ksize, 1)),
      anchor_(ksize_ / 2), width_(cols * channels), filtering_(ksize > 0),
      scale_(1. / (static_cast<double>(ksize_) * ksize_)) {
    if (rows <= 0 || cols <= 0 || channels <= 0 || ksize < 0 || maxRowsPerCall <= 0)
        throw std::invalid_argument("StreamingBoxFilter: bad size");
    capacity_ = std::min(rows_, maxRowsPerCall + 2 * ksize_ + 2);
    ring_ = LargeArray<double>(static_cast<size_t>(capacity_) * width_);
    if (filtering_) {
        columnSums_.assign(width_, 0.0);
        for (int x = -anchor_; x < cols_ + ksize_ - 1 - anchor_; ++x)
            horizontalBorder_.push_back(reflect101(x, cols_));
    }
}

int StreamingBoxFilter::ready() const {
    if (received_ == rows_ || !filtering_)
        return received_;
    return std::max(0, received_ - (ksize_ - 1 - anchor_));
}

void StreamingBoxFilter::rowSum(const double* s, double* d) const {
    const int cn = channels_;
    if (ksize_ == 3) {
        for (int i = 0; i < width_; ++i)
            d[i] = s[i] + s[i + cn] + s[i + cn * 2];
    } else if (ksize_ == 5) {
        for (int i = 0; i < width_; ++i)
            d[i] = s[i] + s[i + cn] + s[i + cn * 2] + s[i + cn * 3] + s[i + cn * 4];
    } else if (cn == 3) {
        // The running sum of each channel is one long chain of dependent
        // additions; the three chains advance side by side so that the
        // processor overlaps them. Each channel's sums are the same additions
        // in the same order as below.
        const int span = ksize_ * 3;
        double sum0 = 0, sum1 = 0, sum2 = 0;
        for (int i = 0; i < span; i += 3) {
            sum0 += s[i];
            sum1 += s[i + 1];
            sum2 += s[i + 2];
        }
        d[0] = sum0;
        d[1] = sum1;
        d[2] = sum2;
        for (int i = 0; i < width_ - 3; i += 3) {
            sum0 += s[i + span] - s[i];
            sum1 += s[i + 1 + span] - s[i + 1];
            sum2 += s[i + 2 + span] - s[i + 2];
            d[i + 3] = sum0;
            d[i + 4] = sum1;
            d[i + 5] = sum2;
        }
    } else {
        const int span = ksize_ * cn;
        for (int ch = 0; ch < cn; ++ch) {
            double sum = 0;
            for (int i = ch; i < span; i += cn)
                sum += s[i];
            d[ch] = sum;
            for (int i = ch; i < width_ - cn; i += cn) {
                sum += s[i + span] - s[i];
                d[i + cn] = sum;
            }
        }
    }
}

void StreamingBoxFilter::rowSumPair(const double* s0, const double* s1, double* d0,
                                    double* d1) const {
    // Two rows' running sums side by side: six chains of dependent additions
    // for the processor to overlap instead of three. Each row's sums are the
    // same additions in the same order as rowSum's.
    const int span = ksize_ * 3;
    double a0 = 0, a1 = 0, a2 = 0, b0 = 0, b1 = 0, b2 = 0;
    for (int i = 0; i < span; i += 3) {
        a0 += s0[i];
        a1 += s0[i + 1];
        a2 += s0[i + 2];
        b0 += s1[i];
        b1 += s1[i + 1];
        b2 += s1[i + 2];
    }
    d0[0] = a0;
    d0[1] = a1;
    d0[2] = a2;
    d1[0] = b0;
    d1[1] = b1;
    d1[2] = b2;
    for (int i = 0; i < width_ - 3; i += 3) {
        a0 += s0[i + span] - s0[i];
        a1 += s0[i + 1 + span] - s0[i + 1];
        a2 += s0[i + 2 + span] - s0[i + 2];
        b0 += s1[i + span] - s1[i];
        b1 += s1[i + 1 + span] - s1[i + 1];
        b2 += s1[i + 2 + span] - s1[i + 2];
        d0[i + 3] = a0;
        d0[i + 4] = a1;
        d0[i + 5] = a2;
        d1[i + 3] = b0;
        d1[i + 4] = b1;
        d1[i + 5] = b2;
    }
}

void StreamingBoxFilter::addRows(int y1, const RowMaker& make) {
    y1 = std::min(y1, rows_);
    if (y1 <= received_)
        return;
    // Rows still needed start at the one the next output subtracts.
    const int oldestNeeded = emitted_ < anchor_ + 1 ? 0 : emitted_ - anchor_;
    if (y1 - oldestNeeded > capacity_ && capacity_ < rows_)
        throw std::logic_error("StreamingBoxFilter: rows added faster than emitted");
    const int y0 = received_;
    // Long kernels on three channels take rows in pairs (see rowSumPair): the
    // parallel loop hands out whole pairs.
    const bool pairs = filtering_ && channels_ == 3 && ksize_ != 3 && ksize_ != 5;
    const int step = pairs ? 2 : 1;
    const int units = (y1 - y0 + step - 1) / step;
    cv::parallel_for_(cv::Range(0, units), [&](const cv::Range& unitRange) {
        const cv::Range range(y0 + unitRange.start * step, std::min(y1, y0 + unitRange.end * step));
        if (!filtering_) {
            for (int y = range.start; y < range.end; ++y)
                make(y, slot(y));
            return;
        }
        const int borderedCols = static_cast<int>(horizontalBorder_.size());
        const size_t borderedWidth = static_cast<size_t>(borderedCols) * channels_;
        // Scratch of this thread, kept between calls (two rows): a fresh row
        // of this size would be a fresh mapping, faulted in on every call.
        thread_local std::vector<double> bordered;
        bordered.resize(std::max(bordered.size(), 2 * borderedWidth));
        const auto makeBordered = [&](int y, double* row) {
            double* inside = row + static_cast<size_t>(anchor_) * channels_;
            make(y, inside);
            for (int x = 0; x < borderedCols; ++x) {
                const int from = horizontalBorder_[x];
                if (x - anchor_ != from)
                    std::memcpy(row + static_cast<size_t>(x) * channels_,
                                inside + static_cast<size_t>(from) * channels_,
                                sizeof(double) * channels_);
            }
        };
        double* first = bordered.data();
        double* second = first + borderedWidth;
        int y = range.start;
        for (; pairs && y + 1 < range.end; y += 2) {
            makeBordered(y, first);
            makeBordered(y + 1, second);
            rowSumPair(first, second, slot(y), slot(y + 1));
        }
        for (; y < range.end; ++y) {
            makeBordered(y, first);
            rowSum(first, slot(y));
        }
    });
    received_ = y1;
}

void StreamingBoxFilter::emitRows(int y1, const RowSink& sink) {
    y1 = std::min(y1, ready());
    if (y1 <= emitted_)
        return;
    const int y0 = emitted_;
    if (!filtering_) {
        cv::parallel_for_(cv::Range(y0, y1), [&](const cv::Range& range) {
            for (int y = range.start; y < range.end; ++y)
                std::memcpy(sink(y), slot(y), sizeof(double) * width_);
        });
        emitted_ = y1;
        return;
    }
    const bool first = y0 == 0;
    const int below = ksize_ - 1 - anchor_;
    constexpr int kChunk = 256;
    const int chunks = (width_ + kChunk - 1) / kChunk;
    cv::parallel_for_(cv::Range(0, chunks), [&](const cv::Range& range) {
        const int c0 = range.start * kChunk;
        const int c1 = std::min(width_, range.end * kChunk);
        double* sums = columnSums_.data();
        if (first) {
            for (int b = -anchor_; b < ksize_ - 1 - anchor_; ++b) {
                const double* r = slot(reflect101(b, rows_));
                for (int c = c0; c < c1; ++c)
                    sums[c] += r[c];
            }
        }
        for (int y = y0; y < y1; ++y) {
            const double* added = slot(reflect101(y + below, rows_));
            const double* dropped = slot(reflect101(y - anchor_, rows_));
            double* out = sink(y);
            for (int c = c0; c < c1; ++c) {
                const double s = sums[c] + added[c];
                out[c] = s * scale_;
                sums[c] = s - dropped[c];
            }
        }
    });
    emitted_ = y1;
}

} // namespace lumivo
