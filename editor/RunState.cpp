#include "editor/RunState.h"

#include <utility>

namespace lumivo {

bool RunState::beginRun(bool measureFirst) {
    if (busy()) {
        return false;
    }
    mode_ = measureFirst ? EditorMode::Measuring : EditorMode::Running;
    return true;
}

void RunState::rateMeasured() {
    if (mode_ == EditorMode::Measuring) {
        mode_ = EditorMode::Running;
    }
}

void RunState::delivered() {
    if (runInProgress()) {
        mode_ = EditorMode::Refreshing;
    }
}

void RunState::finished() {
    if (mode_ == EditorMode::Refreshing) {
        mode_ = EditorMode::Idle;
    }
}

bool RunState::beginDecoding() {
    if (busy()) {
        return false;
    }
    mode_ = EditorMode::Decoding;
    return true;
}

void RunState::decoded() {
    if (mode_ == EditorMode::Decoding) {
        mode_ = EditorMode::Idle;
    }
}

void RunState::defer(DeferredWork work) {
    // The enumerators run from the most to the least far-reaching.
    if (work != DeferredWork::None &&
        (pending_ == DeferredWork::None || int(work) < int(pending_))) {
        pending_ = work;
    }
}

void RunState::deferOpen(std::string path) {
    openPath_ = std::move(path);
    pending_ = DeferredWork::Open;
}

RunState::Next RunState::takeDeferred() {
    if (busy() || pending_ == DeferredWork::None) {
        return {};
    }
    Next next{pending_, pending_ == DeferredWork::Open ? std::move(openPath_) : std::string()};
    pending_ = DeferredWork::None;
    openPath_.clear();
    return next;
}

} // namespace lumivo
