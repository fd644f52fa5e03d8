#include "engine/Retinex.h"

#include "engine/BlendWeights.h"
#include "engine/CartesianTree.h"
#include "engine/KeptSprayPoints.h"
#include "engine/LargeMemory.h"
#include "engine/RowArithmetic.h"
#include "engine/SprayWalk.h"
#include "engine/StreamingBoxFilter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace lumivo {

// The retinex runs top to bottom through the picture in bands of rows. Every
// stage keeps the arithmetic, and the order of operations, of the plain
// whole-matrix formulation (see tests/engine/reference), so the results are
// identical; only the scheduling differs: the spray walk records positions
// serially, everything else runs on all cores, and no full-size double
// matrix is ever made.

namespace {

constexpr int kBand = 32; // rows per band

// How many pixels ahead the white balance asks for its next spray point: far
// enough that the point (almost always a cache miss) has arrived by then.
constexpr int kPrefetchAhead = 48;

constexpr long long kChunk = 2048; // pixels the white balance takes at a time

template <typename T> int colourType() {
    return CV_MAKETYPE(cv::DataType<T>::depth, 3);
}

// Row buffers of width * channels doubles, addressed by picture row.
class RowRing {
public:
    RowRing(int capacity, int width)
        : capacity_(capacity), width_(width), data_(static_cast<size_t>(capacity) * width) {}
    double* row(int y) { return data_.data() + static_cast<size_t>(y % capacity_) * width_; }

private:
    int capacity_, width_;
    LargeArray<double> data_;
};

int ringRows(int rows, int kernel) {
    return std::min(rows, kBand + 4 * std::max(kernel, 1) + 4);
}

cv::Mat continuous(const cv::Mat& m) {
    return m.isContinuous() ? m : m.clone();
}

// The spray points are spread over the whole picture, so reading them costs
// a cache miss and, with small pages, a page-table walk each. A large picture
// is therefore read from a copy in huge pages where the system offers them;
// a small one is read in place.
class RandomAccessCopy {
public:
    // Whether the white balance of `source` reads a copy of it, not the
    // picture itself.
    static bool copies(const cv::Mat& source) {
        return source.total() * source.elemSize() >= kLargeBufferBytes;
    }

