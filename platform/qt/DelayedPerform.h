// DelayedPerform: run work once on the main run loop after a delay, cancellably.
//
// The work is tied to a target object: it runs on the target's thread (the main
// thread for every caller here), never after the target is destroyed, and every
// pending perform of a target can be cancelled at once.
#pragma once

#include <QPointer>
#include <QTimer>
#include <functional>

namespace lumivo {

// A handle to one pending perform. Copies refer to the same perform; dropping the
// handle does not cancel it.
class DelayedPerform {
public:
    DelayedPerform() = default;

    // Cancels the perform if it has not run yet.
    void cancel();
    // True until the work has run or the perform was cancelled.
    bool isPending() const;

private:
    friend DelayedPerform performAfterDelay(QObject*, double, std::function<void()>);
    explicit DelayedPerform(QTimer* timer) : timer_(timer) {}
    QPointer<QTimer> timer_;
};

// Runs `work` once, `seconds` from now (0 means the next turn of the event loop).
// Must be called on the target's thread. Without a target the application holds
// the perform (it can then be cancelled only through its handle).
DelayedPerform performAfterDelay(QObject* target, double seconds, std::function<void()> work);

// Cancels every pending perform of the target.
void cancelPreviousPerformRequests(QObject* target);

} // namespace lumivo
