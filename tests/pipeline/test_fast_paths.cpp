// The vectorised row passes against straightforward per-pixel versions of the same
// arithmetic: the results must be the same floats, bit for bit, in every position of a row
// (vector body and scalar tail) and for values off the tables.
#include "pipeline/FilterGraph.h"
#include "pipeline/PixelOps.h"
#include "pipeline/SpatialFilters.h"
#include "pipeline/SrgbCurves.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <utility>
#include <vector>

namespace lumivo {
namespace {

// Bitwise equality, so that a NaN equals the same NaN and -0 differs from 0.
bool sameFloat(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) {
        return true;
    }
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Rows of every length from 1 to 13 pixels, filled from a list of channel values that
// covers the tables' range, its ends, values beyond and a NaN; alpha is left as 0.5.
std::vector<std::vector<float>> rows() {
    const float values[] = {
        0.0f,   1e-7f, 0.003f, 0.0031308f, 0.04045f, 0.2f,
        0.5f,   0.73f, 1.0f,   1.3f,       1.99999f, 2.0f,
        2.001f, 3.5f,  -0.02f, -1.0f,      1e-30f,   std::numeric_limits<float>::quiet_NaN()};
    const int n = static_cast<int>(sizeof values / sizeof values[0]);
    std::vector<std::vector<float>> out;
    int k = 0;
    for (int len = 1; len <= 13; ++len) {
        for (int variant = 0; variant < 4; ++variant) {
            std::vector<float> row(static_cast<std::size_t>(len) * 4);
            for (int x = 0; x < len; ++x) {
                for (int c = 0; c < 3; ++c) {
                    // Mostly in-range rows, so that whole vectors take the table path too.
                    const int pick = variant == 0 ? (k * 7 + c) % n : (k * 5 + c * 3) % 11;
                    row[4 * x + c] = values[pick];
                    ++k;
                }
                row[4 * x + 3] = 0.5f;
            }
            out.push_back(std::move(row));
        }
    }
    return out;
}

void expectSameRow(const std::vector<float>& got, const std::vector<float>& want,
                   const char* what) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_TRUE(sameFloat(got[i], want[i]))
            << what << " at " << i << " of " << got.size() << ": " << got[i] << " vs " << want[i];
    }
}

TEST(FastPaths, SrgbRowConversionsEqualTheOneValueCurves) {
    for (const std::vector<float>& row : rows()) {
        const int count = static_cast<int>(row.size() / 4);
        std::vector<float> decoded = row, encoded = row, wantDecoded = row, wantEncoded = row;
        srgbDecodeRow(decoded.data(), count);
        srgbEncodeRow(encoded.data(), count);
        for (int x = 0; x < count; ++x) {
            for (int c = 0; c < 3; ++c) {
                wantDecoded[4 * x + c] = srgbDecode(row[4 * x + c]);
                wantEncoded[4 * x + c] = srgbEncode(row[4 * x + c]);
            }
        }
        expectSameRow(decoded, wantDecoded, "decode");
        expectSameRow(encoded, wantEncoded, "encode");
    }
}

TEST(FastPaths, ColourControlsAndMatrixEqualThePerPixelFormulas) {
    const float b = 0.025f, k = 1.3f, s = 0.6f;
    const cv::Matx33f m(1.1f, -0.05f, 0.02f, 0.03f, 0.9f, 0.07f, -0.01f, 0.12f, 1.2f);
    const PixelOp controls = colorControlsOp(b, k, s);
    const PixelOp matrix = colourMatrixOp(m);
    for (const std::vector<float>& row : rows()) {
        const int count = static_cast<int>(row.size() / 4);
        std::vector<float> gotControls = row, gotMatrix = row, wantControls = row, wantMatrix = row;
        controls.apply(gotControls.data(), count, 0);
        matrix.apply(gotMatrix.data(), count, 0);
        for (int x = 0; x < count; ++x) {
            const float* px = &row[4 * x];
            const float g = 0.2126f * px[0] + 0.7152f * px[1] + 0.0722f * px[2];
            for (int c = 0; c < 3; ++c) {
                const float c1 = g + s * (px[c] - g);
                wantControls[4 * x + c] = (c1 - 0.5f) * k + 0.5f + b;
                wantMatrix[4 * x + c] = m(c, 0) * px[0] + m(c, 1) * px[1] + m(c, 2) * px[2];
            }
        }
        expectSameRow(gotControls, wantControls, "colour controls");
        expectSameRow(gotMatrix, wantMatrix, "colour matrix");
    }
}