    explicit RandomAccessCopy(const cv::Mat& source) : source_(source) {
        if (!copies(source))
            return;
        const size_t bytes = source.total() * source.elemSize();
        copy_ = LargeArray<uchar>(bytes);
        std::memcpy(copy_.data(), source.data, bytes);
    }
    template <typename T> const T* samples() const {
        return copy_.size() != 0 ? reinterpret_cast<const T*>(copy_.data()) : source_.ptr<T>();
    }

private:
    const cv::Mat& source_;
    LargeArray<uchar> copy_;
};

// White balance of whole rows: the walk decides the spray points, the
// pixels are then read in parallel.
template <typename T> class WhiteBalancer {
public:
    WhiteBalancer(const cv::Mat& source, int sprays, int spraySize, double upper,
                  double radiusFactor)
        : source_(source), pixels_(source), sprays_(sprays), n_(spraySize), upper_(upper) {
        const SprayWalkSettings settings{source.rows, source.cols, sprays, spraySize, radiusFactor};
        kept_ = KeptSprayPoints::find(settings);
        if (kept_)
            return;
        walk_.emplace(source.rows, source.cols, sprays, spraySize, radiusFactor, kBand);
        if (KeptSprayPoints::keepable(settings))
            keeping_ = std::make_shared<KeptSprayPoints>(settings);
    }

    // Writes the white balance of the band of rows [y0, y1) to `out`, rows
    // back to back. Bands are taken in order: y0 is a multiple of kBand and
    // y1 = min(rows, y0 + kBand).
    void rows(int y0, int y1, T* out) {
        if (y0 % kBand != 0 || y1 != std::min(source_.rows, y0 + kBand))
            throw std::logic_error("WhiteBalancer: bands must be taken whole and in order");
        const int band = y0 / kBand;
        const long long cols = source_.cols;
        const long long first = y0 * cols;
        const long long last = y1 * cols;
        points_.assign(std::max(sprays_, 0), nullptr);
        for (int k = 0; k < sprays_; ++k) {
            points_[k] = kept_ ? kept_->points(k) + first : walk_->points(band, k);
            if (keeping_)
                std::memcpy(keeping_->points(k) + first, points_[k],
                            sizeof(std::int32_t) * (last - first + n_ - 1));
        }
        const int chunks = static_cast<int>((last - first + kChunk - 1) / kChunk);
        cv::parallel_for_(cv::Range(0, chunks), [&](const cv::Range& range) {
            const long long a = first + range.start * kChunk;
            const long long b = std::min(last, first + range.end * kChunk);
            pixels(first, a, b, out + (a - first) * 3);
        });
        if (walk_)
            walk_->release(band);
        if (keeping_ && y1 == source_.rows)
            KeptSprayPoints::keep(std::move(keeping_));
    }

    // Whether the points of the whole picture are at hand (a kept walk).
    bool walked() const { return kept_ != nullptr; }

    // With walked(): the white balance of the whole picture, rows back to
    // back, in one parallel loop instead of one per band.
    void all(T* out) {
        const long long total = static_cast<long long>(source_.rows) * source_.cols;
        points_.assign(std::max(sprays_, 0), nullptr);
        for (int k = 0; k < sprays_; ++k)
            points_[k] = kept_->points(k);
        const long long chunks = (total + kChunk - 1) / kChunk;
        cv::parallel_for_(cv::Range(0, static_cast<int>(chunks)), [&](const cv::Range& range) {
            const long long a = range.start * kChunk;
            const long long b = std::min(total, range.end * kChunk);
            pixels(0, a, b, out + a * 3);
        });
    }

private:
    void pixels(long long first, long long a, long long b, T* out) const {
        for (long long c = a; c < b; c += kChunk)
            chunk(first, c, std::min(b, c + kChunk), out + (c - a) * 3);
    }

    // Pixels [a, b) (at most kChunk of them). Small sprays: every point's
    // samples are gathered once (a cache miss each, asked for well ahead),
    // then the maxima over each pixel's n points are taken in the samples'
    // own type, one pass over contiguous arrays per point (vectorised by the
    // compiler), and the ratios in doubles (RowArithmetic.h). Converting a
    // sample to double is exact and keeps its order, so the maximum is the
    // same either way.
    void chunk(long long first, long long a, long long b, T* out) const {
        const T* in = pixels_.samples<T>();
        const long long count = b - a;
        thread_local std::vector<double> sums;
        thread_local std::vector<T> gathered, maxima;
        sums.assign(static_cast<size_t>(count) * 3, 0.0);
        const T* own = in + 3 * a;
        for (int k = 0; k < sprays_; ++k) {
            const std::int32_t* points = n_ > 0 ? points_[k] + (a - first) : nullptr;
            if (n_ > 16) {
                maximaWithQueues(points, a, count, sums.data());
                continue;
            }
            double* sum = sums.data();
            const long long width = 3 * count;
            if (n_ <= 0) {
                // No points: every maximum is 0, which counts as 1.
                for (long long t = 0; t < width; ++t)
                    sum[t] = sum[t] + static_cast<double>(own[t]) / 1.0;
                continue;
            }
            const long long held = count + n_ - 1;
            gathered.resize(std::max(gathered.size(), static_cast<size_t>(held) * 3));
            maxima.resize(std::max(maxima.size(), static_cast<size_t>(width)));
            T* g = gathered.data();
            for (long long j = 0; j < held; ++j) {
                if (j + kPrefetchAhead < held)
                    __builtin_prefetch(in + 3 * static_cast<long long>(points[j + kPrefetchAhead]));
                const T* v = in + 3 * static_cast<long long>(points[j]);
                for (int ch = 0; ch < 3; ++ch)
                    g[3 * j + ch] = atLeastZero(v[ch]);
            }
            T* m = maxima.data();
            std::copy(g, g + width, m);
            for (int j = 1; j < n_; ++j) {
                const T* next = g + 3 * j;
                for (long long t = 0; t < width; ++t)
                    m[t] = next[t] > m[t] ? next[t] : m[t];
            }
            addRatiosRow(own, m, width, sum);
        }
        finish(sums.data(), count, out);
    }

    // Maxima start at 0 and only larger samples replace them, so negative
    // and NaN samples count as 0.
    static T atLeastZero(T v) {
        if constexpr (std::is_floating_point_v<T>)
            return v > 0 ? v : T(0);
        else
            return v;
    }

    // Large sprays: a sliding maximum through one queue per channel.
    void maximaWithQueues(const std::int32_t* points, long long a, long long count,
                          double* sums) const {
        const T* in = pixels_.samples<T>();
        std::vector<CartesianTree<double>> queues(3, CartesianTree<double>(n_ + 1));
        for (int j = 0; j < n_ - 1; ++j)
            for (int ch = 0; ch < 3; ++ch)
                queues[ch].Push(in[3 * static_cast<long long>(points[j]) + ch]);
        for (long long i = 0; i < count; ++i) {
            const T* v = in + 3 * static_cast<long long>(points[i + n_ - 1]);
            double m[3] = {0, 0, 0};
            for (int ch = 0; ch < 3; ++ch) {
                queues[ch].Push(v[ch]);
                const double top = queues[ch].Max();
                if (top > m[ch])
                    m[ch] = top;
                queues[ch].Pop();
            }
            addRatios(in + 3 * (a + i), m, sums + 3 * i);
        }
    }

    static void addRatios(const T* pixel, double* m, double* sum) {
        for (int ch = 0; ch < 3; ++ch) {
            if (m[ch] == 0)
                m[ch] = 1;
            sum[ch] = sum[ch] + static_cast<double>(pixel[ch]) / m[ch];
        }
    }

    void finish(double* sums, long long count, T* out) const {
        const double share = 1.0 / sprays_;
        for (long long i = 0; i < 3 * count; i += 3) {
            for (int ch = 0; ch < 3; ++ch) {
                double v = sums[i + ch] * share;
                if (v > 1.0)
                    v = 1.0;
                v = v * upper_;
                if (ch == 0)
                    v = v - 1.0;
                sums[i + ch] = v;
            }
        }
        saturateRow(sums, 3 * count, out);
    }

    const cv::Mat& source_;
    RandomAccessCopy pixels_;
    int sprays_, n_;
    double upper_;
    // The points come from a kept walk of this size, or from a walk running
    // ahead, which is kept in turn when the picture is small enough.
    std::shared_ptr<const KeptSprayPoints> kept_;
    std::optional<SprayWalkAhead> walk_;
    std::shared_ptr<KeptSprayPoints> keeping_;
    std::vector<const std::int32_t*> points_; // of the band being read
};

// The illumination estimate, row by row: box mean of the source over box
// mean of its white balance, box mean again.
template <typename T> class IlluminationStream {
public:
    IlluminationStream(const cv::Mat& source, int sprays, int spraySize, int inputKernel,
                       int illuminationKernel, double upper, double radiusFactor)
        : source_(source), rows_(source.rows), cols_(source.cols),
          balancer_(source, sprays, spraySize, upper, radiusFactor),
          balanced_(static_cast<size_t>(kBand) * cols_ * 3),
          inputA_(rows_, cols_, 3, inputKernel >= 2 ? inputKernel : 0, kBand),
          inputB_(rows_, cols_, 3, inputKernel >= 2 ? inputKernel : 0, kBand),
          illumination_(rows_, cols_, 3, illuminationKernel >= 2 ? illuminationKernel : 0,
                        kBand + 2 * std::max(inputKernel, 1)),
          meansA_(ringRows(rows_, inputKernel), cols_ * 3),
          meansB_(ringRows(rows_, inputKernel), cols_ * 3),
          estimate_(ringRows(rows_, inputKernel + illuminationKernel), cols_ * 3) {
        if (balancer_.walked()) {
            wholeBalanced_ = LargeArray<T>(static_cast<size_t>(rows_) * cols_ * 3);
            balancer_.all(wholeBalanced_.data());
        }
    }

    // Takes in source rows up to y1 (at most kBand more) and makes every
    // illumination row that they allow.
    void advance(int y1) {
        const int y0 = inputA_.received();
        y1 = std::min(y1, rows_);
        if (y1 <= y0)
            return;
        const int width = cols_ * 3;
        const T* balanced = nullptr;
        if (wholeBalanced_.size() != 0) {
            balanced = wholeBalanced_.data() + static_cast<size_t>(y0) * width;
        } else {
            balancer_.rows(y0, y1, balanced_.data());
            balanced = balanced_.data();
        }
        inputA_.addRows(y1, [&](int y, double* row) {
            const T* s = source_.ptr<T>(y);
            for (int i = 0; i < width; ++i)
                row[i] = s[i];
        });
        inputB_.addRows(y1, [&](int y, double* row) {
            const T* s = balanced + static_cast<size_t>(y - y0) * width;
            for (int i = 0; i < width; ++i)
                row[i] = s[i];
        });
        const int means = inputA_.ready();
        inputA_.emitRows(means, [&](int y) { return meansA_.row(y); });
        inputB_.emitRows(means, [&](int y) { return meansB_.row(y); });
        illumination_.addRows(means, [&](int y, double* row) {
            divideOrZeroRow(meansA_.row(y), meansB_.row(y), width, row);
        });
        illumination_.emitRows(illumination_.ready(), [&](int y) { return estimate_.row(y); });
    }

    int ready() const { return illumination_.emitted(); }
    double* row(int y) { return estimate_.row(y); }

private:
    const cv::Mat& source_;
    int rows_, cols_;
    WhiteBalancer<T> balancer_;
    std::vector<T> balanced_;     // the band's white balance, or
    LargeArray<T> wholeBalanced_; // the whole picture's, where the walk was kept
    StreamingBoxFilter inputA_, inputB_, illumination_;
    RowRing meansA_, meansB_, estimate_;
};

// Scratch doubles of this thread, kept between rows (a row of doubles of a
// large picture would otherwise be a fresh mapping every time). Each use
// names its own, so that one never overwrites another's.
template <int Which> double* scratchRow(size_t n) {
    thread_local std::vector<double> row;
    if (row.size() < n)
        row.resize(n);
    return row.data();
}

template <typename T>
void illuminateRow(const T* s, const double* il, int width, double upper, T* out) {
    double* q = scratchRow<0>(width);
    toDoublesRow(s, width, q);
    divideOrZeroRow(q, il, width, q);
    capBelowRow(q, width, upper);
    saturateRow(q, width, out);
}

// One row of CombineImages: a (type T), b (doubles), weights w.
template <typename T>
void combineRow(const T* a, const double* b, const double* w, int cols, T* out) {
    const int type = colourType<T>();
    // Scratch of this thread, kept between rows (same size: no new memory).
    thread_local cv::Mat a8, b8, greyA, greyB;
    a8.create(1, cols, CV_8UC3);
    b8.create(1, cols, CV_8UC3);
    cv::Mat(1, cols, type, const_cast<T*>(a)).convertTo(a8, CV_8U);
    saturateRow(b, 3 * cols, b8.ptr<uchar>());
    cv::cvtColor(a8, greyA, cv::COLOR_BGR2GRAY);
    cv::cvtColor(b8, greyB, cv::COLOR_BGR2GRAY);
    const uchar* ga = greyA.ptr<uchar>();
    const uchar* gb = greyB.ptr<uchar>();
    double* blended = scratchRow<4>(3 * static_cast<size_t>(cols));
    for (int x = 0; x < cols; ++x) {
        const double g = w[x];
        double blend[3];
        for (int ch = 0; ch < 3; ++ch) {
            const double pa = g * static_cast<double>(a[3 * x + ch]);
            const double pb = (1 - g) * b[3 * x + ch];
            blend[ch] = pa + pb;
        }
        const double l = (1 - g) * static_cast<double>(gb[x]) + g * static_cast<double>(ga[x]);
        const double cap = 1700 * static_cast<double>(ga[x]);
        if (l > cap) {
            const double f = cap / l;
            for (double& v : blend)
                v = v * f;
        }
        for (int ch = 0; ch < 3; ++ch)
            blended[3 * x + ch] = blend[ch];
    }
    saturateRow(blended, 3 * cols, out);
}

// The smoothed luminance gain's input for row y: the ratio of the grey value
// of the blend to the grey value of the source.
template <typename T>
void gainRow(const cv::Mat& source, int y, const double* illumination,
             const BlendWeights<T>& weights, double upper, double* gain) {
    const int cols = source.cols;
    const int width = 3 * cols;
    const T* s = source.ptr<T>(y);
    cv::Mat sourceRow(1, cols, colourType<T>(), const_cast<T*>(s));
    // Scratch of this thread, kept between rows (same size: no new memory).
    thread_local cv::Mat grey, retinex, greyRetinex, blend, greyBlend;
    retinex.create(1, cols, colourType<T>());
    cv::cvtColor(sourceRow, grey, cv::COLOR_BGR2GRAY);
    illuminateRow(s, illumination, width, upper, retinex.ptr<T>());
    cv::cvtColor(retinex, greyRetinex, cv::COLOR_BGR2GRAY);

    const T* g = grey.ptr<T>();
    double* greyValues = scratchRow<1>(cols);
    double* gain1 = scratchRow<2>(cols);
    double* scaled = scratchRow<5>(width);
    double* w = scratchRow<6>(cols);
    toDoublesRow(g, cols, greyValues);
    toDoublesRow(greyRetinex.ptr<T>(), cols, gain1);
    divideOrZeroRow(gain1, greyValues, cols, gain1);
    for (int x = 0; x < cols; ++x)
        for (int ch = 0; ch < 3; ++ch)
            scaled[3 * x + ch] = static_cast<double>(s[3 * x + ch]) * gain1[x];
    weights.row(static_cast<long long>(y) * cols, g, cols, w);

    blend.create(1, cols, colourType<T>());
    combineRow(s, scaled, w, cols, blend.ptr<T>());
    cv::cvtColor(blend, greyBlend, cv::COLOR_BGR2GRAY);
    double* blendGrey = scratchRow<3>(cols);
    toDoublesRow(greyBlend.ptr<T>(), cols, blendGrey);
    divideOrZeroRow(blendGrey, greyValues, cols, gain);
}

template <typename T, typename Out>
void adjust(const cv::Mat& source, cv::Mat& result, int n, double exponent, int illuminationKernel,
            int gainKernel, double upper) {
    const int rows = source.rows;
    const int cols = source.cols;
    if (gainKernel <= 0)
        throw std::invalid_argument("Adjust: gain kernel size must be positive");
    IlluminationStream<T> illumination(source, 1, n, illuminationKernel, illuminationKernel, upper,
                                       1.0);
    const BlendWeights<T> weights(source, exponent, upper);
    StreamingBoxFilter gain(rows, cols, 1, gainKernel, kBand + 4 * std::max(illuminationKernel, 1));
    RowRing gains(ringRows(rows, 2 * illuminationKernel + gainKernel), cols);
    // Output row y is written once every stage has read source row y for the
    // last time (the white balance reads its own copy of a large picture), so
    // a large picture handed over alone takes its result in place.
    const bool inPlace =
        std::is_same_v<T, Out> && ownedAlone(source) && RandomAccessCopy::copies(source);
    result = inPlace ? source : makeLargeMat(rows, cols, colourType<Out>());

    for (int y = 0; gain.emitted() < rows;) {
        y = std::min(rows, y + kBand);
        illumination.advance(y);
        gain.addRows(illumination.ready(), [&](int row, double* out) {
            gainRow<T>(source, row, illumination.row(row), weights, upper, out);
        });
        const int done = gain.emitted();
        gain.emitRows(gain.ready(), [&](int row) { return gains.row(row); });
        cv::parallel_for_(cv::Range(done, gain.emitted()), [&](const cv::Range& range) {
            for (int row = range.start; row < range.end; ++row) {
                const T* s = source.ptr<T>(row);
                const double* g = gains.row(row);
                Out* out = result.ptr<Out>(row);
                if constexpr (std::is_same_v<T, Out>) {
                    double* gained = scratchRow<7>(3 * static_cast<size_t>(cols));
                    for (int x = 0; x < cols; ++x)
                        for (int ch = 0; ch < 3; ++ch)
                            gained[3 * x + ch] = static_cast<double>(s[3 * x + ch]) * g[x];
                    saturateRow(gained, 3 * cols, out);
                } else {
                    for (int x = 0; x < cols; ++x)
                        for (int ch = 0; ch < 3; ++ch)
                            out[3 * x + ch] = cv::saturate_cast<Out>(
                                cv::saturate_cast<T>(static_cast<double>(s[3 * x + ch]) * g[x]));
                }
            }
        });
    }
}

void requireColour(const cv::Mat& m, const char* what) {
    if (m.channels() != 3 || (m.depth() != CV_8U && m.depth() != CV_16U && m.depth() != CV_32F))
        throw std::invalid_argument(std::string(what) +
                                    ": needs three channels of 8 or 16-bit or float samples");
}

template <typename F> void byDepth(int depth, F&& f) {
    if (depth == CV_8U)
        f(uchar{});
    else if (depth == CV_16U)
        f(ushort{});
    else
        f(float{});
}

} // namespace

