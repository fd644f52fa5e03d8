#include "cli/BatchRunner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace lumivo::cli {

namespace {

constexpr const char* kSkipReason = "the output exists";

// Makes the folder of a mirrored photo's output; the reason when it cannot.
std::string makeOutputFolder(const PlannedPhoto& entry) {
    if (!entry.mirrored) {
        return "";
    }
    const std::filesystem::path folder = std::filesystem::path(entry.output).parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return ec ? "cannot make the output folder " + folder.string() + ": " + ec.message() : "";
}

JobOutcome runOne(const PlannedPhoto& entry, const RunSettings& settings,
                  const JobOptions& options) {
    if (std::string problem = makeOutputFolder(entry); !problem.empty()) {
        return {false, std::move(problem)};
    }
    return enhancePhoto(entry.photo, entry.output, entry.type, settings, options);
}

} // namespace

std::size_t runBatch(const std::vector<PlannedPhoto>& plan, const RunSettings& settings,
                     const JobOptions& options, int jobs, ProgressReporter& progress,
                     RunReport* report) {
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> failures{0};
    const auto record = [&](const PlannedPhoto& entry, const char* status, std::string reason,
                            double seconds) {
        if (report) {
            report->record({entry.photo, entry.output, status, std::move(reason), seconds});
        }
    };
    auto work = [&] {
        for (std::size_t i = next++; i < plan.size(); i = next++) {
            const PlannedPhoto& entry = plan[i];
            if (!entry.error.empty()) {
                ++failures;
                progress.failed(entry.photo, entry.error);
                record(entry, "failed", entry.error, 0.0);
                continue;
            }
            if (entry.skip) {
                progress.skipped(entry.photo, entry.output);
                record(entry, "skipped", kSkipReason, 0.0);
                continue;
            }
            const auto start = std::chrono::steady_clock::now();
            const JobOutcome outcome = runOne(entry, settings, options);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            if (outcome.ok) {
                if (!outcome.note.empty()) {
                    progress.noted(entry.photo, outcome.note);
                }
                progress.finished(entry.photo, entry.output, took.count());
                record(entry, "ok", outcome.note, took.count());
            } else {
                ++failures;
                progress.failed(entry.photo, outcome.error);
                record(entry, "failed", outcome.error, took.count());
            }
        }
    };
    if (plan.empty()) {
        return 0;
    }
    const std::size_t threads =
        std::clamp<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), 1, plan.size());
    if (threads <= 1) {
        work();
    } else {
        std::vector<std::jthread> workers;
        for (std::size_t t = 0; t < threads; ++t) {
            workers.emplace_back(work);
        }
    }
    return failures;
}

} // namespace lumivo::cli
