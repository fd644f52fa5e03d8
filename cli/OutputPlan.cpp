#include "cli/OutputPlan.h"

#include "engine/OutputTarget.h"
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

std::variant<std::vector<PlannedPhoto>, UsageError> planOutputs(const CliOptions& options) {
    std::vector<PlannedPhoto> plan;
    if (!options.outputFile.empty()) {
        const std::string type = !options.format.empty()
                                     ? outputTypeFor(options.format)
                                     : outputTypeFor(pathExtension(options.outputFile));
        if (type.empty()) {
            return UsageError{"cannot tell the format of \"" + options.outputFile +
                              "\": end it in " + saveFormatExtensionList() + ", or give -f"};
        }
        plan.push_back({options.photos.front(), options.outputFile, type, ""});
    } else {
        for (const std::string& photo : options.photos) {
            std::string type = outputTypeFor(options.format);
            if (type.empty()) {
                type = outputTypeFor(pathExtension(photo));
            }
            if (type.empty()) {
                type = "jpeg";
            }
            const std::string name = deletingPathExtension(lastPathComponent(photo)) + "." +
                                     std::string(extensionForFormat(imageFileFormatForType(type)));
            plan.push_back({photo, (fs::path(options.outputDir) / name).string(), type, ""});
        }
    }

    // Every photo and the settings file are inputs of the run: no output may
    // be any of them, however its path is spelled.
    OutputTargets targets;
    for (const PlannedPhoto& entry : plan) {
        targets.addInput(entry.photo);
    }
    const std::size_t settingsInput =
        options.settingsFile.empty() ? plan.size() : targets.addInput(options.settingsFile);
    std::vector<const PlannedPhoto*> claimedBy; // the photo of each claimed output, in order
    std::map<std::string, std::string> folders; // output folder -> why it cannot be used
    for (PlannedPhoto& entry : plan) {
        entry.error = inputProblem(entry.photo);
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
        const OutputVerdict verdict = targets.claim(entry.output, options.overwrite);
        const std::string output = "the output " + entry.output;
        switch (verdict.problem) {
        case OutputProblem::None:
            claimedBy.push_back(&entry);
            break;
        case OutputProblem::IsAnInput:
            entry.error = verdict.other == settingsInput
                              ? output + " would replace the settings file " + options.settingsFile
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
