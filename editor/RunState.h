// RunState: the editor's one mode and the work that waits for a run.
//
// A run goes Measuring (only when the engine rate must be measured first),
// Running, then Refreshing while its result is composed; new requests are
// accepted again from Refreshing on. Opening a photo goes through Decoding
// while the file is read off the main thread. Whatever the user asks for
// while the editor is busy is not dropped: it is remembered here and taken,
// the most far-reaching first, when the editor is free again.
#pragma once

#include <string>

namespace lumivo {

enum class EditorMode {
    Idle,       // nothing pending; a request starts at once
    Decoding,   // an opened photo is being read and decoded
    Measuring,  // the engine rate is measured before the run
    Running,    // a run works off the main thread
    Refreshing, // the result is being composed; requests are accepted
};

// What waits for the editor to be free, from the most far-reaching.
enum class DeferredWork {
    None,
    Open,  // another photo: replaces everything below
    Refit, // the view changed size or zoom: fit, cut and run again
    Cut,   // the visible part is cut anew, then run
    Run,   // one more run with the panel's values of that moment
};

class RunState {
public:
    EditorMode mode() const { return mode_; }
    // A run has been accepted and has not delivered yet.
    bool runInProgress() const {
        return mode_ == EditorMode::Measuring || mode_ == EditorMode::Running;
    }
    // Requests must wait: a run or a decode is going on.
    bool busy() const { return runInProgress() || mode_ == EditorMode::Decoding; }

    // The next run (or the one in progress) makes the full-resolution result.
    bool exporting() const { return exporting_; }
    void setExporting(bool exporting) { exporting_ = exporting; }

    // Starts a run when the editor is not busy: Measuring when the rate must
    // be measured first, else Running. Returns false (nothing changes) when busy.
    bool beginRun(bool measureFirst);
    // Measuring → Running.
    void rateMeasured();
    // Measuring or Running → Refreshing: the run has handed over its result,
    // or ended without one.
    void delivered();
    // Refreshing → Idle: the result is on screen. A run accepted meanwhile
    // is not affected.
    void finished();

    // Idle or Refreshing → Decoding; false when busy.
    bool beginDecoding();
    // Decoding → Idle.
    void decoded();

    // Work asked for while busy.
    void defer(DeferredWork work);
    void deferOpen(std::string path);
    bool hasDeferred() const { return pending_ != DeferredWork::None; }
    DeferredWork pending() const { return pending_; }

    struct Next {
        DeferredWork work = DeferredWork::None;
        std::string path; // for Open
    };
    // Takes the most far-reaching deferred work and drops what it covers
    // (an open covers a refit, a refit a cut, a cut a run). None while busy.
    Next takeDeferred();

private:
    EditorMode mode_ = EditorMode::Idle;
    bool exporting_ = false;
    DeferredWork pending_ = DeferredWork::None;
    std::string openPath_;
};

} // namespace lumivo
