/*
 * Checks the filters and the code under them: colour curves, pixel operations, blurs and the graph
 * that renders a chain. A filter is made by name, given a picture and inputs under string keys,
 * and asked for an output, which does its pixel work when it is rendered. filtered() runs that
 * path in one call, and an input it is not given stays at its default. Some expected bytes are
 * computed beside the check from the curve formulas; other checks state just a direction, such as
 * brighter or bluer. Pixels are RGBA with premultiplied alpha, read from a Mat by row, then
 * column.
 */
#include "PipelineTestSupport.h"
#include "pipeline/Filter.h"
#include "pipeline/PixelOps.h"
#include "pipeline/SpatialFilters.h"
#include "pipeline/SrgbCurves.h"
#include "pipeline/TemperatureTint.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <string>
#include <utility>
#include <vector>

namespace lumivo {
namespace {

using namespace lumivo::testing;
using Inputs = std::vector<std::pair<std::string, FilterValue>>;

// The last entry needs a background as well as an image, so a loop that sets one image must leave
// it out.
const char* const kAllFilters[] = {
    "ColorControls", "HighlightShadowAdjust", "ExposureAdjust", "SharpenLuminance",
    "GaussianBlur",  "TemperatureAndTint",    "Vibrance",       "GammaAdjust",
    "HueAdjust",     "NoiseReduction",        "VignetteEffect", "SourceOverCompositing"};

// Renders one filter over a picture's grid.
cv::Mat filtered(const PictureRef& p, const char* name, const Inputs& inputs) {
    // The image goes in first and the listed inputs after it. A refused key is reported with the
    // filter's name, and a filter without output gives the caller an empty Mat.
    auto f = Filter::filterWithName(name);
    EXPECT_TRUE(f) << name;
    f->setValue(kInputImageKey, pictureToGraphImage(p));
    for (const auto& [key, value] : inputs) {
        EXPECT_TRUE(f->setValue(key, value)) << name << " " << key;
    }
    GraphImageRef out = f->outputImage();
    EXPECT_TRUE(out) << name;
    return out ? out->renderGrid() : cv::Mat();
}

TEST(SrgbCurves, TablesFollowTheExactCurvesAndBytesRoundTrip) {
    // Steps of 0.001 from 0 to 2 cover the range up to 1 and the part above it. The encode
    // tolerance is the wider one, yet 2.5e-5 is still far below one byte step, 1/255 or about
    // 0.004.
    for (int i = 0; i <= 2000; ++i) {
        const double v = i / 1000.0;
        EXPECT_NEAR(srgbDecode(float(v)), decode(v), 2e-6) << v;
        EXPECT_NEAR(srgbEncode(float(v)), encode(v), 2.5e-5) << v;
    }
    // Outside [0, 1] the curves continue.
    EXPECT_NEAR(srgbDecode(-0.5f), -0.5 / 12.92, 1e-7);
    EXPECT_NEAR(srgbEncode(3.0f), encode(3.0), 1e-6);
    EXPECT_NEAR(srgbDecode(3.0f), decode(3.0), 1e-6);
    for (int b = 0; b < 256; ++b) {
        // Each byte must survive decoding and encoding exactly, or a trip through linear light
        // would alter pixels that no filter touched.
        EXPECT_EQ(toByte(srgbEncode(srgbDecodeByteTable()[b])), b);
    }
}

TEST(Filters, AreCreatedByNameWithTheirIdentityInputs) {
    EXPECT_FALSE(Filter::filterWithName("UnknownFilter"));
    const std::pair<const char*, Inputs> identities[] = {
        {"ColorControls",
         {{"inputBrightness", 0.0}, {"inputContrast", 1.0}, {"inputSaturation", 1.0}}},
        {"HighlightShadowAdjust", {{"inputHighlightAmount", 1.0}, {"inputShadowAmount", 0.0}}},
        {"ExposureAdjust", {{"inputEV", 0.0}}},
        {"SharpenLuminance", {{"inputSharpness", 0.0}, {"inputRadius", 1.69}}},
        {"GaussianBlur", {{"inputRadius", 0.0}}},
        {"TemperatureAndTint",
         {{"inputNeutral", FilterVector{6500, 0}}, {"inputTargetNeutral", FilterVector{6500, 0}}}},
        {"Vibrance", {{"inputAmount", 0.0}}},
        {"GammaAdjust", {{"inputPower", 1.0}}},
        {"HueAdjust", {{"inputAngle", 0.0}}},
        {"NoiseReduction", {{"inputNoiseLevel", 0.0}, {"inputSharpness", 0.4}}},
        {"VignetteEffect", {{"inputIntensity", 0.0}, {"inputFalloff", 0.5}}},
    };
    for (const auto& [name, inputs] : identities) {
        auto f = Filter::filterWithName(name);
        ASSERT_TRUE(f) << name;
        EXPECT_EQ(f->name(), name);
        for (const auto& [key, value] : inputs) {
            EXPECT_EQ(f->valueForKey(key), value) << name << " " << key;
        }
    }
}

TEST(Filters, AtTheirIdentityValuesLeaveThePictureUnchanged) {
    // Opaque pattern plus a semi-transparent corner.
    PictureRef p = pattern(23, 17);
    // The clone keeps the write below out of the first picture, since copying a cv::Mat shares its
    // pixels.
    cv::Mat px = p->pixels().clone();
    // Premultiplied colour may not exceed alpha: 60, 30 and 10 stay below 128, so this is a valid
    // half-transparent colour.
    px(cv::Rect(0, 0, 4, 4)).setTo(cv::Scalar(60, 30, 10, 128));
    p = makePicture(px);
    for (const char* name : kAllFilters) {
        if (std::string(name) == "SourceOverCompositing") {
            continue;
        }
        // No inputs are passed, so this relies on the defaults being the identity values listed in
        // the test above. The comparison is by bytes, so a rounding difference of one fails.
        EXPECT_TRUE(sameBytes(filtered(p, name, {}), px)) << name;
    }
}

TEST(Filters, MissingImageOrNonFiniteInputYieldsNoOutput) {
    for (const char* name : kAllFilters) {
        auto f = Filter::filterWithName(name);
        ASSERT_TRUE(f) << name;
        EXPECT_FALSE(f->outputImage()) << name;
    }
    auto f = Filter::filterWithName("ExposureAdjust");
    f->setValue(kInputImageKey, pictureToGraphImage(pattern(3, 3)));
    // Shows that the image alone is enough, so the empty result further down comes from the NaN.
    EXPECT_TRUE(f->outputImage());
    f->setValue(kInputEVKey, std::nan(""));
    EXPECT_FALSE(f->outputImage());
    // Wrong kinds and unknown keys are refused and change nothing.
    EXPECT_FALSE(f->setValue(kInputEVKey, FilterVector{1, 2}));
    EXPECT_FALSE(f->setValue("inputNothing", 1.0));
    auto over = Filter::filterWithName("SourceOverCompositing");
    over->setValue(kInputImageKey, pictureToGraphImage(pattern(3, 3)));
    EXPECT_FALSE(over->outputImage()) << "no background";
}

TEST(Filters, SetDefaultsRestoresNumbersButKeepsTheImage) {
    auto f = Filter::filterWithName("GaussianBlur");
    f->setValue(kInputImageKey, pictureToGraphImage(pattern(3, 3)));
    f->setValue(kInputRadiusKey, 5.0);
    f->setDefaults();
    EXPECT_EQ(f->valueForKey(kInputRadiusKey), FilterValue{0.0});
    // An output needs an image, so this shows that the reset left it in place.
    EXPECT_TRUE(f->outputImage());
}

TEST(Filters, PointwiseResultsMatchTheirDefinitions) {
    // Byte 128 is about 0.216 in linear light. Exposure +1 makes it 0.432, which encodes to about
    // byte 176; gamma 2 makes it 0.0466, which encodes to about 61.
    PictureRef grey = solid(3, 2, {128, 128, 128, 255});
    PictureRef colour = solid(3, 2, {200, 100, 50, 255});
    // Reads row 1, column 2, the last pixel of a 3 by 2 picture, so an operation that stops early
    // shows up.
    auto byteOf = [](const cv::Mat& m, int c) { return int(m.at<cv::Vec4b>(1, 2)[c]); };

    // Exposure +1 doubles the linear light.
    EXPECT_EQ(byteOf(filtered(grey, "ExposureAdjust", {{"inputEV", 1.0}}), 0),
              toByte(encode(2 * lin(128))));
    // Gamma 2 squares it.
    EXPECT_EQ(byteOf(filtered(grey, "GammaAdjust", {{"inputPower", 2.0}}), 1),
              toByte(encode(lin(128) * lin(128))));
    // Saturation 0 makes the encoded luma grey.
    const double g = 0.2126 * 200 / 255 + 0.7152 * 100 / 255 + 0.0722 * 50 / 255;
    // The luma weights act on encoded values here, not on linear light: 200, 100, 50 gives g of
    // about 0.461, or about byte 118, for all three channels.
    cv::Mat greyed = filtered(colour, "ColorControls", {{"inputSaturation", 0.0}});
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(byteOf(greyed, c), toByte(g)) << c;
    }
    // Contrast 2 doubles the distance from 0.5, brightness adds after.
    cv::Mat contrasted =
        filtered(colour, "ColorControls", {{"inputContrast", 2.0}, {"inputBrightness", 0.1}});
    // Green 100 is 0.392; less 0.5 it is -0.108, doubled -0.216, and plus 0.5 and 0.1 it is 0.384,
    // or byte 98. Adding brightness before contrast would double the 0.1 too.
    EXPECT_EQ(byteOf(contrasted, 1), toByte((100 / 255.0 - 0.5) * 2 + 0.5 + 0.1));
    EXPECT_EQ(byteOf(contrasted, 0), 255) << "clamped once, at the end";
    // A third of a turn takes red to green.
    cv::Mat turned =
        filtered(solid(2, 2, {255, 0, 0, 255}), "HueAdjust", {{"inputAngle", 2.0 * CV_PI / 3.0}});
    EXPECT_EQ(turned.at<cv::Vec4b>(0, 0), cv::Vec4b(0, 255, 0, 255));
    // Negative vibrance of -1 is grey; positive vibrance moves a muted colour more than a
    // vivid one.
    cv::Mat flat = filtered(colour, "Vibrance", {{"inputAmount", -1.0}});
    EXPECT_EQ(byteOf(flat, 0), byteOf(flat, 2));
    PictureRef muted = solid(2, 2, {110, 120, 150, 255});
    PictureRef vivid = solid(2, 2, {20, 40, 250, 255});
    // Blue minus red measures colourfulness for both samples, since blue is their largest channel
    // and red their smallest: 40 for the muted one, 230 for the vivid one.
    auto spread = [](const cv::Vec4b& v) { return int(v[2]) - int(v[0]); };
    const int mutedGain =
        spread(filtered(muted, "Vibrance", {{"inputAmount", 1.0}}).at<cv::Vec4b>(0, 0)) -
        spread(at(muted, 0, 0));
    const int vividGain =
        spread(filtered(vivid, "Vibrance", {{"inputAmount", 1.0}}).at<cv::Vec4b>(0, 0)) -
        spread(at(vivid, 0, 0));
    EXPECT_GT(mutedGain, 5);
    EXPECT_LT(vividGain, mutedGain);
}

TEST(PixelOps, VibranceGivesTheSameResultInEveryPositionOfARow) {
    // Rows are worked on four pixels at a time with a scalar tail: both must agree.
    const float colours[3][4] = {
        {0.8f, 0.5f, 0.3f, 1.0f}, {0.2f, 0.3f, 0.9f, 0.5f}, {1.2f, -0.1f, 0.4f, 1.0f}};
    for (float amount : {0.4f, 1.0f}) {
        std::vector<float> row;
        // Seven pixels make one group of four and a tail of three. The colours repeat every three
        // pixels, so pixels 4 to 6 in the tail start with the same values as 1 to 3 in the group.
        for (int i = 0; i < 7; ++i) {
            row.insert(row.end(), colours[i % 3], colours[i % 3] + 4);
        }
        vibranceOp(amount).apply(row.data(), 7, 0);
        for (int i = 3; i < 7; ++i) {
            for (int c = 0; c < 4; ++c) {
                // There is no tolerance: even a last-bit difference would make the result depend
                // on a pixel's place in its row.
                EXPECT_EQ(row[4 * i + c], row[4 * (i - 3) + c]) << amount << " pixel " << i;
            }
        }
        EXPECT_EQ(row[3], 1.0f) << "alpha untouched";
        EXPECT_EQ(row[7], 0.5f);
    }
}

TEST(Filters, HighlightShadowLiftsShadowsAndPullsHighlights) {
    cv::Mat m(1, 3, CV_8UC4);
    m.at<cv::Vec4b>(0, 0) = {30, 30, 30, 255};
    m.at<cv::Vec4b>(0, 1) = {230, 230, 230, 255};
    m.at<cv::Vec4b>(0, 2) = {0, 0, 0, 255};
    PictureRef p = makePicture(m);
    cv::Mat lifted = filtered(p, "HighlightShadowAdjust", {{"inputShadowAmount", 1.0}});
    EXPECT_GT(lifted.at<cv::Vec4b>(0, 0)[0], 40);
    EXPECT_NEAR(lifted.at<cv::Vec4b>(0, 1)[0], 230, 1);
    cv::Mat darkened = filtered(p, "HighlightShadowAdjust", {{"inputShadowAmount", -1.0}});
    EXPECT_LT(darkened.at<cv::Vec4b>(0, 0)[0], 30);
    cv::Mat pulled = filtered(p, "HighlightShadowAdjust", {{"inputHighlightAmount", 0.0}});
    // The neutral highlight amount is 1.0, so 0.0 asks for a pull, not for no change.
    EXPECT_LT(pulled.at<cv::Vec4b>(0, 1)[0], 220);
    EXPECT_EQ(pulled.at<cv::Vec4b>(0, 2)[0], 0);
}

TEST(TemperatureAndTint, WhitePointsAndDirections) {
    const Chromaticity w = whitePointForTemperature(6500, 0);
    EXPECT_NEAR(w.x, 0.3135, 0.001); // on the Planckian locus
    // Daylight of the same temperature has y of about 0.329, so this tolerance tells the Planckian
    // locus from the daylight one.
    EXPECT_NEAR(w.y, 0.3236, 0.001);
    const Chromaticity a = whitePointForTemperature(2856, 0);
    EXPECT_NEAR(a.x, 0.4476, 0.002); // illuminant A
    EXPECT_NEAR(a.y, 0.4074, 0.002);
    // With equal source and target the matrix must be exactly the identity, so that the filter can
    // leave bytes unchanged.
    EXPECT_EQ(temperatureAndTintMatrix(5000, 10, 5000, 10), cv::Matx33f::eye());

    PictureRef grey = solid(2, 2, {128, 128, 128, 255});
    // Sets the target only. The source neutral stays at its default of 6500, 0, so temperatures
    // above and below 6500 shift the grey in opposite directions, and 6500, 0 itself changes
    // nothing.
    auto target = [&](double t, double tint) {
        return filtered(grey, "TemperatureAndTint", {{"inputTargetNeutral", FilterVector{t, tint}}})
            .at<cv::Vec4b>(0, 0);
    };
    const cv::Vec4b bluer = target(9000, 0);
    EXPECT_GT(bluer[2], bluer[0]);
    const cv::Vec4b warmer = target(4000, 0);
    EXPECT_GT(warmer[0], warmer[2]);
    const cv::Vec4b greener = target(6500, 50);
    EXPECT_GT(greener[1], greener[0]);
    EXPECT_GT(greener[1], greener[2]);
    // White stays neutral-ish in luminance: no channel runs away.
    EXPECT_EQ(target(6500, 0), cv::Vec4b(128, 128, 128, 255));
}

TEST(SpatialFilters, ParallelGaussianMatchesOneCall) {
    cv::Mat src(97, 61, CV_32FC4);
    cv::randu(src, cv::Scalar::all(0), cv::Scalar::all(1));
    for (double sigma : {0.6, 2.0, 7.5}) {
        cv::Mat mine, reference;
        gaussianBlurParallel(src, mine, sigma);
        // The reference needs the same kernel size and border mode, or cut-off tails and edge
        // pixels would differ by more than the tolerance.
        const int k = gaussianKernelSize(sigma);
        cv::GaussianBlur(src, reference, cv::Size(k, k), sigma, sigma, cv::BORDER_REPLICATE);
        EXPECT_LT(maxDifference(mine, reference), 1e-5) << sigma;
    }
    // Sigma 2.0 here and 1.69 at the end both give 13, which fits a half width of three sigma
    // rounded up: 6, and 5.07 up to 6.
    EXPECT_EQ(gaussianKernelSize(2.0), 13);

    // Wide blurs run on a reduced copy; they stay close to the full kernel.
    // A step edge and a bright bar: the blurred profiles show any error in the width.
    cv::Mat smooth(300, 260, CV_32FC4, cv::Scalar::all(0));
    // The step starts at column 130 and the bar covers rows 140 to 147, so a wrong width shows
    // along both axes.
    smooth(cv::Rect(130, 0, 130, 300)).setTo(cv::Scalar::all(1));
    smooth(cv::Rect(0, 140, 260, 8)).setTo(cv::Scalar(1, 0.5, 0.25, 1));
    const double wide = kExactBlurSigma * 1.7;
    cv::Mat fast, exact;
    gaussianBlurParallel(smooth, fast, wide);
    const int k = gaussianKernelSize(wide);
    cv::GaussianBlur(smooth, exact, cv::Size(k, k), wide, wide, cv::BORDER_REPLICATE);
    EXPECT_EQ(fast.size(), smooth.size());
    EXPECT_LT(maxDifference(fast, exact), 0.005) << "a sigma 10% off differs by about 0.024";
    EXPECT_EQ(gaussianKernelSize(1.69), 13);
}

TEST(Filters, BlurKeepsBordersAndSizeAndSpreadsSymmetrically) {
    PictureRef flat = solid(20, 12, {90, 160, 30, 255});
    EXPECT_TRUE(sameBytes(filtered(flat, "GaussianBlur", {{"inputRadius", 6.0}}), flat->pixels()))
        << "clamped edges: a flat picture stays flat, borders included";

    cv::Mat m(9, 9, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    m.at<cv::Vec4b>(4, 4) = {255, 255, 255, 255};
    cv::Mat out = filtered(makePicture(m), "GaussianBlur", {{"inputRadius", 1.0}});
    ASSERT_EQ(out.size(), m.size());
    EXPECT_LT(out.at<cv::Vec4b>(4, 4)[0], 255);
    EXPECT_EQ(out.at<cv::Vec4b>(4, 3), out.at<cv::Vec4b>(4, 5));
    EXPECT_EQ(out.at<cv::Vec4b>(3, 4), out.at<cv::Vec4b>(5, 4));
    EXPECT_GT(out.at<cv::Vec4b>(4, 3)[0], 0);

    // Premultiplied: a transparent neighbour does not darken an opaque colour.
    cv::Mat half(1, 8, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    half(cv::Rect(0, 0, 4, 1)).setTo(cv::Scalar(200, 200, 200, 255));
    cv::Mat soft = filtered(makePicture(half), "GaussianBlur", {{"inputRadius", 1.0}});
    const cv::Vec4b edge = soft.at<cv::Vec4b>(0, 4);
    ASSERT_GT(edge[3], 0);
    // Dividing by alpha gives the straight colour: a premultiplied 80 at alpha 102 would be 80 *
    // 255 / 102 = 200. The tolerance of 2 leaves room for rounding in both bytes.
    EXPECT_NEAR(edge[0] * 255.0 / edge[3], 200, 2) << "straight colour keeps its value";
}

TEST(Filters, SharpenRaisesEdgeContrastOnly) {
    PictureRef flat = solid(10, 10, {100, 100, 100, 255});
    EXPECT_TRUE(
        sameBytes(filtered(flat, "SharpenLuminance", {{"inputSharpness", 2.0}}), flat->pixels()));
    cv::Mat m(6, 12, CV_8UC4, cv::Scalar(80, 80, 80, 255));
    m(cv::Rect(6, 0, 6, 6)).setTo(cv::Scalar(160, 160, 160, 255));
    cv::Mat out = filtered(makePicture(m), "SharpenLuminance", {{"inputSharpness", 1.0}});
    // The edge lies between columns 5 and 6. Sharpening overshoots on both sides of it, below 80
    // and above 160, while column 0 is too far away to change.
    EXPECT_LT(out.at<cv::Vec4b>(3, 5)[0], 80);
    EXPECT_GT(out.at<cv::Vec4b>(3, 6)[0], 160);
    EXPECT_EQ(out.at<cv::Vec4b>(3, 0)[0], 80);
}

TEST(Filters, NoiseReductionSmoothsSmallDifferencesAndKeepsEdges) {
    cv::Mat m(12, 12, CV_8UC4, cv::Scalar(100, 100, 100, 255));
    m.at<cv::Vec4b>(3, 3) = {106, 106, 106, 255};                   // small noise
    m(cv::Rect(8, 0, 4, 12)).setTo(cv::Scalar(220, 220, 220, 255)); // a strong edge
    // The noise differs from its surroundings by 6/255, about 0.024, under the level of 0.05. The
    // edge differs by 120/255, about 0.47, and must stay.
    cv::Mat out = filtered(makePicture(m), "NoiseReduction", {{"inputNoiseLevel", 0.05}});
    EXPECT_LE(out.at<cv::Vec4b>(3, 3)[0], 101);
    EXPECT_EQ(out.at<cv::Vec4b>(6, 0)[0], 100) << "far from the edge and the noise";
    // The limits at the edge are one-sided: its two sides may move further apart, but not towards
    // each other.
    EXPECT_GE(out.at<cv::Vec4b>(6, 8)[0], 220) << "edge not blurred";
    EXPECT_LE(out.at<cv::Vec4b>(6, 7)[0], 100);
}

TEST(Filters, VignetteDarkensTheRimAroundACentreFromTheBottomLeft) {
    PictureRef p = solid(40, 20, {200, 200, 200, 255});
    // Mat rows count from the top but the centre counts from the bottom, so y = 0 in a picture 20
    // high is at row 19.
    cv::Mat out = filtered(
        p, "VignetteEffect",
        {{"inputCenter", FilterVector{0, 0}}, {"inputRadius", 10.0}, {"inputIntensity", 1.0}});
    EXPECT_EQ(out.at<cv::Vec4b>(19, 0)[0], 200) << "bottom-left pixel is at the centre";
    EXPECT_EQ(out.at<cv::Vec4b>(0, 39)[0], 0) << "far corner fully dark";
    cv::Mat brighter = filtered(
        p, "VignetteEffect",
        {{"inputCenter", FilterVector{20, 10}}, {"inputRadius", 5.0}, {"inputIntensity", -0.5}});
    EXPECT_EQ(brighter.at<cv::Vec4b>(10, 20)[0], 200);
    EXPECT_GT(brighter.at<cv::Vec4b>(0, 0)[0], 200);
    EXPECT_EQ(brighter.at<cv::Vec4b>(0, 0)[3], 255);
}

TEST(Filters, SourceOverCompositesInLinearLight) {
    PictureRef bg = solid(4, 4, {0, 0, 255, 255});
    PictureRef fg = solid(4, 4, {128, 0, 0, 128}); // premultiplied: red at half opacity
    auto f = Filter::filterWithName("SourceOverCompositing");
    f->setValue(kInputImageKey, pictureToGraphImage(fg));
    f->setValue(kInputBackgroundImageKey, pictureToGraphImage(bg));
    const cv::Vec4b px = f->outputImage()->renderGrid().at<cv::Vec4b>(0, 0);
    // a is about 0.502. Mixing in linear light gives a red of encode(0.502), about byte 188, while
    // mixing the encoded bytes would give 128, so the tolerance of 1 separates the two.
    const double a = 128 / 255.0;
    EXPECT_EQ(px[3], 255);
    EXPECT_NEAR(px[0], toByte(encode(1.0 * a)), 1);
    EXPECT_NEAR(px[2], toByte(encode(1.0 * (1 - a))), 1);
}

TEST(Graph, ChainRendersOnceAndWithoutFiltersIsACopy) {
    PictureRef p = pattern(31, 19);
    GraphImageRef base = pictureToGraphImage(p);
    cv::Mat copy = base->renderGrid();
    EXPECT_TRUE(sameBytes(copy, p->pixels()));
    // Separate storage lets a caller write to the rendered Mat without changing the picture behind
    // the graph.
    EXPECT_NE(copy.data, p->pixels().data) << "a copy, not the source's own pixels";

    // Building a chain does no pixel work; the blur's extent reaches beyond the picture but
    // the render covers the picture's rectangle only.
    auto blur = Filter::filterWithName("GaussianBlur");
    blur->setValue(kInputImageKey, base);
    blur->setValue(kInputRadiusKey, 3.0);
    GraphImageRef blurred = blur->outputImage();
    EXPECT_LT(blurred->extent().x, 0.0);
    EXPECT_GT(blurred->extent().width, 31.0);
    EXPECT_EQ(blurred->render(cv::Rect(0, 0, 31, 19)).size(), cv::Size(31, 19));

    // A logical size unlike the pixel size stretches the grid to the logical size.
    PictureRef dense = makePicture(p->pixels(), {62.0, 38.0});
    // 31 by 19 pixels with a logical size of 62 by 38 doubles each axis, in the extent and in the
    // rendered grid.
    GraphImageRef stretched = pictureToGraphImage(dense);
    EXPECT_EQ(stretched->extent(), (RectF{0, 0, 62, 38}));
    EXPECT_EQ(stretched->renderGrid().size(), cv::Size(62, 38));
    // A null picture or a logical width of 0 gives no graph image, so callers must test the
    // reference before using it.
    EXPECT_FALSE(pictureToGraphImage(nullptr));
    EXPECT_FALSE(pictureToGraphImage(makePicture(p->pixels(), {0.0, 10.0})));
}

} // namespace
} // namespace lumivo
