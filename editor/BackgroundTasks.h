// BackgroundTasks: the editor's work off the main thread.
//
// A task runs on a pool of its own and hands its result back with handOver,
// which queues the result's work for the main thread and returns at once: a
// task never waits for the main thread, so the main thread may wait for a task
// without the two waiting for each other. A task counts as active until its
// handed-over work has run (or been dropped). When the editor goes, shutDown
// stops all hand-overs and waits until every task has ended; work already
// queued for the main thread is dropped when it comes up, so nothing calls
// into the editor after it.
#pragma once

#include <QThreadPool>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace lumivo {

class BackgroundTasks {
public:
    // What a task holds on to: whether the editor is still there.
    class Token;
    using TokenRef = std::shared_ptr<Token>;

    BackgroundTasks();
    ~BackgroundTasks();
    BackgroundTasks(const BackgroundTasks&) = delete;
    BackgroundTasks& operator=(const BackgroundTasks&) = delete;

    // Runs `work` off the main thread (not at all once shut down).
    void start(std::function<void(const TokenRef&)> work);
    // From a task: queues `work` for the main thread, where it runs unless the
    // editor has gone by then. On the main thread itself (a held task run by
    // runHeld) it runs at once.
    static void handOver(const TokenRef& token, std::function<void()> work);
    // Tasks started and not yet ended, and handed-over work not yet run.
    int active() const;
    // Stops hand-overs and waits for every task to end.
    void shutDown();

    // For tests that must order overlapping work: while held, started tasks
    // wait in a queue until runHeld runs one on the calling (main) thread,
    // where its hand-over runs at once. Releasing the hold starts the rest.
    void setHeld(bool held);
    std::size_t heldCount() const { return held_.size(); }
    void runHeld(std::size_t index);

private:
    void launch(std::function<void(const TokenRef&)> work);

    TokenRef token_;
    bool holding_ = false;
    std::vector<std::function<void(const TokenRef&)>> held_;
    // A pool of its own: the editor's long work (engine, decoding) does not
    // hold up Qt's global pool, where Qt itself converts and scales images.
    QThreadPool pool_;
};

class BackgroundTasks::Token {
public:
    std::atomic<int> running{0};    // tasks on the pool
    std::atomic<int> delivering{0}; // handed-over work queued for the main thread
    std::atomic<bool> alive{true};
};

} // namespace lumivo