// Noise reduction written out pixel by pixel: the 5 x 5 conditional mean with the edge
// neighbour repeated, the edge flag, the Gaussian of sigma 1 (one library call), the change.
cv::Mat plainNoiseReductionDelta(const cv::Mat& y, float level, float sharpness) {
    cv::Mat averaged(y.size(), CV_32F), edge(y.size(), CV_32F);
    for (int row = 0; row < y.rows; ++row) {
        for (int col = 0; col < y.cols; ++col) {
            const float c = y.at<float>(row, col);
            float sum = c, count = 1.0f, differs = 0.0f;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    if (dx == 0 && dy == 0) {
                        continue;
                    }
                    const float n = y.at<float>(std::clamp(row + dy, 0, y.rows - 1),
                                                std::clamp(col + dx, 0, y.cols - 1));
                    if (std::abs(n - c) < level) {
                        sum += n;
                        count += 1.0f;
                    } else {
                        differs = 1.0f;
                    }
                }
            }
            averaged.at<float>(row, col) = sum / count;
            edge.at<float>(row, col) = differs;
        }
    }
    cv::Mat soft;
    cv::GaussianBlur(averaged, soft, cv::Size(7, 7), 1.0, 1.0, cv::BORDER_REPLICATE);
    cv::Mat delta(y.size(), CV_32F);
    for (int row = 0; row < y.rows; ++row) {
        for (int col = 0; col < y.cols; ++col) {
            const float a = averaged.at<float>(row, col);
            const float out =
                a + sharpness * edge.at<float>(row, col) * (a - soft.at<float>(row, col));
            delta.at<float>(row, col) = out - y.at<float>(row, col);
        }
    }
    return delta;
}

TEST(FastPaths, NoiseReductionEqualsThePlainConditionalMean) {
    // Widths that leave every remainder after whole vectors; flat areas, fine noise, a hard
    // edge, values past 1 and differences exactly at the level.
    for (const cv::Size size :
         {cv::Size(1, 1), cv::Size(3, 2), cv::Size(9, 7), cv::Size(30, 21), cv::Size(67, 40)}) {
        cv::Mat y(size, CV_32F);
        cv::RNG rng(static_cast<std::uint64_t>(size.area()));
        for (int row = 0; row < y.rows; ++row) {
            for (int col = 0; col < y.cols; ++col) {
                const float base = col < size.width / 2 ? 0.25f : 1.1f;
                const float noise = (row + col) % 5 == 0 ? 0.0625f : rng.uniform(-0.03f, 0.03f);
                y.at<float>(row, col) = base + noise;
            }
        }
        for (const float level : {0.0625f, 0.02f, 0.5f}) {
            cv::Mat got;
            noiseReductionDelta(y, level, 0.4f, got);
            const cv::Mat want = plainNoiseReductionDelta(y, level, 0.4f);
            ASSERT_EQ(got.size(), want.size());
            for (int row = 0; row < y.rows; ++row) {
                for (int col = 0; col < y.cols; ++col) {
                    ASSERT_TRUE(sameFloat(got.at<float>(row, col), want.at<float>(row, col)))
                        << size << " level " << level << " at " << col << "," << row << ": "
                        << got.at<float>(row, col) << " vs " << want.at<float>(row, col);
                }
            }
        }
    }
}

