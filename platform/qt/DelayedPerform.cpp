#include "platform/qt/DelayedPerform.h"

#include <QCoreApplication>
#include <QTimer>
#include <cmath>

namespace lumivo {

namespace {

const QString kTimerName = QStringLiteral("lumivo.delayedPerform");

// Stops the timer and lets the event loop delete it; safe inside its own timeout.
void retire(QTimer* timer) {
    timer->stop();
    timer->setObjectName(QString());
    timer->deleteLater();
}

} // namespace

void DelayedPerform::cancel() {
    if (!timer_.isNull() && timer_->objectName() == kTimerName) {
        retire(timer_.data());
    }
}

bool DelayedPerform::isPending() const {
    return !timer_.isNull() && timer_->isActive();
}

DelayedPerform performAfterDelay(QObject* target, double seconds, std::function<void()> work) {
    if (target == nullptr) {
        target = QCoreApplication::instance(); // no target: the application holds the timer
    }
    auto* timer = new QTimer(target); // owned by the target, deleted after it fires
    timer->setObjectName(kTimerName);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    const double ms = std::isfinite(seconds) ? std::max(0.0, seconds * 1000.0) : 0.0;
    timer->setInterval(static_cast<int>(std::lround(std::min(ms, 2.0e9))));
    QObject::connect(timer, &QTimer::timeout, timer, [timer, work = std::move(work)] {
        const auto run = work; // the timer (and this lambda) may go away while it runs
        retire(timer);
        run();
    });
    timer->start();
    return DelayedPerform(timer);
}

void cancelPreviousPerformRequests(QObject* target) {
    if (target == nullptr) {
        return;
    }
    const auto timers = target->findChildren<QTimer*>(kTimerName, Qt::FindDirectChildrenOnly);
    for (QTimer* timer : timers) {
        retire(timer);
    }
}

} // namespace lumivo
