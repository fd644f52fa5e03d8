// The editor's mode: which requests start, which wait, and in what order the
// waiting work is taken up.
#include "editor/RunState.h"

#include <gtest/gtest.h>
#include <vector>

namespace lumivo {
namespace {

TEST(RunState, ARunGoesThroughItsModesAndRefusesASecondStart) {
    RunState state;
    EXPECT_EQ(state.mode(), EditorMode::Idle);
    ASSERT_TRUE(state.beginRun(/*measureFirst=*/true));
    EXPECT_EQ(state.mode(), EditorMode::Measuring);
    EXPECT_FALSE(state.beginRun(false));
    EXPECT_FALSE(state.beginDecoding());
    state.rateMeasured();
    EXPECT_EQ(state.mode(), EditorMode::Running);
    EXPECT_FALSE(state.beginRun(false));
    state.delivered();
    EXPECT_EQ(state.mode(), EditorMode::Refreshing);
    // While the result is composed a new run is accepted; the end of the
    // composition then leaves that run alone.
    ASSERT_TRUE(state.beginRun(false));
    state.finished();
    EXPECT_EQ(state.mode(), EditorMode::Running);
    state.delivered();
    state.finished();
    EXPECT_EQ(state.mode(), EditorMode::Idle);
}

TEST(RunState, DecodingHoldsRunsAndOtherOpens) {
    RunState state;
    ASSERT_TRUE(state.beginDecoding());
    EXPECT_TRUE(state.busy());
    EXPECT_FALSE(state.beginRun(false));
    EXPECT_FALSE(state.beginDecoding());
    state.finished(); // not a run's end: still decoding
    EXPECT_EQ(state.mode(), EditorMode::Decoding);
    state.decoded();
    EXPECT_EQ(state.mode(), EditorMode::Idle);
}

TEST(RunState, DeferredWorkIsTakenMostFarReachingFirstAndOnlyWhenFree) {
    struct Case {
        const char* name;
        std::vector<DeferredWork> asked;
        bool open;
        DeferredWork taken;
    };
    const Case cases[] = {
        {"one more run", {DeferredWork::Run}, false, DeferredWork::Run},
        {"a cut covers a run", {DeferredWork::Run, DeferredWork::Cut}, false, DeferredWork::Cut},
        {"a refit covers a later cut",
         {DeferredWork::Refit, DeferredWork::Cut},
         false,
         DeferredWork::Refit},
        {"an open covers everything",
         {DeferredWork::Refit, DeferredWork::Run},
         true,
         DeferredWork::Open},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunState state;
        ASSERT_TRUE(state.beginRun(false));
        for (DeferredWork w : c.asked) {
            state.defer(w);
        }
        if (c.open) {
            state.deferOpen("/photos/next.jpg");
        }
        EXPECT_EQ(state.takeDeferred().work, DeferredWork::None) << "taken while running";
        state.delivered();
        const RunState::Next next = state.takeDeferred();
        EXPECT_EQ(next.work, c.taken);
        EXPECT_EQ(next.path, c.open ? "/photos/next.jpg" : "");
        EXPECT_FALSE(state.hasDeferred()) << "what the taken work covers is dropped";
    }
}

TEST(RunState, ExportingIsKeptApartFromTheMode) {
    RunState state;
    state.setExporting(true);
    EXPECT_TRUE(state.exporting());
    ASSERT_TRUE(state.beginRun(true));
    state.delivered();
    EXPECT_TRUE(state.exporting()) << "cleared by the delivery of the export, not the mode";
    state.setExporting(false);
    EXPECT_FALSE(state.exporting());
}

} // namespace
} // namespace lumivo
