#include "PipelineTestSupport.h"
#include "pipeline/ColorBands.h"

#include <gtest/gtest.h>
#include <vector>

namespace lumivo {
namespace {

using namespace lumivo::testing;

// One row of the given pixels.
PictureRef row(std::initializer_list<cv::Vec4b> pixels) {
    cv::Mat m(1, static_cast<int>(pixels.size()), CV_8UC4);
    int x = 0;
    for (const cv::Vec4b& p : pixels) {
        m.at<cv::Vec4b>(0, x++) = p;
    }
    return makePicture(m);
}

TEST(Hsl, HuesAndBandsOfTheReferenceColours) {
    struct Case {
        cv::Vec3b rgb;
        float hue;
        ColorBand band;
    };
    const Case cases[] = {
        {{255, 0, 0}, 1.0f, ColorBand::Red},
        {{255, 10, 0}, 1.0f / 153.0f, ColorBand::Red},
        {{255, 0, 64}, 1.0f - 64.0f / 1530.0f, ColorBand::Red},
        {{255, 0, 255}, 5.0f / 6.0f, ColorBand::Violet},
        {{255, 255, 0}, 1.0f / 6.0f, ColorBand::Yellow},
        {{0, 255, 0}, 1.0f / 3.0f, ColorBand::Green},
        {{0, 255, 255}, 0.5f, ColorBand::Cyan},
        {{0, 0, 255}, 2.0f / 3.0f, ColorBand::Blue},
        {{128, 128, 128}, 0.0f, ColorBand::Red},
        {{255, 255, 255}, 0.0f, ColorBand::Red},
        {{0, 0, 0}, 0.0f, ColorBand::Red},
    };
    const ColorBand all[] = {ColorBand::Red,  ColorBand::Yellow, ColorBand::Green,
                             ColorBand::Cyan, ColorBand::Blue,   ColorBand::Violet};
    for (const Case& c : cases) {
        const Hsl hsl = rgbToHsl(c.rgb[0], c.rgb[1], c.rgb[2]);
        EXPECT_NEAR(hsl.hue, c.hue, 1e-6) << c.rgb;
        for (ColorBand band : all) {
            EXPECT_EQ(isHueInBand(hsl.hue, band), band == c.band) << c.rgb << " band " << int(band);
        }
        EXPECT_FALSE(isHueInBand(hsl.hue, ColorBand::NoBand));
    }
    EXPECT_EQ(rgbToHsl(255, 255, 255).lightness, 1.0f);
    EXPECT_EQ(rgbToHsl(0, 0, 0).lightness, 0.0f);
    EXPECT_EQ(rgbToHsl(128, 128, 128).saturation, 0.0);
    // Saturation divides in double: 255,0,0 is fully saturated; a light pink uses 2 - M - m.
    EXPECT_DOUBLE_EQ(rgbToHsl(255, 0, 0).saturation, 1.0);
    const float M = 1.0f, m = 128 / 255.0f;
    EXPECT_DOUBLE_EQ(rgbToHsl(255, 128, 128).saturation,
                     double(M - m) / (2.0 - double(M) - double(m)));
}

TEST(Hsl, RowHueEqualsThePixelConversionBitForBit) {
    std::vector<std::uint8_t> rgba;
    for (int r = 0; r < 256; r += 3) {
        for (int g = 0; g < 256; g += 5) {
            for (int b = 0; b < 256; b += 7) {
                rgba.insert(rgba.end(), {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), 255});
            }
        }
    }
    const int n = static_cast<int>(rgba.size() / 4);
    std::vector<float> hue(n);
    hueRow(rgba.data(), n, hue.data());
    for (int i = 0; i < n; ++i) {
        const std::uint8_t* p = &rgba[4 * i];
        ASSERT_EQ(hue[i], rgbToHsl(p[0], p[1], p[2]).hue)
            << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    }
}

TEST(Hsl, BandLimitsAreHalfOpen) {
    EXPECT_TRUE(isHueInBand(0.0899f, ColorBand::Red));
    EXPECT_TRUE(isHueInBand(0.09f, ColorBand::Yellow));
    EXPECT_FALSE(isHueInBand(0.09f, ColorBand::Red));
    EXPECT_TRUE(isHueInBand(0.2f, ColorBand::Green));
    EXPECT_TRUE(isHueInBand(0.725f, ColorBand::Violet));
    EXPECT_TRUE(isHueInBand(0.95f, ColorBand::Red));
    EXPECT_FALSE(isHueInBand(0.95f, ColorBand::Violet));
    EXPECT_EQ(getMinHueLimitForColor(ColorBand::Blue), 0.55f);
    EXPECT_EQ(getMaxHueLimitForColor(ColorBand::Blue), 0.725f);
    EXPECT_EQ(getMaxHueLimitForColor(ColorBand::NoBand), 0.0f);
}

TEST(Luminance, ClampsEveryBandPixelIntoTheMiddleRange) {
    PictureRef p = row({{255, 255, 255, 255}, {0, 0, 0, 255}, {128, 128, 128, 255}});
    // White becomes 229 for every amount from -80 up; black becomes 25 for every amount.
    for (float amount : {-80.0f, -10.0f, 0.0f, 50.0f, 100.0f, 800.0f}) {
        PictureRef out = LuminanceAdjustWithColor(p, ColorBand::Red, amount);
        EXPECT_EQ(at(out, 0, 0), cv::Vec4b(229, 229, 229, 255)) << amount;
        EXPECT_EQ(at(out, 1, 0), cv::Vec4b(25, 25, 25, 255)) << amount;
    }
    EXPECT_EQ(at(LuminanceAdjustWithColor(p, ColorBand::Red, -100.0f), 0, 0)[0], 223);
    EXPECT_EQ(at(LuminanceAdjustWithColor(p, ColorBand::Red, -100.0f), 1, 0)[0], 25);
    // Grey is in the red band: L' = L * a / 800 + L.
    const float l = 128 / 255.0f;
    const float lighter = l * 100.0f / 800.0f + l;
    EXPECT_EQ(at(LuminanceAdjustWithColor(p, ColorBand::Red, 100.0f), 2, 0)[0],
              static_cast<int>(lighter * 255.0));
    // Other bands leave all three alone.
    EXPECT_TRUE(
        sameBytes(LuminanceAdjustWithColor(p, ColorBand::Blue, 100.0f)->pixels(), p->pixels()));
}

TEST(Luminance, ColouredPixelsKeepHueAndAlpha) {
    PictureRef p = row({{200, 60, 40, 255}, {40, 60, 200, 255}, {100, 30, 20, 128}});
    PictureRef out = LuminanceAdjustWithColor(p, ColorBand::Red, 200.0f);
    const cv::Vec4b lighter = at(out, 0, 0);
    EXPECT_GT(lighter[0], 200);
    EXPECT_GT(lighter[0], lighter[1]);
    EXPECT_GT(lighter[1], lighter[2]) << "the order of the channels, so the hue, stays";
    EXPECT_EQ(at(out, 1, 0), at(p, 1, 0)) << "a blue pixel is not red";
    EXPECT_EQ(at(out, 2, 0)[3], 128) << "alpha bytes never change";
    EXPECT_EQ(out->size(), p->size());
    EXPECT_NE(out.get(), p.get());
}

TEST(HueAndSaturation, ChangeOnlyTheBandsPixels) {
    PictureRef p = row({{255, 0, 0, 255},
                        {255, 255, 0, 255},
                        {0, 255, 0, 255},
                        {0, 255, 255, 255},
                        {0, 0, 255, 255},
                        {255, 0, 255, 255},
                        {40, 40, 200, 255},
                        {128, 128, 128, 255}});
    PictureRef grey = saturationAdjustWithColor(p, ColorBand::Blue, -100.0f);
    for (int x : {0, 1, 2, 3, 5, 7}) {
        EXPECT_EQ(at(grey, x, 0), at(p, x, 0)) << x;
    }
    for (int x : {4, 6}) {
        const cv::Vec4b px = at(grey, x, 0);
        EXPECT_EQ(px[0], px[1]) << x;
        EXPECT_EQ(px[1], px[2]) << x;
    }
    // The replacement is the whole-picture filter's pixel.
    EXPECT_EQ(at(grey, 6, 0), at(saturateImage(p, 0.0f), 6, 0));

    PictureRef turned = hueAdjustWithColor(p, ColorBand::Red, 100.0f);
    EXPECT_NE(at(turned, 0, 0), at(p, 0, 0));
    EXPECT_EQ(at(turned, 0, 0), at(hueImage(p, float(100.0 * 3.14 / 600.0)), 0, 0));
    for (int x = 1; x < 7; ++x) {
        EXPECT_EQ(at(turned, x, 0), at(p, x, 0)) << x;
    }
    EXPECT_EQ(at(turned, 7, 0), at(p, 7, 0)) << "grey is in the red band but stays grey";
    EXPECT_EQ(at(saturationAdjustWithColor(p, ColorBand::Red, 100.0f), 7, 0), at(p, 7, 0));
}

TEST(HueAndSaturation, MembershipIsDecidedBeforeEachOperation) {
    PictureRef red = row({{255, 0, 0, 255}, {255, 0, 0, 255}});
    PictureRef turned = hueAdjustWithColor(red, ColorBand::Red, 100.0f);
    const cv::Vec4b px = at(turned, 0, 0);
    ASSERT_TRUE(isHueInBand(rgbToHsl(px[0], px[1], px[2]).hue, ColorBand::Yellow))
        << "turned about 30 degrees, into the yellows";
    EXPECT_EQ(at(LuminanceAdjustWithColor(turned, ColorBand::Red, 100.0f), 0, 0), px);
    EXPECT_NE(at(LuminanceAdjustWithColor(turned, ColorBand::Yellow, 100.0f), 0, 0), px);
}

TEST(HueAndSaturation, UnknownBandOrMissingPicture) {
    PictureRef p = pattern(5, 4);
    PictureRef out = hueAdjustWithColor(p, ColorBand::NoBand, 300.0f);
    ASSERT_TRUE(out);
    EXPECT_NE(out.get(), p.get());
    EXPECT_TRUE(sameBytes(out->pixels(), p->pixels()));
    EXPECT_FALSE(hueAdjustWithColor(nullptr, ColorBand::Red, 10.0f));
    EXPECT_FALSE(LuminanceAdjustWithColor(nullptr, ColorBand::Red, 10.0f));
    EXPECT_FALSE(saturateImage(nullptr, 1.0f));
}

} // namespace
} // namespace lumivo
