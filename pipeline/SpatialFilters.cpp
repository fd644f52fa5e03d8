/*
 * Blurs float images, extracts a luma plane and computes a noise reduction change, splitting the
 * rows into stripes that run in parallel. Narrow blurs use the full kernel, wide ones call the
 * same function once more on a reduced copy. Noise reduction first averages similar neighbours and
 * marks edges, then blurs that average, then combines the planes; each pass needs the one before
 * it finished for the whole image. Intermediate planes come from PooledMat buffers.
 */
#include "pipeline/SpatialFilters.h"

#include "pipeline/BufferPool.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace lumivo {

namespace {

// Stripes for parallel_for_: a few per core so that uneven stripes even out.
double stripesFor(int rows) {
    // With 8 threads, 1000 rows give 32 stripes; an image of 3 rows gives 3, as a stripe needs at
    // least one row.
    return std::min(rows, std::max(1, cv::getNumThreads()) * 4);
}

} // namespace

int gaussianKernelSize(double sigma) {
    return 2 * static_cast<int>(std::ceil(3.0 * sigma)) + 1;
}

void gaussianBlurParallel(const cv::Mat& src, cv::Mat& dst, double sigma) {
    dst.create(src.size(), src.type());
    // Written as a negation so that a NaN sigma is copied too.
    if (!(sigma > 0.0)) {
        src.copyTo(dst);
        return;
    }
    if (sigma > kExactBlurSigma && std::max(src.cols, src.rows) > 16) {
        // A wide Gaussian is smooth: blur a copy reduced by f with sigma s, so that the
        // reduction (area average, variance f^2/12), the blur (s f)^2 and the bilinear
        // enlargement (about f^2/6) add up to sigma^2, then enlarge it again.
        const double f = sigma / (kExactBlurSigma / 2.0);
        // At sigma 24, f is 4 and 4000 columns become 1000. The minimum of 1 matters for narrow
        // strips, where 3 rows divided by 8 would round to 0.
        const cv::Size small(std::max(1, static_cast<int>(std::lround(src.cols / f))),
                             std::max(1, static_cast<int>(std::lround(src.rows / f))));
        PooledMat reduced(small, src.type());
        cv::resize(src, *reduced, small, 0, 0, cv::INTER_AREA);
        PooledMat blurred(small, src.type());
        // f is always sigma / 6, so s comes to the square root of 35.75, about 5.98, for every
        // wide sigma. That is below kExactBlurSigma, so the call below takes the full kernel and
        // does not reduce again.
        const double s = std::sqrt(std::max(sigma * sigma - f * f / 4.0, 0.0)) / f;
        gaussianBlurParallel(*reduced, *blurred, s);
        cv::resize(*blurred, dst, src.size(), 0, 0, cv::INTER_LINEAR);
        return;
    }
    const int k = gaussianKernelSize(sigma);
    cv::parallel_for_(
        cv::Range(0, src.rows),
        [&](const cv::Range& r) {
            // A stripe of a larger matrix: the filter reads its real neighbour rows above and
            // below, and repeats edge pixels only at the image's own border.
            cv::Mat out = dst.rowRange(r.start, r.end);
            // out already has the size and type of the stripe, so the result lands in dst's own
            // rows. Stripes read rows that belong to their neighbours, which is why dst may not
            // share memory with src.
            cv::GaussianBlur(src.rowRange(r.start, r.end), out, cv::Size(k, k), sigma, sigma,
                             cv::BORDER_REPLICATE);
        },
        stripesFor(src.rows));
}

// Uses the same weights as luma() in PixelOps.h, with no clamping. Row pointers are fetched per
// row because a matrix may have padding between rows.
void lumaPlane(const cv::Mat& rgba, cv::Mat& y) {
    y.create(rgba.size(), CV_32F);
    cv::parallel_for_(
        cv::Range(0, rgba.rows),
        [&](const cv::Range& r) {
            for (int row = r.start; row < r.end; ++row) {
                const float* px = rgba.ptr<float>(row);
                float* out = y.ptr<float>(row);
                for (int x = 0; x < rgba.cols; ++x, px += 4) {
                    out[x] = 0.2126f * px[0] + 0.7152f * px[1] + 0.0722f * px[2];
                }
            }
        },
        stripesFor(rgba.rows));
}

