// RunTracker: which picture a run is made from, and whether its result is
// still what the preview should show when it arrives.
//
// Every picture the editor runs gets a serial number: the loaded photo (for
// saving) and each new cut of the preview, which stays in memory. A
// run remembers the serial and the panel values it started with. Its result
// is shown only when it was made from the current cut; when the panel moved
// on during the run, it is shown for now and one more run follows. The
// engine's output of a save run is kept per picture and switches, so that a
// save after an adjustment re-runs only the adjustments; the preview's stages
// are kept by the preview pipeline, which knows the cut by its serial.
// Widget-free: the editor asks, and does what the answer says.
#pragma once

#include "editor/EngineOutputCache.h"
#include "editor/EnhanceRun.h"
#include "model/PanelValues.h"
#include "platform/Picture.h"

#include <cstdint>

namespace lumivo {

// What a run is made from, fixed when it starts.
struct RunTicket {
    bool exporting = false;
    // The picture in memory that the run reads. Null for a preview run before
    // any cut (it has nothing to run on), and for a save run before a photo
    // was loaded (it decodes the photo's file).
    PictureRef input;
    // The engine's kept output for that picture and these switches, or null.
    PictureRef engineOutput;
    // Serial 0 names no picture: such a run neither uses nor fills the cache.
    EngineCacheKey key;
};

// What becomes of a preview run's result.
enum class RunVerdict {
    Show,        // made for the current cut and panel values
    ShowThenRun, // the current cut, older values: shown now, a run follows
    Drop,        // made for a cut that is no longer shown; a run follows
};

class RunTracker {
public:
    // A photo was loaded: it gets a serial; kept outputs and the last cut are forgotten.
    void photoLoaded(PictureRef photo);
    // A new cut of the photo was made for the preview: it gets a serial of its
    // own, so no engine output kept for an earlier cut serves it.
    void cutMade(PictureRef cut);

    PictureRef photo() const { return photo_; }
    // The latest cut, or null.
    PictureRef cut() const { return cut_; }

    // Starts a run on the photo (exporting) or on the latest cut.
    RunTicket startRun(bool exporting, const RunSwitches& switches, const PanelValues& values);
    // Keeps what the engine made for a ticket that found no kept output.
    void keepEngineOutput(const RunTicket& ticket, const PictureRef& output);
    // The verdict on the latest preview run's result, given the panel's values now.
    RunVerdict verdict(const PanelValues& current) const;

    int runCount() const { return runCount_; }
    int exportRunCount() const { return exportRunCount_; }

private:
    std::uint64_t nextSerial_ = 1;
    PictureRef photo_;
    std::uint64_t photoSerial_ = 0;
    PictureRef cut_;
    std::uint64_t cutSerial_ = 0;
    std::uint64_t runSerial_ = 0;
    PanelValues runValues_;
    EngineOutputCache engineCache_;
    int runCount_ = 0;
    int exportRunCount_ = 0;
};

} // namespace lumivo
