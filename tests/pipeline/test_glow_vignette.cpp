/*
 * Checks the picture-level operations: glow, vignette, exposure, blur and blending, each taking a
 * picture and returning a new one of the same size. The glow is tested in its parts first, the
 * layer of boosted light pixels and the blur radius, and then as a whole. Here at() takes x before
 * y and counts y from the top, while vignette centres count y from the bottom.
 */
#include "PipelineTestSupport.h"
#include "pipeline/ColorBands.h"
#include "pipeline/GlowVignette.h"

#include <gtest/gtest.h>

namespace lumivo {
namespace {

using namespace lumivo::testing;

TEST(GlowLayer, BoostsByLightnessThresholds) {
    cv::Mat m(1, 4, CV_8UC4);
    m.at<cv::Vec4b>(0, 0) = {255, 255, 255, 255}; // lightness 1
    m.at<cv::Vec4b>(0, 1) = {255, 178, 178, 255}; // lightness about 0.85
    m.at<cv::Vec4b>(0, 2) = {255, 96, 96, 255};   // lightness about 0.69
    m.at<cv::Vec4b>(0, 3) = {20, 20, 20, 255};
    PictureRef p = makePicture(m, {700.0, 1.0});
    ASSERT_GE(rgbToHsl(255, 178, 178).lightness, 0.8f);
    ASSERT_LT(rgbToHsl(255, 96, 96).lightness, 0.7f);

    bool any = false;
    PictureRef layer = glowLayer(p, 10.0f, &any);
    EXPECT_TRUE(any);
    EXPECT_EQ(layer->size(), p->size());
    EXPECT_EQ(at(layer, 0, 0), cv::Vec4b(255, 255, 255, 255));
    EXPECT_EQ(at(layer, 2, 0), cv::Vec4b(0, 0, 0, 0)) << "below 0.7 stays transparent";
    EXPECT_EQ(at(layer, 3, 0), cv::Vec4b(0, 0, 0, 0));

    // With a small amount nothing saturates: exposure 0.2, boost 2 / 40.
    PictureRef soft = glowLayer(p, 2.0f);
    const double raised = toByte(encode(lin(178) * std::pow(2.0, 0.2)));
    // Worked through: 178 raised by 0.2 stops in linear light encodes to 189, and 189 * 2^0.05 is
    // 195.7, which the cast cuts to 195. The second boost acts on the encoded byte, so the order
    // of the two steps matters.
    const int expected = static_cast<int>(std::min(raised * std::pow(2.0, 2.0 / 40.0), 255.0));
    EXPECT_EQ(at(soft, 1, 0)[1], expected);
    EXPECT_EQ(at(soft, 1, 0)[3], 255);

    // The flag still holds true from the first call, so the call itself has to clear it.
    glowLayer(p, -5.0f, &any);
    EXPECT_FALSE(any) << "a negative amount gives no boost";
}

TEST(Glow, RadiusFollowsWidthAndAmount) {
    // The radius is width / 700 * amount * 0.6: 1 * 10 * 0.6 = 6, then 2 * 5 * 0.6 = 6, then 0.5 *
    // 1 * 0.6 = 0.3.
    EXPECT_FLOAT_EQ(glowBlurRadius(700.0, 10.0f), 6.0f);
    EXPECT_FLOAT_EQ(glowBlurRadius(1400.0, 5.0f), 6.0f);
    EXPECT_FLOAT_EQ(glowBlurRadius(350.0, 1.0f), 0.3f);
}

TEST(Glow, BloomsAroundLightAreasOnly) {
    cv::Mat m(30, 30, CV_8UC4, cv::Scalar(40, 40, 40, 255));
    m(cv::Rect(12, 12, 6, 6)).setTo(cv::Scalar(255, 255, 255, 255));
    PictureRef p = makePicture(m);
    PictureRef out = glowImageWithAmount(p, 50.0f); // radius 30 / 700 * 50 * 0.6, about 1.3
    ASSERT_TRUE(out);
    EXPECT_EQ(out->size(), p->size());
    EXPECT_GT(at(out, 11, 15)[0], 40) << "next to the light square";
    EXPECT_EQ(at(out, 0, 0), cv::Vec4b(40, 40, 40, 255)) << "far away";
    EXPECT_EQ(at(out, 15, 15), cv::Vec4b(255, 255, 255, 255));

    PictureRef dark = pattern(20, 10);
    cv::Mat dim;
    dark->pixels().convertTo(dim, CV_8UC4, 0.5, 0);
    // The scaling above halves alpha too, so it is set back to opaque. The colours end at 128 or
    // less, a lightness of about 0.5.
    dim.forEach<cv::Vec4b>([](cv::Vec4b& px, const int*) { px[3] = 255; });
    PictureRef dimmed = makePicture(dim);
    PictureRef same = glowImageWithAmount(dimmed, 80.0f);
    // Even with nothing to glow the caller gets a new picture, not the argument itself.
    EXPECT_NE(same.get(), dimmed.get());
    EXPECT_TRUE(sameBytes(same->pixels(), dim)) << "nothing lighter than 0.7: content unchanged";
    EXPECT_TRUE(sameBytes(glowImageWithAmount(p, -3.0f)->pixels(), m));
    EXPECT_FALSE(glowImageWithAmount(nullptr, 1.0f));
}

TEST(SingleFilterOperations, RenderAtTheArgumentsSize) {
    PictureRef grey = solid(8, 6, {128, 128, 128, 255});
    PictureRef brighter = adjustExposureOfImage(grey, 1.0f);
    EXPECT_EQ(at(brighter, 3, 3)[0], toByte(encode(2 * lin(128))));
    EXPECT_EQ(brighter->size(), grey->size());

    PictureRef blurred = getGaussianBlurredImage(pattern(16, 9), 4.0f);
    EXPECT_EQ(blurred->pixelWidth(), 16);
    EXPECT_EQ(blurred->pixelHeight(), 9);

    // Any mode string composites source-over.
    PictureRef bg = solid(4, 4, {0, 0, 255, 255});
    PictureRef fg = solid(4, 4, {100, 0, 0, 128});
    // The background comes first and the foreground last; swapping them would hide the red under
    // opaque blue.
    PictureRef a = blendImage(bg, "SourceOverCompositing", fg);
    PictureRef b = blendImage(bg, "MultiplyBlendMode", fg);
    EXPECT_TRUE(sameBytes(a->pixels(), b->pixels()));
    EXPECT_GT(at(a, 0, 0)[0], 0);
    EXPECT_GT(at(a, 0, 0)[2], 0);
}

TEST(Vignette, CentreFromTheBottomLeftDarkensTheRim) {
    PictureRef p = solid(100, 50, {180, 180, 180, 255});
    PictureRef out = vignetteWithCenter(p, {50.0, 25.0}, 25.0f, 0.8f);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->size(), p->size());
    EXPECT_EQ(at(out, 50, 25), at(p, 50, 25));
    EXPECT_LT(at(out, 0, 0)[0], 120);
    EXPECT_EQ(at(out, 0, 0)[3], 255);
    // An off-centre centre near the bottom: the bottom row is lighter than the top row.
    PictureRef low = vignetteWithCenter(p, {50.0, 0.0}, 20.0f, 1.0f);
    // Row 49 lies at the centre's height, while row 0 is about 50 above it, far beyond the radius
    // of 20.
    EXPECT_GT(at(low, 50, 49)[0], at(low, 50, 0)[0]);
    EXPECT_FALSE(vignetteWithCenter(nullptr, {0, 0}, 1.0f, 1.0f));
}

} // namespace
} // namespace lumivo
