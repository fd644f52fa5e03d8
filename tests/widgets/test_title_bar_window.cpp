#include "tests/support/QtAppEnvironment.h"
#include "widgets/TitleBarWindow.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

LUMIVO_QT_TEST_APPLICATION(QApplication);

namespace lumivo {
namespace {

TEST(TitleBarWindow, ResizeEdgesByPosition) {
    const QSize size(100, 80);
    const struct {
        QPoint pos;
        Qt::Edges edges;
    } cases[] = {
        {{50, 40}, {}},
        {{0, 40}, Qt::LeftEdge},
        {{3, 40}, Qt::LeftEdge},
        {{4, 40}, {}},
        {{99, 40}, Qt::RightEdge},
        {{50, 0}, Qt::TopEdge},
        {{50, 79}, Qt::BottomEdge},
        {{1, 1}, Qt::LeftEdge | Qt::TopEdge},
        {{98, 78}, Qt::RightEdge | Qt::BottomEdge},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resizeEdgesAt(c.pos, size, 4), c.edges) << c.pos.x() << "," << c.pos.y();
    }
}

TEST(TitleBarWindow, DraggedEdgesMoveOnlyThemselvesAndStopAtTheMinimum) {
    const QRect start(100, 50, 400, 300);
    const QSize minimum(200, 150);
    const struct {
        Qt::Edges edges;
        QPoint delta;
        QRect want;
    } cases[] = {
        {Qt::RightEdge, {30, 99}, {100, 50, 430, 300}},
        {Qt::LeftEdge, {-20, 5}, {80, 50, 420, 300}},
        {Qt::BottomEdge, {7, 40}, {100, 50, 400, 340}},
        {Qt::TopEdge | Qt::LeftEdge, {10, 20}, {110, 70, 390, 280}},
        {Qt::LeftEdge, {350, 0}, {300, 50, 200, 300}},    // stops at the minimum width
        {Qt::BottomEdge, {0, -500}, {100, 50, 400, 150}}, // and height
        {{}, {40, 40}, start},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resizedGeometry(start, c.edges, c.delta, minimum), c.want)
            << int(c.edges) << " by " << c.delta.x() << "," << c.delta.y();
    }
}

TEST(TitleBarWindow, IsFramelessAndSignalsTheEndOfAResize) {
    TitleBarWindow window;
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.titleBarHeight(), 40);
    window.setLiveResizeSettleInterval(30);
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(60);

    QSignalSpy resized(&window, &TitleBarWindow::resized);
    QSignalSpy ended(&window, &TitleBarWindow::liveResizeEnded);
    window.resize(420, 300);
    window.resize(440, 310);
    window.resize(460, 320);
    EXPECT_EQ(resized.count(), 3);
    EXPECT_EQ(ended.count(), 0);
    EXPECT_TRUE(ended.wait(1000));
    QTest::qWait(60);
    EXPECT_EQ(ended.count(), 1);
}

TEST(TitleBarWindow, ZoomMaximisesOnlyAResizableWindow) {
    TitleBarWindow window;
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.setResizable(false);
    window.zoom();
    EXPECT_FALSE(window.isMaximized());
    window.setResizable(true);
    window.zoom();
    EXPECT_TRUE(window.isMaximized());
    window.zoom();
    EXPECT_FALSE(window.isMaximized());
}

} // namespace
} // namespace lumivo
