#include "editor/BackgroundTasks.h"

#include "platform/qt/Dispatch.h"

#include <QThread>
#include <algorithm>
#include <utility>

namespace lumivo {

BackgroundTasks::BackgroundTasks() : token_(std::make_shared<Token>()) {
    pool_.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
}

BackgroundTasks::~BackgroundTasks() {
    shutDown();
}

void BackgroundTasks::start(std::function<void(const TokenRef&)> work) {
    if (!token_->alive.load()) {
        return;
    }
    if (holding_) {
        held_.push_back(std::move(work));
        return;
    }
    launch(std::move(work));
}

void BackgroundTasks::setHeld(bool held) {
    holding_ = held;
    if (!held) {
        for (std::function<void(const TokenRef&)>& work : std::exchange(held_, {})) {
            launch(std::move(work));
        }
    }
}

void BackgroundTasks::runHeld(std::size_t index) {
    if (index >= held_.size()) {
        return;
    }
    std::function<void(const TokenRef&)> work = std::move(held_[index]);
    held_.erase(held_.begin() + std::ptrdiff_t(index));
    if (token_->alive.load()) {
        work(token_);
    }
}

void BackgroundTasks::launch(std::function<void(const TokenRef&)> work) {
    TokenRef token = token_;
    token->running.fetch_add(1);
    pool_.start([token, work = std::move(work)] {
        if (token->alive.load()) {
            work(token);
        }
        token->running.fetch_sub(1);
    });
}

void BackgroundTasks::handOver(const TokenRef& token, std::function<void()> work) {
    if (!token->alive.load()) {
        return;
    }
    if (isMainThread()) {
        work();
        return;
    }
    // Counted before the task ends, so that the editor never looks idle
    // between the end of a task and the work it handed over.
    token->delivering.fetch_add(1);
    dispatchAsyncToMain([token, work = std::move(work)] {
        if (token->alive.load()) {
            work();
        }
        token->delivering.fetch_sub(1);
    });
}

int BackgroundTasks::active() const {
    return token_->running.load() + token_->delivering.load();
}

void BackgroundTasks::shutDown() {
    // No task waits for the main thread: waiting for the pool is enough. Work
    // still queued for the main thread finds the token dead and does nothing.
    token_->alive.store(false);
    pool_.waitForDone();
}

} // namespace lumivo
