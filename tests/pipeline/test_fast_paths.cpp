// The vectorised row passes against straightforward per-pixel versions of the same
// arithmetic: the results must be the same floats, bit for bit, in every position of a row
// (vector body and scalar tail) and for values off the tables.
#include "pipeline/PixelOps.h"
#include "pipeline/SrgbCurves.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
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

} // namespace
} // namespace lumivo
