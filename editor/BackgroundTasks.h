// BackgroundTasks: the editor's work off the main thread.
//
// A task runs on a pool of its own and hands its result back with handOver,
// a blocking call on the main thread. When the editor goes, shutDown stops
// all hand-overs and waits (serving the main thread's events) until every
// task has ended, so no task outlives the editor or calls into it.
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
    // From a task: runs `work` on the main thread and waits for it, unless the
    // editor has gone.
    static void handOver(const TokenRef& token, const std::function<void()>& work);
    // Tasks started and not yet ended.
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
    // The tasks wait for the main thread, and the main thread may wait for
    // Qt's global pool (Qt converts and scales images there), so sharing that
    // pool could deadlock.
    QThreadPool pool_;
};

class BackgroundTasks::Token {
public:
    std::atomic<int> active{0};
    std::atomic<bool> alive{true};
};

} // namespace lumivo
