// Zoom steps and the pan gesture over an overflowing photo.
#include "editor/ZoomPan.h"

#include <gtest/gtest.h>

namespace lumivo {
namespace {

TEST(ZoomPan, ButtonStepsStopAtTheLimits) {
    ZoomPan zoom;
    int steps = 0;
    while (zoom.stepIn()) {
        ++steps;
    }
    EXPECT_EQ(steps, 10);
    EXPECT_NEAR(zoom.factor(), 2.0F, 1e-6);
    steps = 0;
    while (zoom.stepOut()) {
        ++steps;
    }
    EXPECT_EQ(steps, 15);
    EXPECT_NEAR(zoom.factor(), 0.5F, 1e-6);
    EXPECT_FALSE(zoom.wheel(-120)) << "no change below the minimum";
    zoom.reset();
    EXPECT_EQ(zoom.factor(), 1.0F);
}

TEST(ZoomPan, HalfNotchesAddUpAndAResetForgetsThem) {
    ZoomPan zoom;
    EXPECT_FALSE(zoom.wheel(60));
    zoom.reset();
    EXPECT_FALSE(zoom.wheel(60)) << "the half notch before the reset is gone";
    EXPECT_TRUE(zoom.wheel(60));
    EXPECT_NEAR(zoom.factor(), 1.1F, 1e-6);
}

// A 200×100 container showing a photo twice its width and as high: it pans
// sideways only.
struct PanTest : ::testing::Test {
    ZoomPan zoom;
    const SizeF container{200, 100};
    RectF frame{-100, 0, 400, 100};
};

TEST_F(PanTest, ThePhotoFollowsTheMouseUntilAnEdgeWouldShow) {
    ASSERT_TRUE(zoom.press({50, 50}, frame, container, container));
    const struct {
        double x, y;
        bool moved;
        double frameX;
    } drags[] = {
        {80, 50, true, -70},   // 30 right
        {80, 90, true, -70},   // up: no room, but the gesture goes on
        {200, 50, false, -70}, // 120 right would bare the left edge
        {20, 50, true, -130},  // back left from 80
        {-5, 50, false, -130}, // outside the preview: ignored
    };
    for (const auto& d : drags) {
        const ZoomPan::Drag drag = zoom.drag({d.x, d.y}, frame, container, container);
        EXPECT_TRUE(d.x < 0 || drag.tracking) << d.x;
        EXPECT_EQ(drag.moved, d.moved) << d.x << "," << d.y;
        frame = drag.frame;
        EXPECT_DOUBLE_EQ(frame.x, d.frameX) << d.x << "," << d.y;
        EXPECT_DOUBLE_EQ(frame.y, 0);
    }
    EXPECT_EQ(zoom.release(), ZoomPan::Release::Pan);
    EXPECT_EQ(zoom.release(), ZoomPan::Release::None);
}

TEST_F(PanTest, APressWithoutAMoveIsAClickAndAFittingPhotoStartsNothing) {
    ASSERT_TRUE(zoom.press({50, 50}, frame, container, container));
    EXPECT_EQ(zoom.release(), ZoomPan::Release::Click);

    const RectF fitting{0, 0, 200, 100};
    EXPECT_FALSE(zoom.press({50, 50}, fitting, container, container));
    EXPECT_FALSE(zoom.drag({60, 50}, fitting, container, container).tracking);
    EXPECT_EQ(zoom.release(), ZoomPan::Release::None);

    ASSERT_TRUE(zoom.press({50, 50}, frame, container, container));
    zoom.endGesture();
    EXPECT_FALSE(zoom.drag({60, 50}, frame, container, container).tracking);
}

} // namespace
} // namespace lumivo
