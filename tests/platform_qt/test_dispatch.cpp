#include "platform/qt/DelayedPerform.h"
#include "platform/qt/Dispatch.h"
#include "tests/support/QtAppEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

LUMIVO_QT_TEST_APPLICATION(QCoreApplication);

namespace lumivo {
namespace {

TEST(Dispatch, SyncHandOverRunsOnTheMainThreadAndWaitsForIt) {
    QThread* ranOn = nullptr;
    std::atomic<bool> valueSeenAfterReturn{false};
    std::atomic<bool> taskDone{false};
    dispatchAsyncGlobal([&] {
        EXPECT_FALSE(isMainThread());
        int value = 0;
        dispatchSyncToMain([&] {
            ranOn = QThread::currentThread();
            QThread::msleep(20); // the task must still be waiting afterwards
            value = 42;
        });
        valueSeenAfterReturn = (value == 42);
        taskDone = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return taskDone.load(); }, 5000));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(valueSeenAfterReturn);
}

TEST(Dispatch, SyncHandOverOnTheMainThreadRunsAtOnce) {
    ASSERT_TRUE(isMainThread());
    bool ran = false;
    dispatchSyncToMain([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(Dispatch, AsyncToMainRunsAtALaterTurn) {
    bool ran = false;
    dispatchAsyncToMain([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 2000));
}

TEST(Dispatch, AsyncToMainIsDroppedWhenItsContextIsGone) {
    bool ran = false;
    bool marker = false;
    auto context = std::make_unique<QObject>();
    dispatchAsyncToMain(context.get(), [&] { ran = true; });
    context.reset();
    dispatchAsyncToMain([&] { marker = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return marker; }, 2000));
    EXPECT_FALSE(ran);
}

TEST(Dispatch, GlobalQueueRunsOffTheMainThread) {
    std::atomic<bool> offMain{false};
    std::atomic<bool> done{false};
    dispatchAsyncGlobal([&] {
        offMain = QThread::currentThread() != QCoreApplication::instance()->thread();
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
    EXPECT_TRUE(offMain);
    EXPECT_EQ(&globalQueue(), QThreadPool::globalInstance());
}

TEST(DelayedPerform, RunsOnceAfterTheDelay) {
    QObject target;
    int calls = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 ranAfter = -1;
    const DelayedPerform perform = performAfterDelay(&target, 0.1, [&] {
        ++calls;
        ranAfter = clock.elapsed();
    });
    EXPECT_TRUE(perform.isPending());
    QTest::qWait(30);
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 2000));
    QTest::qWait(150);
    EXPECT_EQ(calls, 1);
    EXPECT_GE(ranAfter, 95);
    EXPECT_FALSE(perform.isPending());
}

TEST(DelayedPerform, CancelledPerformsNeverRun) {
    QObject target;
    QObject other;
    int targetCalls = 0;
    int otherCalls = 0;
    DelayedPerform single = performAfterDelay(&target, 0.02, [&] { ++targetCalls; });
    single.cancel();
    EXPECT_FALSE(single.isPending());
    performAfterDelay(&target, 0.02, [&] { ++targetCalls; });
    performAfterDelay(&target, 0.03, [&] { ++targetCalls; });
    performAfterDelay(&other, 0.02, [&] { ++otherCalls; });
    cancelPreviousPerformRequests(&target);
    QTest::qWait(100);
    EXPECT_EQ(targetCalls, 0);
    EXPECT_EQ(otherCalls, 1);
}

TEST(DelayedPerform, NeverRunsAfterItsTargetIsDestroyed) {
    int calls = 0;
    auto target = std::make_unique<QObject>();
    const DelayedPerform perform = performAfterDelay(target.get(), 0.02, [&] { ++calls; });
    target.reset();
    EXPECT_FALSE(perform.isPending());
    QTest::qWait(60);
    EXPECT_EQ(calls, 0);
}

TEST(DelayedPerform, WithoutATargetTheApplicationHoldsIt) {
    int ran = 0;
    int cancelled = 0;
    performAfterDelay(nullptr, 0.01, [&] { ++ran; });
    DelayedPerform handle = performAfterDelay(nullptr, 0.01, [&] { ++cancelled; });
    handle.cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran == 1; }, 2000));
    QTest::qWait(30);
    EXPECT_EQ(cancelled, 0);
}

TEST(DelayedPerform, WorkMayCancelAndRescheduleOnItsOwnTarget) {
    QObject target;
    int first = 0;
    int later = 0;
    int rescheduled = 0;
    performAfterDelay(&target, 0.01, [&] {
        ++first;
        cancelPreviousPerformRequests(&target); // includes the perform that is running
        performAfterDelay(&target, 0.01, [&] { ++rescheduled; });
    });
    performAfterDelay(&target, 0.05, [&] { ++later; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return rescheduled > 0; }, 2000));
    QTest::qWait(80);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(rescheduled, 1);
}

} // namespace
} // namespace lumivo