void noiseReductionDelta(const cv::Mat& luma, float level, float sharpness, cv::Mat& delta) {
    constexpr int kReach = 2; // 5 x 5 neighbourhood
    PooledMat paddedBuffer(cv::Size(luma.cols + 2 * kReach, luma.rows + 2 * kReach), CV_32F);
    cv::Mat& padded = *paddedBuffer;
    cv::copyMakeBorder(luma, padded, kReach, kReach, kReach, kReach, cv::BORDER_REPLICATE);
    PooledMat averagedBuffer(luma.size(), CV_32F);
    PooledMat edgeBuffer(luma.size(), CV_32F);
    cv::Mat& averaged = *averagedBuffer;
    cv::Mat& edge = *edgeBuffer;
    const int w = luma.cols;
    cv::parallel_for_(
        cv::Range(0, luma.rows),
        [&](const cv::Range& r) {
            const float* lines[2 * kReach + 1];
            for (int row = r.start; row < r.end; ++row) {
                const float* centre = luma.ptr<float>(row);
                for (int dy = -kReach; dy <= kReach; ++dy) {
                    // Shifted by the border, so that index x is the same column as in luma and x -
                    // 2 to x + 2 stay inside the padded row even at the image edges.
                    lines[dy + kReach] = padded.ptr<float>(row + kReach + dy) + kReach;
                }
                float* avg = averaged.ptr<float>(row);
                float* e = edge.ptr<float>(row);
                int x = 0;
#if CV_SIMD128
                // Four pixels at a time, the neighbours in the same order as below. A lane
                // mask of all ones or all zeros ANDed with a value gives the value or +0, the
                // same as selecting between the value and 0.
                const cv::v_float32x4 lv = cv::v_setall_f32(level);
                const cv::v_float32x4 one = cv::v_setall_f32(1.0f);
                for (; x + 4 <= w; x += 4) {
                    const cv::v_float32x4 c = cv::v_load(centre + x);
                    cv::v_float32x4 sum = c, count = one, allClose = one == one;
                    for (int dy = -kReach; dy <= kReach; ++dy) {
                        const float* line = lines[dy + kReach] + x;
                        for (int dx = -kReach; dx <= kReach; ++dx) {
                            if (dx == 0 && dy == 0) {
                                continue;
                            }
                            const cv::v_float32x4 n = cv::v_load(line + dx);
                            const cv::v_float32x4 close = cv::v_abs(n - c) < lv;
                            sum = sum + (n & close);
                            count = count + (one & close);
                            allClose = allClose & close;
                        }
                    }
                    cv::v_store(avg + x, sum / count);
                    cv::v_store(e + x, one & ~allClose);
                }
#endif
                for (; x < w; ++x) {
                    float sum = centre[x], count = 1.0f, differs = 0.0f;
                    for (int dy = -kReach; dy <= kReach; ++dy) {
                        for (int dx = -kReach; dx <= kReach; ++dx) {
                            if (dx == 0 && dy == 0) {
                                continue;
                            }
                            const float n = lines[dy + kReach][x + dx];
                            // The comparison is strict, so at level 0 no neighbour counts: the
                            // average is the pixel itself and every pixel is marked as an edge.
                            // With level 0.1 and a centre of 0.5, a neighbour of 0.52 joins the
                            // average while one of 0.9 stays out and sets the mark.
                            const bool close = std::abs(n - centre[x]) < level;
                            sum += close ? n : 0.0f;
                            count += close ? 1.0f : 0.0f;
                            differs = close ? differs : 1.0f;
                        }
                    }
                    // The centre is always counted, so the divisor is at least 1.
                    avg[x] = sum / count;
                    e[x] = differs;
                }
            }
        },
        stripesFor(luma.rows));

    PooledMat softBuffer(luma.size(), CV_32F);
    cv::Mat& soft = *softBuffer;
    // Has to wait for the complete averaged plane, because the 7 x 7 kernel reads rows written by
    // other stripes.
    gaussianBlurParallel(averaged, soft, 1.0);
    delta.create(luma.size(), CV_32F);
    cv::parallel_for_(
        cv::Range(0, luma.rows),
        [&](const cv::Range& r) {
            for (int row = r.start; row < r.end; ++row) {
                const float* y = luma.ptr<float>(row);
                const float* avg = averaged.ptr<float>(row);
                const float* s = soft.ptr<float>(row);
                const float* e = edge.ptr<float>(row);
                float* out = delta.ptr<float>(row);
                for (int x = 0; x < w; ++x) {
                    // Away from edges e is 0 and the plain average stands. At an edge with average
                    // 0.52, blur 0.5 and sharpness 2 the result is 0.56.
                    const float yOut = avg[x] + sharpness * e[x] * (avg[x] - s[x]);
                    out[x] = yOut - y[x];
                }
            }
        },
        stripesFor(luma.rows));
}

} // namespace lumivo
