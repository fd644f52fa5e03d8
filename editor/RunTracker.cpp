#include "editor/RunTracker.h"

#include <utility>

namespace lumivo {

void RunTracker::photoLoaded(PictureRef photo) {
    photo_ = std::move(photo);
    photoSerial_ = nextSerial_++;
    engineCache_.clear();
    // The last cut was of another photo: no run may take it for this one.
    cut_.reset();
    cutPath_.clear();
    cutSerial_ = 0;
}

void RunTracker::cutMade(PictureRef cut, std::string path) {
    cut_ = std::move(cut);
    cutPath_ = std::move(path);
    cutSerial_ = nextSerial_++;
}

RunTicket RunTracker::startRun(bool exporting, const std::string& path, const RunSwitches& switches,
                               const PanelValues& values) {
    RunTicket ticket;
    ticket.exporting = exporting;
    // The picture of the file is in memory already: the photo as loaded, or
    // the cut last written to the processing file.
    const bool haveCut = !exporting && cut_ && path == cutPath_;
    ticket.input = exporting ? photo_ : haveCut ? cut_ : nullptr;
    const std::uint64_t serial = exporting ? photoSerial_ : haveCut ? cutSerial_ : 0;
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
