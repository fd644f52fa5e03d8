#include "platform/qt/NotificationCenter.h"
#include "platform/qt/NotificationNames.h"
#include "tests/support/QtAppEnvironment.h"
#include "widgets/CustomizedSplitView.h"
#include "widgets/SplitGeometry.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

LUMIVO_QT_TEST_APPLICATION(QApplication);

namespace lumivo {
namespace {

constexpr double kThickness = 6;

// The editor's configuration: pane 0 first, then pane 1, each at least 10 long.
void configureLikeTheEditor(CustomSplitViewDelegate& delegate) {
    delegate.setPriority(0, 0);
    delegate.setPriority(1, 1);
    delegate.setMinimumLength(10, 0);
    delegate.setMinimumLength(10, 1);
}

std::vector<RectF> sideBySide(double first, double second, double height = 100) {
    return {{0, 0, first, height}, {first + kThickness, 0, second, height}};
}

TEST(SplitViewDelegate, SizeChangesGoToThePanesByPriority) {
    struct Case {
        const char* what;
        double first, second, oldWidth, newWidth;
        double wantFirst, wantSecond;
    };
    const Case cases[] = {
        {"growing widens pane 0 only", 300, 500, 806, 906, 400, 500},
        {"a small shrink is taken by pane 0", 300, 500, 806, 706, 200, 500},
        {"pane 0 stops at its minimum, pane 1 takes the rest", 50, 500, 556, 456, 10, 440},
        {"both at their minimum: no pane changes", 10, 10, 26, -24, 10, 10},
        {"no change", 300, 500, 806, 806, 300, 500},
    };
    NotificationCenter center;
    CustomSplitViewDelegate delegate(center);
    configureLikeTheEditor(delegate);
    for (const Case& c : cases) {
        std::vector<RectF> panes = sideBySide(c.first, c.second);
        delegate.resizeSubviews(panes, SplitAxis::Vertical, {c.oldWidth, 100}, {c.newWidth, 80},
                                kThickness);
        EXPECT_DOUBLE_EQ(panes[0].width, c.wantFirst) << c.what;
        EXPECT_DOUBLE_EQ(panes[1].width, c.wantSecond) << c.what;
        // Laid out one after the other, at the split view's new height.
        EXPECT_DOUBLE_EQ(panes[0].x, 0) << c.what;
        EXPECT_DOUBLE_EQ(panes[1].x, c.wantFirst + kThickness) << c.what;
        EXPECT_DOUBLE_EQ(panes[0].height, 80) << c.what;
    }
}

TEST(SplitViewDelegate, PrioritiesBeyondThePanesAndPanesWithoutOneAreLeftAlone) {
    NotificationCenter center;
    CustomSplitViewDelegate delegate(center);
    delegate.setPriority(0, 5); // no such pane
    delegate.setPriority(1, 1);
    std::vector<RectF> panes = sideBySide(300, 500);
    delegate.resizeSubviews(panes, SplitAxis::Vertical, {806, 100}, {856, 100}, kThickness);
    EXPECT_DOUBLE_EQ(panes[0].width, 300);
    EXPECT_DOUBLE_EQ(panes[1].width, 550);

    delegate.setPriority(1, 0); // replaces pane 1 at priority 1
    panes = sideBySide(300, 500);
    delegate.resizeSubviews(panes, SplitAxis::Vertical, {806, 100}, {856, 100}, kThickness);
    EXPECT_DOUBLE_EQ(panes[0].width, 350);
    EXPECT_DOUBLE_EQ(panes[1].width, 500);
}

TEST(SplitViewDelegate, StackedPanesUseHeights) {
    NotificationCenter center;
    CustomSplitViewDelegate delegate(center);
    configureLikeTheEditor(delegate);
    std::vector<RectF> panes = {{0, 0, 200, 100}, {0, 106, 200, 300}};
    delegate.resizeSubviews(panes, SplitAxis::Horizontal, {200, 406}, {250, 456}, kThickness);
    EXPECT_DOUBLE_EQ(panes[0].height, 150);
    EXPECT_DOUBLE_EQ(panes[0].width, 250);
    EXPECT_DOUBLE_EQ(panes[1].y, 156);
    EXPECT_DOUBLE_EQ(panes[1].height, 300);
}

TEST(SplitViewDelegate, DividerLimits) {
    NotificationCenter center;
    CustomSplitViewDelegate delegate(center);
    configureLikeTheEditor(delegate);
    const std::vector<RectF> panes = sideBySide(300, 500);
    EXPECT_DOUBLE_EQ(delegate.constrainMinCoordinate(panes, SplitAxis::Vertical, 123, 0), 10);
    EXPECT_DOUBLE_EQ(delegate.constrainMaxCoordinate(panes, SplitAxis::Vertical, 123, 0), 790);

    const std::vector<RectF> shifted = {{20, 0, 300, 100}, {326, 0, 500, 100}};
    EXPECT_DOUBLE_EQ(delegate.constrainMinCoordinate(shifted, SplitAxis::Vertical, 0, 0), 30);
    EXPECT_DOUBLE_EQ(delegate.constrainMaxCoordinate(shifted, SplitAxis::Vertical, 0, 0), 810);

    // An index that names no divider leaves the proposal alone.
    EXPECT_DOUBLE_EQ(delegate.constrainMaxCoordinate(panes, SplitAxis::Vertical, 55, 1), 55);
    EXPECT_DOUBLE_EQ(delegate.constrainMinCoordinate(panes, SplitAxis::Vertical, 55, -1), 55);
}

TEST(SplitViewDelegate, AnnouncesDividerMovement) {
    NotificationCenter center;
    int posts = 0;
    center.addObserver(notifications::kSpliviewPositionMoved,
                       [&](const Notification&) { ++posts; });
    CustomSplitViewDelegate delegate(center);
    const RectF effective = delegate.effectiveRect({300, 1, 6, 99}, {296, 0, 14, 100});
    EXPECT_EQ(effective, (RectF{300, 0, 14, 100}));
    delegate.splitViewDidResizeSubviews();
    EXPECT_EQ(posts, 2);
}

TEST(SplitGeometry, PositionOfDivider) {
    const std::vector<SplitPane> panes = {{{0, 0, 300, 100}, false}, {{306, 0, 500, 100}, false}};
    EXPECT_DOUBLE_EQ(positionOfDividerAtIndex(panes, SplitAxis::Vertical, -1), 0);
    EXPECT_DOUBLE_EQ(positionOfDividerAtIndex(panes, SplitAxis::Vertical, 0), 300);
    EXPECT_DOUBLE_EQ(positionOfDividerAtIndex(panes, SplitAxis::Vertical, 1), 806);

    std::vector<SplitPane> collapsed = panes;
    collapsed[1].collapsed = true;
    EXPECT_DOUBLE_EQ(positionOfDividerAtIndex(collapsed, SplitAxis::Vertical, 1), 300);
    collapsed[0].collapsed = true;
    EXPECT_DOUBLE_EQ(positionOfDividerAtIndex(collapsed, SplitAxis::Vertical, 1), 0);
    EXPECT_DOUBLE_EQ(positionOfDividerAtIndex({}, SplitAxis::Vertical, 0), 0);
}

TEST(SplitGeometry, DividerRailsLeaveAGapForTheGrip) {
    const std::vector<DividerStroke> strokes = dividerStrokes({10, 0, 6, 200});
    ASSERT_EQ(strokes.size(), 8U);
    for (const DividerStroke& s : strokes) {
        EXPECT_GE(s.rect.x, 10);
        EXPECT_LE(s.rect.x + s.rect.width, 16); // within the 6-point divider
        const bool rail = s.rect.height == 88;
        if (rail) {
            // Rails end 12 points before the middle and start 12 points after it.
            EXPECT_TRUE(s.rect.y == 0 || s.rect.y == 112) << s.rect.y;
        }
    }
    EXPECT_EQ(strokes[6].rect, (RectF{11, 90, 4, 20})); // the grip
    EXPECT_EQ(strokes[7].rect, (RectF{10, 99, 6, 2}));  // the bar across it
    EXPECT_FALSE(strokes[2].dark);                      // the light middle rail
}

class SplitViewWidget : public ::testing::Test {
protected:
    void SetUp() override {
        configureLikeTheEditor(delegate);
        view.addWidget(new QWidget);
        view.addWidget(new QWidget);
        view.setSplitDelegate(&delegate);
        view.resize(806, 200);
        view.setSizes({300, 500});
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    NotificationCenter center;
    CustomSplitViewDelegate delegate{center};
    CustomizedSplitView view;
};

TEST_F(SplitViewWidget, GrowingTheViewWidensTheFirstPane) {
    ASSERT_EQ(view.sizes(), (QList<int>{300, 500}));
    view.resize(906, 200);
    EXPECT_EQ(view.sizes(), (QList<int>{400, 500}));
    EXPECT_DOUBLE_EQ(view.positionOfDividerAtIndex(0), 400);
}

TEST_F(SplitViewWidget, DraggingTheDividerStopsAtTheMinimum) {
    QSplitterHandle* handle = view.handle(1);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->width(), 6);
    const QPoint start(3, 100);
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start - QPoint(295, 0)),
                     handle->mapToGlobal(QPointF(start - QPoint(295, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, start - QPoint(295, 0));
    EXPECT_EQ(view.sizes().value(0), 10);
    EXPECT_TRUE(delegate.isSplitViewHandleMoved());
}

} // namespace
} // namespace lumivo