int spraySizeForLevel(int level) {
    const long long n = (9 - static_cast<long long>(level)) / 2;
    return static_cast<int>(std::min<long long>(n, kMaxSpraySize));
}

void RandomMemorySpraysRetinexPerformWhiteBalance(const cv::Mat& source, cv::Mat& destination,
                                                  int N, int n, double upperBound,
                                                  double radiusFactor) {
    requireColour(source, "white balance");
    const cv::Mat in = continuous(source);
    cv::Mat out(in.size(), in.type());
    byDepth(in.depth(), [&](auto sample) {
        using T = decltype(sample);
        WhiteBalancer<T> balancer(in, N, n, upperBound, radiusFactor);
        for (int y = 0; y < in.rows; y += kBand)
            balancer.rows(y, std::min(in.rows, y + kBand), out.ptr<T>(y));
    });
    destination = out;
}

void LightRandomMemorySpraysRetinexEstimateLocalIlumination(
    const cv::Mat& source, cv::Mat& destination, int N, int n, int inputKernelSize,
    int illuminationKernelSize, double upperBound, double radiusFactor) {
    requireColour(source, "illumination estimate");
    const cv::Mat in = continuous(source);
    cv::Mat out(in.size(), CV_64FC3);
    byDepth(in.depth(), [&](auto sample) {
        using T = decltype(sample);
        IlluminationStream<T> stream(in, N, n, inputKernelSize, illuminationKernelSize, upperBound,
                                     radiusFactor);
        int copied = 0;
        for (int y = 0; copied < in.rows;) {
            y = std::min(in.rows, y + kBand);
            stream.advance(y);
            for (; copied < stream.ready(); ++copied)
                std::memcpy(out.ptr(copied), stream.row(copied), out.cols * out.elemSize());
        }
    });
    destination = out;
}

