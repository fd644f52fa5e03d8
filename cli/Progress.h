// What lumivo-cli tells while it works: one line per finished photo on the
// standard output, one line per failed photo on the error stream, and a
// progress bar on the error stream when that is a terminal.
#pragma once

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>

namespace lumivo::cli {

// `text` as one line: control characters written as escapes (\n, \r, \t,
// \xHH) and backslashes doubled, so that a file name that holds a newline can
// neither end the line early nor pass for a line of its own.
std::string printable(const std::string& text);

class ProgressReporter {
public:
    // `bar`: draw a progress bar on `err` (only when it is a terminal).
    ProgressReporter(std::FILE* out, std::FILE* err, bool bar, std::size_t total);

    void finished(const std::string& photo, const std::string& output, double seconds);
    void failed(const std::string& photo, const std::string& reason);
    // A photo whose output was there already (--skip-existing).
    void skipped(const std::string& photo, const std::string& output);
    // A photo that was written with something left out ("lumivo-cli: PHOTO: warning: ...").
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
