#include "cli/RunReport.h"

#include "cli/JsonText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace lumivo::cli {

std::string reportLineText(const ReportLine& line) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", line.seconds);
    return "{\"input\":" + jsonString(line.input) + ",\"output\":" + jsonString(line.output) +
           ",\"status\":" + jsonString(line.status) + ",\"reason\":" + jsonString(line.reason) +
           ",\"seconds\":" + seconds + "}\n";
}

RunReport::RunReport(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ < 0) {
        error_ = "cannot open the report " + path + ": " + std::strerror(errno);
    }
}

RunReport::~RunReport() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::string RunReport::error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

void RunReport::record(const ReportLine& line) {
    const std::string text = reportLineText(line);
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0 || !error_.empty()) {
        return;
    }
    // A short write leaves a partial line; the next line would start in its
    // middle, so the report stops there and the run says so.
    ssize_t written = 0;
    do {
        written = ::write(fd_, text.data(), text.size());
    } while (written < 0 && errno == EINTR);
    if (written != static_cast<ssize_t>(text.size())) {
        error_ = "cannot write the report " + path_ + ": " +
                 (written < 0 ? std::strerror(errno) : "the disk is full");
    }
}

} // namespace lumivo::cli
