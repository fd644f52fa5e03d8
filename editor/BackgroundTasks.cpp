#include "editor/BackgroundTasks.h"

#include "platform/qt/Dispatch.h"

#include <QCoreApplication>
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
    token->active.fetch_add(1);
    pool_.start([token, work = std::move(work)] {
        if (token->alive.load()) {
            work(token);
        }
        token->active.fetch_sub(1);
    });
}

void BackgroundTasks::handOver(const TokenRef& token, const std::function<void()>& work) {
    if (!token->alive.load()) {
        return;
    }
    dispatchSyncToMain([token, &work] {
        if (token->alive.load()) {
            work();
        }
    });
}

int BackgroundTasks::active() const {
    return token_->active.load();
}

void BackgroundTasks::shutDown() {
    // A task blocked in a hand-over needs the main thread's events to finish.
    token_->alive.store(false);
    while (token_->active.load() > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

} // namespace lumivo
