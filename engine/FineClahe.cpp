#include "engine/FineClahe.h"

#include <algorithm>
#include <array>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace lumivo {

namespace {

constexpr int kBins = 256;
// One more knot than bins: the curve's value at bin 255 repeated, so that the
// interpolation never reads past the table.
constexpr int kKnots = kBins + 1;

// The 8-bit bin of every 16-bit level: round(v / 257).
const std::array<std::uint8_t, 65536>& binTable() {
    static const auto table = [] {
        std::array<std::uint8_t, 65536> bins{};
        for (int v = 0; v < 65536; ++v) {
            bins[v] = static_cast<std::uint8_t>((v + 128) / 257);
        }
        return bins;
    }();
    return table;
}

// One tile's curve: its 256-bin histogram clipped and redistributed as
// cv::CLAHE does (the excess spread evenly, the remainder one pixel per bin at
// a fixed stride from bin 0), then summed and scaled to 0..255.
void tileCurve(const cv::Mat& tile, int clipCount, float lutScale, float* curve) {
    const auto& bins = binTable();
    std::array<int, kBins> hist{};
    for (int y = 0; y < tile.rows; ++y) {
        const ushort* row = tile.ptr<ushort>(y);
        for (int x = 0; x < tile.cols; ++x) {
            ++hist[bins[row[x]]];
        }
    }
    if (clipCount > 0) {
        int clipped = 0;
        for (int& count : hist) {
            if (count > clipCount) {
                clipped += count - clipCount;
                count = clipCount;
            }
        }
        const int batch = clipped / kBins;
        int residual = clipped - batch * kBins;
        for (int& count : hist) {
            count += batch;
        }
        if (residual != 0) {
            const int step = std::max(kBins / residual, 1);
            for (int i = 0; i < kBins && residual > 0; i += step, --residual) {
                ++hist[i];
            }
        }
    }
    int sum = 0;
    for (int i = 0; i < kBins; ++i) {
        sum += hist[i];
        curve[i] = static_cast<float>(sum) * lutScale;
    }
    curve[kBins] = curve[kBins - 1];
}

} // namespace

void fineClahe(const cv::Mat& plane, cv::Mat& result, double clipLimit, cv::Size tiles) {
    CV_Assert(plane.type() == CV_16UC1 && tiles.width > 0 && tiles.height > 0);
    if (plane.empty()) {
        result.release();
        return;
    }
    result.create(plane.size(), CV_32FC1);
    const int tilesX = tiles.width, tilesY = tiles.height;
    // cv::CLAHE's tiling: a plane that the grid does not divide is extended
    // by reflection at the right and bottom (by a whole tile count of rows or
    // columns where that side was already divided).
    cv::Mat source = plane;
    if (plane.cols % tilesX != 0 || plane.rows % tilesY != 0) {
        cv::copyMakeBorder(plane, source, 0, tilesY - plane.rows % tilesY, 0,
                           tilesX - plane.cols % tilesX, cv::BORDER_REFLECT_101);
    }
    const cv::Size tileSize(source.cols / tilesX, source.rows / tilesY);
    const int tileArea = tileSize.area();
    const float lutScale = static_cast<float>(kBins - 1) / static_cast<float>(tileArea);
    int clipCount = 0;
    if (clipLimit > 0.0) {
        clipCount = std::max(static_cast<int>(clipLimit * tileArea / kBins), 1);
    }

    std::vector<float> curves(static_cast<size_t>(tilesX) * tilesY * kKnots);
    cv::parallel_for_(cv::Range(0, tilesX * tilesY), [&](const cv::Range& range) {
        for (int t = range.start; t < range.end; ++t) {
            const int tx = t % tilesX, ty = t / tilesX;
            const cv::Rect rect(tx * tileSize.width, ty * tileSize.height, tileSize.width,
                                tileSize.height);
            tileCurve(source(rect), clipCount, lutScale, curves.data() + size_t(t) * kKnots);
        }
    });
    source.release();

    // Blending between the four nearest tiles, with cv::CLAHE's weights.
    const float invWidth = 1.0f / static_cast<float>(tileSize.width);
    const float invHeight = 1.0f / static_cast<float>(tileSize.height);
    const int cols = plane.cols;
    std::vector<int> left(cols), right(cols);
    std::vector<float> rightWeight(cols);
    for (int x = 0; x < cols; ++x) {
        const float txf = static_cast<float>(x) * invWidth - 0.5f;
        const int tx1 = cvFloor(txf);
        rightWeight[x] = txf - static_cast<float>(tx1);
        left[x] = std::max(tx1, 0) * kKnots;
        right[x] = std::min(tx1 + 1, tilesX - 1) * kKnots;
    }
    cv::parallel_for_(cv::Range(0, plane.rows), [&](const cv::Range& range) {
        for (int y = range.start; y < range.end; ++y) {
            const float tyf = static_cast<float>(y) * invHeight - 0.5f;
            const int ty1 = cvFloor(tyf);
            const float ya = tyf - static_cast<float>(ty1), ya1 = 1.0f - ya;
            const float* upper = curves.data() + size_t(std::max(ty1, 0)) * tilesX * kKnots;
            const float* lower =
                curves.data() + size_t(std::min(ty1 + 1, tilesY - 1)) * tilesX * kKnots;
            const ushort* row = plane.ptr<ushort>(y);
            float* out = result.ptr<float>(y);
            for (int x = 0; x < cols; ++x) {
                // Level v lies between knots k and k + 1 of every curve.
                const int v = row[x];
                const int k = v / 257;
                const float f = static_cast<float>(v - 257 * k) * (1.0f / 257.0f);
                const auto at = [k, f](const float* curve) {
                    return curve[k] + f * (curve[k + 1] - curve[k]);
                };
                const float xa = rightWeight[x], xa1 = 1.0f - xa;
                const float res = (at(upper + left[x]) * xa1 + at(upper + right[x]) * xa) * ya1 +
                                  (at(lower + left[x]) * xa1 + at(lower + right[x]) * xa) * ya;
                out[x] = res * 257.0f;
            }
        }
    });
}

} // namespace lumivo
