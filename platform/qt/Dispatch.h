// Dispatch: hand work to the main thread or to the global concurrent queue.
//
// The main thread is the thread of the QCoreApplication. Background work runs on
// Qt's global thread pool. A background task hands its result back with
// dispatchSyncToMain, which blocks the task until the main thread has run the
// work. Never wait on the pool from the main thread while a task may still make
// such a call: the two would wait for each other.
#pragma once

#include <functional>

class QObject;
class QThreadPool;

namespace lumivo {

// True on the application's main thread (also true when no application exists).
bool isMainThread();

// Runs `work` on the main thread and returns when it has finished. On the main
// thread itself (or without an application) it runs at once.
void dispatchSyncToMain(const std::function<void()>& work);

// Queues `work` for the main thread and returns at once; it runs at a later turn
// of the main event loop, even when called on the main thread.
void dispatchAsyncToMain(std::function<void()> work);

// As above, but the work is dropped if `context` is destroyed before it runs.
// The context must live on the main thread.
void dispatchAsyncToMain(QObject* context, std::function<void()> work);

// The global concurrent queue: Qt's global thread pool.
QThreadPool& globalQueue();

// Runs `work` on the global concurrent queue.
void dispatchAsyncGlobal(std::function<void()> work);

} // namespace lumivo
