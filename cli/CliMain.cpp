#include "cli/CliMain.h"

#include "cli/BatchRunner.h"
#include "cli/CliOptions.h"
#include "cli/MemoryGate.h"
#include "cli/OutputPlan.h"
#include "cli/PhotoList.h"
#include "cli/Progress.h"
#include "cli/RunReport.h"
#include "cli/RunSettings.h"
#include "model/SettingArchive.h"

#include <memory>

#ifndef LUMIVO_VERSION
#define LUMIVO_VERSION "unknown"
#endif

namespace lumivo::cli {

std::string helpText() {
    return R"(Usage: lumivo-cli [options] PHOTO...
       lumivo-cli [options] -r FOLDER... | --files-from LIST
Enhances photos as the Lumivo editor's export does: the smart enhancement
(HDR step and contrast enhancement), then the manual adjustments of a settings
record, written with the photo's pixel size, orientation and metadata.

)" + optionsHelp() +
           R"(
Without --settings the record is the editor's panel right after a photo is
loaded: )" +
           loadValuesHelp() +
           R"(, every other
amount neutral. A settings file is a property list mapping field names to
typed values (see docs/settings-file.md); a field the file leaves out reads
as 0, so write neutral values (highlightAmmount 100, saturateAmmount 50)
explicitly.

Exit status: 0 when every photo was written or skipped, 1 when some failed (one line
"lumivo-cli: PHOTO: reason" each on the error stream), 2 for a usage error.
A failed photo leaves no output file and no temporary file behind.
)";
}

int runCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool progressBar) {
    const ParseResult parsed = parseArguments(args);
    if (std::holds_alternative<ShowHelp>(parsed)) {
        std::fputs(helpText().c_str(), out);
        return kAllWritten;
    }
    if (std::holds_alternative<ShowVersion>(parsed)) {
        std::fprintf(out, "lumivo-cli %s\n", LUMIVO_VERSION);
        return kAllWritten;
    }
    if (const auto* usage = std::get_if<UsageError>(&parsed)) {
        std::fprintf(err, "lumivo-cli: %s\nTry 'lumivo-cli --help' for more information.\n",
                     printable(usage->message).c_str());
        return kUsageError;
    }
    const CliOptions& options = std::get<CliOptions>(parsed);

    RunSettings settings;
    try {
        settings = buildRunSettings(options);
    } catch (const SettingsFileError& e) {
        std::fprintf(err, "lumivo-cli: %s\n", printable(e.what()).c_str());
        return kUsageError;
    } catch (const SettingsError& e) {
        std::fprintf(err, "lumivo-cli: %s\n", printable(e.what()).c_str());
        return kUsageError;
    }

    const auto usageError = [&](const std::string& message) {
        std::fprintf(err, "lumivo-cli: %s\n", printable(message).c_str());
        return kUsageError;
    };
    auto gathered = gatherPhotos(options, stdin);
    if (const auto* usage = std::get_if<UsageError>(&gathered)) {
        return usageError(usage->message);
    }
    auto& sources = std::get<std::vector<PhotoSource>>(gathered);
    if (options.shard) {
        sources = keepShard(std::move(sources), *options.shard);
    }
    if (!options.reportFile.empty()) {
        if (std::string problem = reportFileProblem(options, sources); !problem.empty()) {
            return usageError(problem);
        }
    }
    const auto planned = planOutputs(options, sources);
    if (const auto* usage = std::get_if<UsageError>(&planned)) {
        return usageError(usage->message);
    }
    const auto& plan = std::get<std::vector<PlannedPhoto>>(planned);
    std::unique_ptr<RunReport> report;
    if (!options.reportFile.empty()) {
        report = std::make_unique<RunReport>(options.reportFile);
        if (!report->error().empty()) {
            return usageError(report->error());
        }
    }

    ProgressReporter progress(out, err, progressBar, plan.size());
    // Parallel photos share the memory that is free now.
    MemoryGate memory(options.jobs > 1 ? availableMemory() : 0);
    const std::size_t failures = runBatch(plan, settings,
                                          {.quality = options.quality,
                                           .overwrite = options.overwrite,
                                           .memory = &memory,
                                           .keepDeep = options.depth == 16},
                                          options.jobs, progress, report.get());
    progress.close();
    if (report && !report->error().empty()) {
        std::fprintf(err, "lumivo-cli: %s\n", printable(report->error()).c_str());
        return kSomeFailed;
    }
    return failures == 0 ? kAllWritten : kSomeFailed;
}

} // namespace lumivo::cli
