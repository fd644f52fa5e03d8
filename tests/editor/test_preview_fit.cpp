// The preview view's state between a change of size or zoom and its run.
#include "editor/PreviewFit.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lumivo {
namespace {

enum class Event { SizeChanged, ResizeStep, ResizeEnded, ScalingStarted, Cut, Scaled, RunStarted };

struct Sequence {
    const char* name;
    std::vector<Event> events;
    PreviewFitState end;
    // What the last Cut and Scaled events answered ("" when not asked).
    std::string answers;
};

TEST(PreviewFitTest, SequencesOfViewChanges) {
    using E = Event;
    using S = PreviewFitState;
    const Sequence sequences[] = {
        {"nothing happened", {}, S::Steady, ""},
        {"a run in a steady view", {E::RunStarted}, S::Steady, ""},
        {"a cut in a steady view is made at once", {E::Cut}, S::Steady, "n"},
        {"zoom step: changed, scaled, cut, run",
         {E::SizeChanged, E::ScalingStarted, E::Scaled, E::Cut, E::RunStarted},
         S::Steady,
         "nn"},
        {"a cut during the scaling waits for it",
         {E::SizeChanged, E::ScalingStarted, E::Cut, E::Scaled},
         S::Changed,
         "yy"},
        {"two cuts during the scaling: one waits",
         {E::ScalingStarted, E::Cut, E::Cut},
         S::ScalingThenCut,
         "yy"},
        {"a second scaling keeps the waiting cut",
         {E::ScalingStarted, E::Cut, E::ScalingStarted, E::Scaled},
         S::Changed,
         "yy"},
        {"a run during the scaling does not end it",
         {E::ScalingStarted, E::RunStarted},
         S::Scaling,
         ""},
        {"the style waits until the run after the change",
         {E::SizeChanged, E::Scaled},
         S::Changed,
         "n"},
        {"live resize", {E::ResizeStep, E::ResizeStep}, S::Resizing, ""},
        {"a run during a live resize leaves it resizing",
         {E::ResizeStep, E::RunStarted},
         S::Resizing,
         ""},
        {"a size change during a live resize stays resizing",
         {E::ResizeStep, E::SizeChanged},
         S::Resizing,
         ""},
        {"resize ended: changed until its run",
         {E::ResizeStep, E::ResizeEnded, E::ScalingStarted, E::Scaled, E::Cut, E::RunStarted},
         S::Steady,
         "nn"},
        {"a resize step while a cut waits for the scaling keeps the cut",
         {E::ScalingStarted, E::Cut, E::ResizeStep, E::Scaled},
         S::Changed,
         "yy"},
        {"resize end without a resize changes nothing", {E::ResizeEnded}, S::Steady, ""},
    };
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.name);
        PreviewFit fit;
        std::string answers;
        for (const Event e : s.events) {
            switch (e) {
            case E::SizeChanged:
                fit.sizeChanged();
                break;
            case E::ResizeStep:
                fit.liveResizeStep();
                break;
            case E::ResizeEnded:
                fit.liveResizeEnded();
                break;
            case E::ScalingStarted:
                fit.scalingStarted();
                break;
            case E::Cut:
                answers += fit.cutMustWait() ? 'y' : 'n';
                break;
            case E::Scaled:
                answers += fit.scaled() ? 'y' : 'n';
                break;
            case E::RunStarted:
                fit.runStarted();
                break;
            }
        }
        EXPECT_EQ(fit.state(), s.end);
        EXPECT_EQ(answers, s.answers);
        EXPECT_EQ(fit.changing(), s.end != S::Steady);
        EXPECT_EQ(fit.resizing(), s.end == S::Resizing);
        EXPECT_EQ(fit.scaling(), s.end == S::Scaling || s.end == S::ScalingThenCut);
    }
}

} // namespace
} // namespace lumivo
