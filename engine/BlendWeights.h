// The blend weights of the retinex driver, (grey / upper) ^ exponent, for
// any pixel of a picture, equal to cv::pow on the whole picture's grey values.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <type_traits>

namespace lumivo {

// The blend weights (grey / upper) ^ exponent. cv::pow gives the elements at
// the very end of an array (past its last full vector) slightly different
// last bits from the others, so the weights of the picture's last pixels are
// computed by cv::pow on an array that ends the same way; all others come
// from a table of every grey level.
template <typename T> class BlendWeights {
public:
    BlendWeights(const cv::Mat& source, double exponent, double upper)
        : exponent_(exponent), upper_(upper) {
        if constexpr (!std::is_floating_point_v<T>) {
            constexpr int kLevels = sizeof(T) == 1 ? 256 : 65536;
            cv::Mat levels(1, kLevels, CV_64F);
            for (int g = 0; g < kLevels; ++g)
                levels.at<double>(0, g) = g / upper;
            cv::pow(levels, exponent, table_);
        }

        const long long total = static_cast<long long>(source.rows) * source.cols;
        const long long tail = total < 128 ? total : 64 + total % 64;
        tailStart_ = total - tail;
        const int firstRow = static_cast<int>(tailStart_ / source.cols);
        cv::Mat greyTail;
        cv::cvtColor(source.rowRange(firstRow, source.rows), greyTail, cv::COLOR_BGR2GRAY);
        cv::Mat values(1, static_cast<int>(tail), CV_64F);
        const T* g =
            greyTail.ptr<T>() + (tailStart_ - static_cast<long long>(firstRow) * source.cols);
        for (int i = 0; i < tail; ++i)
            values.at<double>(0, i) = g[i] / upper;
        cv::pow(values, exponent, tailWeights_);
    }

    // Weights of `cols` pixels from linear index firstPixel on, whose grey
    // values are `grey`.
    void row(long long firstPixel, const T* grey, int cols, double* out) const {
        if constexpr (std::is_floating_point_v<T>) {
            // No table for continuous grey values: cv::pow on the row, padded
            // to whole vectors so that every element takes the vector path.
            cv::Mat values(1, (cols + 63) / 64 * 64, CV_64F, cv::Scalar(0)), weights;
            for (int x = 0; x < cols; ++x)
                values.at<double>(0, x) = grey[x] / upper_;
            cv::pow(values, exponent_, weights);
            for (int x = 0; x < cols; ++x)
                out[x] = weights.at<double>(0, x);
        } else {
            const double* table = table_.ptr<double>();
            for (int x = 0; x < cols; ++x)
                out[x] = table[grey[x]];
        }
        for (int x = 0; x < cols; ++x) {
            const long long p = firstPixel + x;
            if (p >= tailStart_)
                out[x] = tailWeights_.at<double>(0, static_cast<int>(p - tailStart_));
        }
    }

private:
    double exponent_, upper_;
    cv::Mat table_, tailWeights_;
    long long tailStart_ = 0;
};

} // namespace lumivo
