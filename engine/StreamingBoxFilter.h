// A normalised box filter on double rows that runs top to bottom through a
// picture a few rows at a time and gives exactly the values of cv::boxFilter
// (same depth, anchor at the centre, reflect-101 border) on the whole picture.
#pragma once

#include "engine/LargeMemory.h"

#include <functional>
#include <vector>

namespace lumivo {

// cv::boxFilter on doubles sums each row with a running sum, then runs a
// second running sum down every column from the top border, scaling by
// 1 / (k * k). Both sums carry their rounding along, so the result of a row
// depends on every row above it: this filter keeps the same sums in the same
// order, over the whole width, and only ever holds about 2k + band rows.
// Row sums run in parallel over rows, column sums in parallel over columns.
class StreamingBoxFilter {
public:
    using RowMaker = std::function<void(int y, double* row)>; // fills width() doubles
    using RowSink = std::function<double*(int y)>;            // where output row y goes

    // A ksize of 0 leaves the rows as they are (no filtering).
    StreamingBoxFilter(int rows, int cols, int channels, int ksize, int maxRowsPerCall);

    int width() const { return width_; }
    int received() const { return received_; }
    int emitted() const { return emitted_; }

    // Adds the source rows [received(), y1), made by `make` (called in
    // parallel, once per row).
    void addRows(int y1, const RowMaker& make);

    // Output rows [0, ready()) can be computed from the rows added so far.
    int ready() const;

    // Computes output rows [emitted(), y1) (y1 <= ready()) into `sink`.
    void emitRows(int y1, const RowSink& sink);

private:
    double* slot(int y) { return ring_.data() + static_cast<size_t>(y % capacity_) * width_; }
    void rowSum(const double* bordered, double* sum) const;
    void rowSumPair(const double* bordered0, const double* bordered1, double* sum0,
                    double* sum1) const;

    int rows_, cols_, channels_, ksize_, anchor_, width_, capacity_;
    bool filtering_;
    double scale_;
    LargeArray<double> ring_; // row sums (or plain rows) of the last source rows
    std::vector<double> columnSums_;
    std::vector<int> horizontalBorder_; // source column of each bordered column
    int received_ = 0;
    int emitted_ = 0;
};

} // namespace lumivo
