#include "editor/BackgroundTasks.h"

#include "platform/qt/Dispatch.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>

namespace lumivo {

BackgroundTasks::BackgroundTasks() : token_(std::make_shared<Token>()) {
    pool_.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
}

BackgroundTasks::~BackgroundTasks() {
    shutDown();
}

void BackgroundTasks::start(std::function<void(const TokenRef&)> work) {
    TokenRef token = token_;
    if (!token->alive.load()) {
        return;
    }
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
