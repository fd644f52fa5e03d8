#include "editor/PreviewGeometry.h"

#include <gtest/gtest.h>

namespace lumivo {
namespace {

TEST(PreviewGeometry, PreviewAreaIsCappedCentredAndRaised) {
    EXPECT_EQ(previewContainerFrame({1920, 1080}), (RectF{210, 5, 1500, 1070}));
    EXPECT_EQ(previewContainerFrame({1000, 1300}), (RectF{0, 55, 1000, 1190}));
    // Fractions of a point are truncated before the centring.
    EXPECT_EQ(previewContainerFrame({800.7, 600.9}), (RectF{0, 5, 800, 590}));
}

TEST(PreviewGeometry, FitUsesTheLimitingSide) {
    // 4000 x 3000 in 1500 x 1070: the height limits.
    const SizeF fit = fittedImageSize({4000, 3000}, {1500, 1070}, 1.0F);
    EXPECT_NEAR(fit.height, 1070, 1e-3);
    EXPECT_NEAR(fit.width, 4000.0 * 1070 / 3000, 1e-2);
    // A wide panorama: the width limits, and the zoom factor multiplies.
    const SizeF wide = fittedImageSize({6000, 1000}, {1500, 1070}, 2.0F);
    EXPECT_NEAR(wide.width, 3000, 1e-3);
    EXPECT_NEAR(wide.height, 2.0 * 1000 / 4.0, 1e-3);
    EXPECT_EQ(fittedImageSize({100, 100}, {0, 0}, 1.0F), (SizeF{0, 0}));
}

TEST(PreviewGeometry, ZoomButtonStepsOvershootWhileTheWheelHoldsTheLimits) {
    float f = 1.0F;
    for (int i = 0; i < 5; ++i) {
        f = zoomButtonStep(f, -0.1);
    }
    EXPECT_LT(f, 0.5F);
    EXPECT_NEAR(f, 0.5F, 1e-6);
    float g = 1.0F;
    for (int i = 0; i < 10; ++i) {
        g = zoomButtonStep(g, 0.1);
    }
    EXPECT_GT(g, 2.0F);
    float w = 0.55F;
    w = zoomWheelStep(w, -0.1);
    EXPECT_EQ(w, 0.5F);
    w = zoomWheelStep(1.95F, 0.1);
    EXPECT_EQ(w, 2.0F);
}

TEST(PreviewGeometry, ZoomButtonsAtTheLimits) {
    const ZoomButtonStates top = zoomButtonStates(2.0000002F);
    EXPECT_EQ(top.zoomIn, false);
    EXPECT_FALSE(top.zoomOut.has_value());
    const ZoomButtonStates bottom = zoomButtonStates(0.4999999F);
    EXPECT_FALSE(bottom.zoomIn.has_value());
    EXPECT_EQ(bottom.zoomOut, false);
    const ZoomButtonStates middle = zoomButtonStates(1.0F);
    EXPECT_EQ(middle.zoomIn, true);
    EXPECT_EQ(middle.zoomOut, true);
}

TEST(PreviewGeometry, SplitViewCoversTheImageOrTheWholeContainerWhenWider) {
    EXPECT_EQ(splitViewFrame({1000, 800}, {600, 800}), (RectF{200, 0, 600, 800}));
    // Wider than the container: starts at 0 and spans the container; height is not clamped.
    EXPECT_EQ(splitViewFrame({1000, 800}, {1400, 1000}), (RectF{0, -100, 1000, 1000}));
}

TEST(PreviewGeometry, DividerPercentUnsetAndTooFarRight) {
    EXPECT_EQ(normalisedDividerPercent(0), 50);
    EXPECT_EQ(normalisedDividerPercent(95), 90);
    EXPECT_EQ(normalisedDividerPercent(90), 90);
    EXPECT_EQ(normalisedDividerPercent(30), 30);
}

TEST(PreviewGeometry, BeforeCropWidth) {
    // Divider at the far left: one point.
    EXPECT_EQ(beforeCropWidth(0, 1000, 800, 600), 1.0F);
    EXPECT_EQ(beforeCropWidth(-5, 1000, 800, 600), 1.0F);
    EXPECT_EQ(beforeCropWidth(300, 1000, 800, 600), 300.0F);
    // A reference wider than the container is centred: half its hidden width is added.
    EXPECT_NEAR(*beforeCropWidth(300, 1000, 2000, 600), 300 + 0.5 * 1000, 1e-3);
    EXPECT_FALSE(beforeCropWidth(300, 1000, 800, 0).has_value());
}

TEST(PreviewGeometry, VisibleCutByOverflow) {
    const SizeF container{1000, 800};
    // Fits: the whole source.
    VisibleCut fits = visibleCut({200, 0, 600, 800}, container, {600, 800});
    EXPECT_EQ(fits.crop, (RectF{0, 0, 600, 800}));
    // Wider only, panned to the right edge: the left edge is the hidden width.
    VisibleCut wide = visibleCut({-400, 100, 1400, 600}, container, {1400, 600});
    EXPECT_EQ(wide.crop, (RectF{400, 0, 1000, 600}));
    // Taller only.
    VisibleCut tall = visibleCut({300, -150, 400, 1100}, container, {400, 1100});
    EXPECT_EQ(tall.crop, (RectF{0, 150, 400, 800}));
    // Both: exactly what the container shows, panned 10 from the lower left.
    EXPECT_EQ(visibleCut({-10, -10, 1100, 900}, container, {1100, 900}).crop,
              (RectF{10, 10, 1000, 800}));
    // Panned to the upper right corner.
    EXPECT_EQ(visibleCut({-100, -100, 1100, 900}, container, {1100, 900}).crop,
              (RectF{100, 100, 1000, 800}));
    EXPECT_TRUE(overflows({-10, 0, 1100, 800}, container));
    EXPECT_FALSE(overflows({0, 0, 1000, 800}, container));
}

TEST(PreviewGeometry, EditorWindowFrameIsInsetWithAMinimumWidth) {
    const RectF frame = editorWindowFrame({0, 0, 1440, 900});
    EXPECT_NEAR(frame.x, 96, 1e-4);
    EXPECT_NEAR(frame.y, 45, 1e-4);
    EXPECT_NEAR(frame.width, 1300, 1e-4); // 1248 raised to the minimum
    EXPECT_NEAR(frame.height, 810, 1e-4);
    const RectF wide = editorWindowFrame({0, 25, 3000, 1800});
    EXPECT_NEAR(wide.x, 200, 1e-4);
    EXPECT_NEAR(wide.y, 25 + 90, 1e-4);
    EXPECT_NEAR(wide.width, 2600, 1e-4);
}

} // namespace
} // namespace lumivo
