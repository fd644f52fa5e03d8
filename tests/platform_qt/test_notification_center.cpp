#include "platform/qt/NotificationCenter.h"
#include "platform/qt/NotificationNames.h"
#include "tests/support/QtAppEnvironment.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

LUMIVO_QT_TEST_APPLICATION(QCoreApplication);

namespace lumivo {
namespace {

TEST(NotificationCenter, DeliversSynchronouslyInOrderToObserversOfTheNameOnly) {
    NotificationCenter center;
    std::vector<std::string> calls;
    QObject sender;
    Notification seen;
    center.addObserver("a", [&](const Notification& n) {
        calls.push_back("first");
        seen = n;
    });
    center.addObserver("b", [&](const Notification&) { calls.push_back("other"); });
    center.addObserver("a", [&](const Notification&) { calls.push_back("second"); });

    center.post("a", &sender, {{"KEY", 7}});

    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(seen.name, "a");
    EXPECT_EQ(seen.object, &sender);
    EXPECT_EQ(seen.userInfo.value("KEY").toInt(), 7);
}

TEST(NotificationCenter, RemovedObserversAreNotCalled) {
    NotificationCenter center;
    int calls = 0;
    const ObserverToken token = center.addObserver("a", [&](const Notification&) { ++calls; });
    center.post("a");
    center.removeObserver(token);
    center.removeObserver(token); // a second removal is harmless
    center.post("a");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.observerCount("a"), 0);
}

TEST(NotificationCenter, ObserverRemovedDuringDeliveryIsSkippedAndNewOnesWaitForTheNextPost) {
    NotificationCenter center;
    std::vector<std::string> calls;
    ObserverToken second = 0;
    center.addObserver("a", [&](const Notification&) {
        calls.push_back("first");
        center.removeObserver(second);
        center.addObserver("a", [&](const Notification&) { calls.push_back("late"); });
    });
    second = center.addObserver("a", [&](const Notification&) { calls.push_back("second"); });

    center.post("a");
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    center.post("a");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "late"}));
}

TEST(NotificationCenter, ContextBoundObserverGoesAwayWithItsContext) {
    NotificationCenter center;
    int calls = 0;
    auto context = std::make_unique<QObject>();
    center.addObserver("a", context.get(), [&](const Notification&) { ++calls; });
    center.post("a");
    context.reset();
    center.post("a");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.observerCount("a"), 0);
}

TEST(NotificationCenter, ContextDestroyedByAnEarlierHandlerIsNotCalled) {
    NotificationCenter center;
    int calls = 0;
    auto* context = new QObject;
    center.addObserver("a", [&](const Notification&) { delete context; });
    center.addObserver("a", context, [&](const Notification&) { ++calls; });
    center.post("a");
    EXPECT_EQ(calls, 0);
}

TEST(NotificationCenter, RemoveObserversByContextKeepsTheOthers) {
    NotificationCenter center;
    QObject one;
    QObject two;
    int oneCalls = 0;
    int twoCalls = 0;
    center.addObserver("a", &one, [&](const Notification&) { ++oneCalls; });
    center.addObserver("b", &one, [&](const Notification&) { ++oneCalls; });
    center.addObserver("a", &two, [&](const Notification&) { ++twoCalls; });
    center.removeObservers(&one);
    center.post("a");
    center.post("b");
    EXPECT_EQ(oneCalls, 0);
    EXPECT_EQ(twoCalls, 1);
}

TEST(NotificationCenter, PostDeliversOnThePostingThread) {
    NotificationCenter center;
    QThread* deliveredOn = nullptr;
    center.addObserver("a", [&](const Notification&) { deliveredOn = QThread::currentThread(); });
    QThread* poster = nullptr;
    QThreadPool pool;
    pool.start([&] {
        poster = QThread::currentThread();
        center.post("a");
    });
    ASSERT_TRUE(pool.waitForDone(5000));
    EXPECT_NE(poster, nullptr);
    EXPECT_EQ(deliveredOn, poster);
}

TEST(NotificationCenter, WindowObjectTravelsInTheUserInfo) {
    QObject window;
    const QVariantMap info{
        {notifications::kWindowObjectKey, QVariant::fromValue(static_cast<QObject*>(&window))}};
    EXPECT_EQ(windowFromUserInfo(info), &window);
    EXPECT_EQ(windowFromUserInfo({}), nullptr);
    EXPECT_EQ(windowFromUserInfo({{notifications::kWindowObjectKey, 3}}), nullptr);
}

TEST(NotificationCenter, DefaultCenterIsOneObject) {
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

} // namespace
} // namespace lumivo
