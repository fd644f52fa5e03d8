/*
 * Each event moves a single state: a size change or a finished scaling leads to Changed, and only
 * runStarted() leads back to Steady.
 */
#include "editor/PreviewFit.h"

namespace lumivo {

void PreviewFit::sizeChanged() {
    if (state_ == PreviewFitState::Steady) {
        state_ = PreviewFitState::Changed;
    }
}

void PreviewFit::liveResizeStep() {
    // A scaling under way goes on, and a cut that waits for it is still made.
    if (!scaling()) {
        state_ = PreviewFitState::Resizing;
    }
}

void PreviewFit::liveResizeEnded() {
    if (state_ == PreviewFitState::Resizing) {
        state_ = PreviewFitState::Changed;
    }
}

void PreviewFit::scalingStarted() {
    // A repeated start must not turn ScalingThenCut into Scaling, or scaled() would return false
    // and the waiting cut would be lost.
    if (state_ != PreviewFitState::ScalingThenCut) {
        state_ = PreviewFitState::Scaling;
    }
}

bool PreviewFit::cutMustWait() {
    if (!scaling()) {
        return false;
    }
    state_ = PreviewFitState::ScalingThenCut;
    return true;
}

bool PreviewFit::scaled() {
    if (!scaling()) {
        return false;
    }
    // Read before the state is overwritten, as nothing else records the waiting cut.
    const bool cutWaited = state_ == PreviewFitState::ScalingThenCut;
    state_ = PreviewFitState::Changed;
    return cutWaited;
}

void PreviewFit::runStarted() {
    if (state_ == PreviewFitState::Changed) {
        state_ = PreviewFitState::Steady;
    }
}

} // namespace lumivo
