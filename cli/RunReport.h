// The --report file: one JSON line per photo, appended as each photo ends.
#pragma once

#include <mutex>
#include <string>

namespace lumivo::cli {

struct ReportLine {
    std::string input;
    std::string output;
    std::string status; // "ok", "failed" or "skipped"
    std::string reason; // why it failed or was skipped; a warning for "ok"; or ""
    double seconds = 0.0;
};

// The line as it is written, newline included:
// {"input":"...","output":"...","status":"ok","reason":"","seconds":1.234}
std::string reportLineText(const ReportLine& line);

// Opens `path` for appending (created with mode 0666 less the umask). Each
// line goes to the file in one write(2) of an O_APPEND descriptor, so a line
// is in the file as soon as its photo has ended (a crash of the process loses
// none of them), lines of several threads or processes never interleave
// within a line, and an earlier run's lines are kept.
class RunReport {
public:
    explicit RunReport(const std::string& path);
    ~RunReport();
    RunReport(const RunReport&) = delete;
    RunReport& operator=(const RunReport&) = delete;

    // Empty when the file is open and every line so far was written.
    std::string error() const;

    void record(const ReportLine& line);

private:
    std::string path_;
    int fd_ = -1;
    std::string error_;
    mutable std::mutex mutex_;
};

} // namespace lumivo::cli