void ApplyIllumination(const cv::Mat& picture, const cv::Mat& illumination, cv::Mat& result,
                       double upperBound) {
    requireColour(picture, "ApplyIllumination");
    CV_Assert(illumination.type() == CV_64FC3 && illumination.size() == picture.size());
    cv::Mat out(picture.size(), picture.type());
    byDepth(picture.depth(), [&](auto sample) {
        using T = decltype(sample);
        cv::parallel_for_(cv::Range(0, picture.rows), [&](const cv::Range& range) {
            for (int y = range.start; y < range.end; ++y)
                illuminateRow(picture.ptr<T>(y), illumination.ptr<double>(y), 3 * picture.cols,
                              upperBound, out.ptr<T>(y));
        });
    });
    result = out;
}

void CombineImages(const cv::Mat& a, const cv::Mat& b, cv::Mat& result, const cv::Mat& w) {
    requireColour(a, "CombineImages");
    CV_Assert(b.channels() == 3 && b.size() == a.size() && w.type() == CV_64FC1 &&
              w.isContinuous() && w.total() == a.total());
    cv::Mat out(a.size(), a.type());
    byDepth(a.depth(), [&](auto sample) {
        using T = decltype(sample);
        cv::parallel_for_(cv::Range(0, a.rows), [&](const cv::Range& range) {
            cv::Mat bRow;
            for (int y = range.start; y < range.end; ++y) {
                b.row(y).convertTo(bRow, CV_64F);
                combineRow(a.ptr<T>(y), bRow.ptr<double>(),
                           w.ptr<double>() + static_cast<size_t>(y) * a.cols, a.cols,
                           out.ptr<T>(y));
            }
        });
    });
    result = out;
}