TEST(FastPaths, EveryPixelOfARowComesOutAsIfWorkedOnAlone) {
    // A pixel alone takes the one-pixel path; in a row most take the four-pixel one. Rows
    // mix ordinary colours with zeros, negatives, tiny, huge and infinite values and lumas
    // beyond the tables, both in the first groups and after them.
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::vector<float>> palettes = {
        {0.8f, 0.5f, 0.3f, 0.2f, 0.3f, 0.9f, 0.6f, 0.6f, 0.6f, 0.05f, 0.7f, 0.4f},
        {0.8f, 0.5f, 0.3f, 0.0f, 0.3f, -0.2f, 1e-31f, 0.5f, 0.1f, 1.5f, 1.9f, 1.7f},
        {2.5f, 2.2f, 3.0f, -0.5f, -0.1f, -0.3f, inf, 0.2f, 0.1f, 0.4f, 0.9f, 0.01f}};
    const std::pair<const char*, PixelOp> ops[] = {
        {"highlight/shadow", highlightShadowOp(0.8f, 0.3f)},
        {"highlight/shadow negative shadow", highlightShadowOp(1.4f, -0.6f)},
        {"gamma", gammaOp(1.2f)},
        {"gamma below 1", gammaOp(0.6f)},
        {"vibrance", vibranceOp(0.3f)},
        {"colour controls", colorControlsOp(0.02f, 1.025f, 1.2f)},
        {"exposure", exposureOp(0.2f)}};
    for (const auto& [name, op] : ops) {
        for (std::size_t p = 0; p < palettes.size(); ++p) {
            for (int start = 0; start < 4; ++start) {
                // 13 pixels: three groups of four and a tail, colours rotating from `start`.
                const int count = 13;
                const std::size_t colours = palettes[p].size() / 3;
                std::vector<float> row;
                for (int x = 0; x < count; ++x) {
                    const std::size_t k = (static_cast<std::size_t>(x + start) * 5) % colours;
                    row.insert(row.end(), palettes[p].begin() + 3 * k,
                               palettes[p].begin() + 3 * k + 3);
                    row.push_back(x % 2 ? 1.0f : 0.75f);
                }
                std::vector<float> together = row;
                op.apply(together.data(), count, 0);
                for (int x = 0; x < count; ++x) {
                    std::vector<float> alone(row.begin() + 4 * x, row.begin() + 4 * x + 4);
                    op.apply(alone.data(), 1, 0);
                    for (int c = 0; c < 4; ++c) {
                        EXPECT_TRUE(sameFloat(together[4 * x + c], alone[c]))
                            << name << " palette " << p << " pixel " << x << " channel " << c
                            << ": " << together[4 * x + c] << " vs " << alone[c];
                    }
                }
            }
        }
    }
}

TEST(FastPaths, ByteRowsLoadAndStoreAsThePlainPerPixelRule) {
    // Bytes to straight encoded colour (divided by alpha, or by 255 when opaque), a colour
    // step that pushes values past both ends, then clamped, premultiplied, rounded bytes.
    const float b = 0.1f, k = 1.8f, s = 1.5f;
    const std::vector<PixelOp> ops = {colorControlsOp(b, k, s)};
    auto unit = [](float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; };
    for (int count : {1, 4, 7, 16, 23}) {
        std::vector<std::uint8_t> src(static_cast<std::size_t>(count) * 4);
        cv::RNG rng(static_cast<std::uint64_t>(count));
        for (int x = 0; x < count; ++x) {
            // Mostly opaque, some transparent and some clear pixels.
            const int a = x % 5 == 3 ? 0 : (x % 3 == 1 ? rng.uniform(1, 255) : 255);
            for (int c = 0; c < 3; ++c) {
                src[4 * x + c] = static_cast<std::uint8_t>(rng.uniform(0, a + 1));
            }
            src[4 * x + 3] = static_cast<std::uint8_t>(a);
        }
        std::vector<std::uint8_t> got(src.size());
        std::vector<float> scratch;
        renderBytesRow(src.data(), got.data(), count, ops, 0, scratch);
        for (int x = 0; x < count; ++x) {
            const std::uint8_t* p = &src[4 * x];
            float e[3];
            for (int c = 0; c < 3; ++c) {
                e[c] = p[3] == 255 ? p[c] / 255.0f
                       : p[3] == 0 ? 0.0f
                                   : static_cast<float>(p[c]) / static_cast<float>(p[3]);
            }
            const float g = 0.2126f * e[0] + 0.7152f * e[1] + 0.0722f * e[2];
            const float scale = unit(p[3] / 255.0f) * 255.0f;
            for (int c = 0; c < 3; ++c) {
                const float out = (g + s * (e[c] - g) - 0.5f) * k + 0.5f + b;
                EXPECT_EQ(got[4 * x + c], static_cast<std::uint8_t>(unit(out) * scale + 0.5f))
                    << "pixel " << x << " of " << count << " channel " << c;
            }
            EXPECT_EQ(got[4 * x + 3], static_cast<std::uint8_t>(scale + 0.5f)) << "pixel " << x;
        }
    }
}

} // namespace
} // namespace lumivo
