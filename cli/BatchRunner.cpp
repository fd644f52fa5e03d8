#include "cli/BatchRunner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace lumivo::cli {

std::size_t runBatch(const std::vector<PlannedPhoto>& plan, const RunSettings& settings,
                     const JobOptions& options, int jobs, ProgressReporter& progress) {
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> failures{0};
    auto work = [&] {
        for (std::size_t i = next++; i < plan.size(); i = next++) {
            const PlannedPhoto& entry = plan[i];
            if (!entry.error.empty()) {
                ++failures;
                progress.failed(entry.photo, entry.error);
                continue;
            }
            const auto start = std::chrono::steady_clock::now();
            const JobOutcome outcome =
                enhancePhoto(entry.photo, entry.output, entry.type, settings, options);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            if (outcome.ok) {
                if (!outcome.note.empty()) {
                    progress.noted(entry.photo, outcome.note);
                }
                progress.finished(entry.photo, entry.output, took.count());
            } else {
                ++failures;
                progress.failed(entry.photo, outcome.error);
            }
        }
    };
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