namespace {
void adjustTo(cv::Mat source, cv::Mat& destination, bool eightBit, int n, double exponent,
              int illuminationKernelSize, int gainKernelSize, double upperBound) {
    if (source.channels() == 1) {
        cv::Mat colour;
        cv::cvtColor(source, colour, cv::COLOR_GRAY2BGR);
        source = colour;
    }
    requireColour(source, "Adjust");
    source = continuous(source);
    cv::Mat out;
    byDepth(source.depth(), [&](auto sample) {
        using T = decltype(sample);
        if (eightBit)
            adjust<T, uchar>(source, out, n, exponent, illuminationKernelSize, gainKernelSize,
                             upperBound);
        else
            adjust<T, T>(source, out, n, exponent, illuminationKernelSize, gainKernelSize,
                         upperBound);
    });
    destination = out;
}
} // namespace

void Adjust(cv::Mat source, cv::Mat& destination, int n, double exponent,
            int illuminationKernelSize, int gainKernelSize, double upperBound) {
    adjustTo(std::move(source), destination, false, n, exponent, illuminationKernelSize,
             gainKernelSize, upperBound);
}

void AdjustToEightBits(cv::Mat source, cv::Mat& destination, int n, double exponent,
                       int illuminationKernelSize, int gainKernelSize, double upperBound) {
    adjustTo(std::move(source), destination, true, n, exponent, illuminationKernelSize,
             gainKernelSize, upperBound);
}

} // namespace lumivo
