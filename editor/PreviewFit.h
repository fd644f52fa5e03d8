// PreviewFit: where the preview view stands between a change of its size or
// zoom and the run that shows the new view, as one state instead of flags.
//
// A zoom step or a window resize changes the view: the photo is scaled to the
// new size off the main thread, then the visible part is cut and run. Until
// that run starts the single/split style stays as it is; while the window is
// resized live the divider's crop waits; a cut asked for while the photo is
// still being scaled waits for the scaled photo. Widget-free: the editor
// reports events and reads the answers.
#pragma once

namespace lumivo {

enum class PreviewFitState {
    Steady,         // the view shows what the photo, zoom and window size give
    Resizing,       // the window is being resized: the picture is stretched
    Changed,        // size or zoom changed; the run that shows it has not started
    Scaling,        // the photo is being scaled to the new size
    ScalingThenCut, // as Scaling, and a cut waits for the scaled photo
};

class PreviewFit {
public:
    PreviewFitState state() const { return state_; }

    // A zoom step or a resize changed the view's size.
    void sizeChanged();
    // A step of a live window resize.
    void liveResizeStep();
    // The live resize ended (or the view was set up afresh): no longer resizing.
    void liveResizeEnded();
    // The photo is being scaled to the view's new size.
    void scalingStarted();
    // A cut is asked for: true when it must wait for the scaled photo (the
    // answer of scaled() then says to make it).
    bool cutMustWait();
    // The scaled photo is there: true when a cut waited for it.
    bool scaled();
    // A run has started: it shows the view as it is now.
    void runStarted();

    // The view is between a change and its run (the style stays as it is).
    bool changing() const { return state_ != PreviewFitState::Steady; }
    bool resizing() const { return state_ == PreviewFitState::Resizing; }
    bool scaling() const {
        return state_ == PreviewFitState::Scaling || state_ == PreviewFitState::ScalingThenCut;
    }

private:
    PreviewFitState state_ = PreviewFitState::Steady;
};

} // namespace lumivo
