// What lumivo-cli tells while it works: one line per finished photo on the
// standard output, one line per failed photo on the error stream, and a
// progress bar on the error stream when that is a terminal.
#pragma once

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>

namespace lumivo::cli {

class ProgressReporter {
public:
    // `bar`: draw a progress bar on `err` (only when it is a terminal).
    ProgressReporter(std::FILE* out, std::FILE* err, bool bar, std::size_t total);

    void finished(const std::string& photo, const std::string& output, double seconds);
    void failed(const std::string& photo, const std::string& reason);
    // A written photo's note on the error stream (what it could not keep).
    void noted(const std::string& photo, const std::string& note);
    // Removes the bar.
    void close();

    std::size_t failures() const;

private:
    void clearBar();
    void drawBar();

    std::FILE* out_;
    std::FILE* err_;
    bool bar_;
    std::size_t total_;
    std::size_t done_ = 0;
    std::size_t failed_ = 0;
    mutable std::mutex mutex_;
};

} // namespace lumivo::cli
