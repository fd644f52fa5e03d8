#include "cli/OutputPlan.h"

#include "files/OutputTarget.h"
#include "imagefiles/ImageWriter.h"
#include "imagefiles/PhotoFile.h"
#include "imagefiles/PhotoFormats.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivo::cli {

namespace {

namespace fs = std::filesystem;

// Why a photo cannot be reached, for stat's or open's errno.
std::string unreachableReason(int error) {
    switch (error) {
    case ENOENT:
        return "no such file";
    case EACCES:
        return "permission denied";
    case ENAMETOOLONG:
        return "the path is too long for the system to open";
    case ELOOP:
        return "its path runs into a loop of symbolic links";
    case ENOTDIR:
        return "a part of its path is not a folder";
    default:
        return std::string("cannot be read: ") + std::strerror(error);
    }
}

std::string inputProblem(const std::string& photo) {
    struct stat st {};
    if (::stat(photo.c_str(), &st) != 0) {
        return unreachableReason(errno);
    }
    if (S_ISDIR(st.st_mode)) {
        return "is a folder, not a photo";
    }
    if (!S_ISREG(st.st_mode)) {
        return "is not a regular file";
    }
    if (::access(photo.c_str(), R_OK) != 0) {
        return errno == EACCES ? "permission denied"
                               : std::string("cannot be read: ") + std::strerror(errno);
    }
    return "";
}

// Why nothing can be written into `folder`, or "".
std::string folderProblem(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        return errno == ENOENT
                   ? "the output folder " + folder + " does not exist"
                   : "cannot use the output folder " + folder + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) {
        return "the output folder " + folder + " is not a folder";
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return "cannot write into the output folder " + folder + ": " + std::strerror(errno);
    }
    return "";
}

} // namespace

std::string outputTypeFor(const std::string& nameOrExtension) {
    const SaveFormat* format = saveFormatNamed(nameOrExtension);
    return format ? std::string(format->name) : std::string();
}

std::string reportFileProblem(const CliOptions& options, const std::vector<PhotoSource>& sources) {
    OutputTargets inputs;
    for (const PhotoSource& source : sources) {
        inputs.addInput(source.path);
    }
    // After the photos: the settings file and the lists, each with its name.
    std::vector<std::string> others;
    if (!options.settingsFile.empty()) {
        inputs.addInput(options.settingsFile);
        others.push_back("the settings file " + options.settingsFile);
    }
    for (const std::string& list : options.filesFrom) {
        if (list != "-") {
            inputs.addInput(list);
            others.push_back("the list " + list);
        }
    }
    const std::string report = "the report file " + options.reportFile;
    const OutputVerdict verdict = inputs.claim(options.reportFile, true);
    switch (verdict.problem) {
    case OutputProblem::IsAnInput:
        return verdict.other < sources.size()
                   ? report + " is the photo " + sources[verdict.other].path + " of this run"
                   : report + " is " + others[verdict.other - sources.size()];
    case OutputProblem::IsAFolder:
        return report + " is a folder";
    case OutputProblem::NotRegular:
        return report + " is not a regular file";
    default:
        return "";
    }
}

std::variant<std::vector<PlannedPhoto>, UsageError> planOutputs(const CliOptions& options) {
    std::vector<PhotoSource> sources;
    for (const std::string& photo : options.photos) {
        sources.push_back({photo, "", ""});
    }
    return planOutputs(options, sources);
}

std::variant<std::vector<PlannedPhoto>, UsageError>
planOutputs(const CliOptions& options, const std::vector<PhotoSource>& sources) {
    std::vector<PlannedPhoto> plan;
    plan.reserve(sources.size());
    if (!options.outputFile.empty()) {
        const std::string type = !options.format.empty()
                                     ? outputTypeFor(options.format)
                                     : outputTypeFor(pathExtension(options.outputFile));
        if (type.empty()) {
            return UsageError{"cannot tell the format of \"" + options.outputFile +
                              "\": end it in " + saveFormatExtensionList() + ", or give -f"};
        }
        plan.push_back({sources.front().path, options.outputFile, type, sources.front().error});
    } else {
        for (const PhotoSource& source : sources) {
            const std::string& photo = source.path;
            std::string type = outputTypeFor(options.format);
            if (type.empty()) {
                type = outputTypeFor(pathExtension(photo));
            }
            if (type.empty()) {
                type = "jpeg";
            }
            const std::string name = deletingPathExtension(lastPathComponent(photo)) + "." +
                                     std::string(extensionForFormat(imageFileFormatForType(type)));
            const bool mirrored = !source.subfolder.empty();
            plan.push_back({photo, (fs::path(options.outputDir) / source.subfolder / name).string(),
                            type, source.error, false, mirrored});
        }
    }

    // Every photo, the settings file and the report are inputs of the run: no
    // output may be any of them, however its path is spelled.
    OutputTargets targets;
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    for (const PlannedPhoto& entry : plan) {
        targets.addInput(entry.photo);
    }
    const std::size_t settingsInput =
        options.settingsFile.empty() ? kNone : targets.addInput(options.settingsFile);
    const std::size_t reportInput =
        options.reportFile.empty() ? kNone : targets.addInput(options.reportFile);
    std::vector<const PlannedPhoto*> claimedBy; // the photo of each claimed output, in order
    std::map<std::string, std::string> folders; // output folder -> why it cannot be used
    for (PlannedPhoto& entry : plan) {
        if (entry.error.empty()) {
            entry.error = inputProblem(entry.photo);
        }
        if (!entry.error.empty()) {
            continue;
        }
        // The folder is checked before any photo is processed.
        const fs::path outputPath(entry.output);
        const std::string folder = !options.outputDir.empty() ? options.outputDir
                                   : outputPath.has_parent_path()
                                       ? outputPath.parent_path().string()
                                       : std::string(".");
        if (!folders.count(folder)) {
            folders[folder] = folderProblem(folder);
        }
        if (!folders[folder].empty()) {
            entry.error = folders[folder];
            continue;
        }
        OutputVerdict verdict = targets.claim(entry.output, options.overwrite);
        if (verdict.problem == OutputProblem::Exists && options.skipExisting) {
            // Claimed all the same: a later photo of the run with the same
            // output fails as it did in the run that wrote it.
            verdict = targets.claim(entry.output, true);
            entry.skip = verdict.ok();
        }
        const std::string output = "the output " + entry.output;
        switch (verdict.problem) {
        case OutputProblem::None:
            claimedBy.push_back(&entry);
            break;
        case OutputProblem::IsAnInput:
            entry.error = verdict.other == settingsInput
                              ? output + " would replace the settings file " + options.settingsFile
                          : verdict.other == reportInput
                              ? output + " would replace the report file " + options.reportFile
                          : &plan[verdict.other] == &entry
                              ? output + " would replace the photo itself"
                              : output + " would replace the photo " + plan[verdict.other].photo +
                                    " of this run";
            break;
        case OutputProblem::AlreadyClaimed:
            entry.error = output + " is already written for " + claimedBy[verdict.other]->photo;
            break;
        case OutputProblem::IsAFolder:
            entry.error = output + " is a folder";
            break;
        case OutputProblem::NotRegular:
            entry.error = output + " is not a regular file; only regular files are replaced";
            break;
        case OutputProblem::Exists:
            entry.error = output + " exists (use --overwrite to replace it)";
            break;
        }
    }
    return plan;
}

} // namespace lumivo::cli
