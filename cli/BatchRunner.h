// Runs the photos of a lumivo-cli run, several at once when asked.
#pragma once

#include "cli/OutputPlan.h"
#include "cli/PhotoJob.h"
#include "cli/Progress.h"
#include "cli/RunReport.h"

#include <vector>

namespace lumivo::cli {

// Processes every planned photo with up to `jobs` photos at a time and
// reports each one to `progress` and, when given, to `report` as it finishes
// (photos refused by the plan are reported without being processed, skipped
// ones as skipped). A photo found in a subfolder gets its output folder made
// first. Returns the number of failures.
std::size_t runBatch(const std::vector<PlannedPhoto>& plan, const RunSettings& settings,
                     const JobOptions& options, int jobs, ProgressReporter& progress,
                     RunReport* report = nullptr);

} // namespace lumivo::cli
