#include "cli/Progress.h"

namespace lumivo::cli {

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
    std::fprintf(out_, "[%zu/%zu] %s -> %s (%.1f s)\n", done_, total_, photo.c_str(),
                 output.c_str(), seconds);
    std::fflush(out_);
    drawBar();
}

void ProgressReporter::failed(const std::string& photo, const std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    ++failed_;
    clearBar();
    std::fprintf(err_, "lumivo-cli: %s: %s\n", photo.c_str(), reason.c_str());
    std::fflush(err_);
    drawBar();
}

void ProgressReporter::noted(const std::string& photo, const std::string& note) {
    std::lock_guard<std::mutex> lock(mutex_);
    clearBar();
    std::fprintf(err_, "lumivo-cli: %s: %s\n", photo.c_str(), note.c_str());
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
