#include "editor/RunTracker.h"

#include <utility>

namespace lumivo {

void RunTracker::photoLoaded(PictureRef photo) {
    photo_ = std::move(photo);
    photoSerial_ = nextSerial_++;
    engineCache_.clear();
    // The last cut was of another photo: no run may take it for this one.
    cut_.reset();
    cutSerial_ = 0;
}

void RunTracker::cutMade(PictureRef cut) {
    cut_ = std::move(cut);
    cutSerial_ = nextSerial_++;
}

RunTicket RunTracker::startRun(bool exporting, const RunSwitches& switches,
                               const PanelValues& values) {
    RunTicket ticket;
    ticket.exporting = exporting;
    ticket.input = exporting ? photo_ : cut_;
    const std::uint64_t serial = !ticket.input ? 0 : exporting ? photoSerial_ : cutSerial_;
    ticket.key = engineCacheKey(serial, switches);
    ticket.engineOutput = serial != 0 ? engineCache_.find(ticket.key) : nullptr;
    ++runCount_;
    if (exporting) {
        ++exportRunCount_;
    } else {
        runSerial_ = serial;
        runValues_ = values;
    }
    return ticket;
}

void RunTracker::keepEngineOutput(const RunTicket& ticket, const PictureRef& output) {
    if (output && !ticket.engineOutput && ticket.key.pictureSerial != 0) {
        engineCache_.store(ticket.key, output);
    }
}

RunVerdict RunTracker::verdict(const PanelValues& current) const {
    if (runSerial_ != 0 && runSerial_ != cutSerial_) {
        return RunVerdict::Drop;
    }
    return runValues_ == current ? RunVerdict::Show : RunVerdict::ShowThenRun;
}

} // namespace lumivo
