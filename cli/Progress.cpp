#include "cli/Progress.h"

namespace lumivo::cli {

std::string printable(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            shown += "\\\\";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            static const char digits[] = "0123456789abcdef";
            shown += "\\x";
            shown += digits[byte >> 4];
            shown += digits[byte & 15];
        } else {
            shown += c;
        }
    }
    return shown;
}

ProgressReporter::ProgressReporter(std::FILE* out, std::FILE* err, bool bar, std::size_t total)
    : out_(out), err_(err), bar_(bar), total_(total) {
    std::lock_guard<std::mutex> lock(mutex_);
    drawBar();
}

void ProgressReporter::finished(const std::string& photo, const std::string& output,
                                double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    clearBar();
    std::fprintf(out_, "[%zu/%zu] %s -> %s (%.1f s)\n", done_, total_, printable(photo).c_str(),
                 printable(output).c_str(), seconds);
    std::fflush(out_);
    drawBar();
}

void ProgressReporter::failed(const std::string& photo, const std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    ++failed_;
    clearBar();
    std::fprintf(err_, "lumivo-cli: %s: %s\n", printable(photo).c_str(), printable(reason).c_str());
    std::fflush(err_);
    drawBar();
}

void ProgressReporter::skipped(const std::string& photo, const std::string& output) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    clearBar();
    std::fprintf(out_, "[%zu/%zu] %s -> %s (skipped: the output exists)\n", done_, total_,
                 printable(photo).c_str(), printable(output).c_str());
    std::fflush(out_);
    drawBar();
}

void ProgressReporter::noted(const std::string& photo, const std::string& note) {
    std::lock_guard<std::mutex> lock(mutex_);
    clearBar();
    std::fprintf(err_, "lumivo-cli: %s: warning: %s\n", printable(photo).c_str(),
                 printable(note).c_str());
    std::fflush(err_);
    drawBar();
}

void ProgressReporter::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    clearBar();
    bar_ = false;
}

std::size_t ProgressReporter::failures() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

void ProgressReporter::clearBar() {
    if (bar_) {
        std::fputs("\r\033[K", err_);
        std::fflush(err_);
    }
}

void ProgressReporter::drawBar() {
    if (!bar_ || total_ == 0) {
        return;
    }
    constexpr std::size_t width = 30;
    const std::size_t filled = done_ * width / total_;
    std::string bar(filled, '#');
    bar.append(width - filled, '.');
    std::fprintf(err_, "[%s] %zu/%zu", bar.c_str(), done_, total_);
    if (failed_ > 0) {
        std::fprintf(err_, " (%zu failed)", failed_);
    }
    std::fflush(err_);
}

} // namespace lumivo::cli
