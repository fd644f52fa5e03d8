#include "cli/OutputPlan.h"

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

// A path for comparing outputs: absolute and without "." or ".." parts.
std::string comparable(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return (ec ? fs::path(path) : absolute).lexically_normal().string();
}

std::string inputProblem(const std::string& photo) {
    struct stat st {};
    if (::stat(photo.c_str(), &st) != 0) {
        return errno == EACCES ? "permission denied" : "no such file";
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

    std::map<std::string, std::string> claimed; // output -> the photo that writes it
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
        std::error_code ec;
        if (fs::equivalent(entry.photo, entry.output, ec) ||
            comparable(entry.photo) == comparable(entry.output)) {
            entry.error = "the output " + entry.output + " would replace the photo itself";
            continue;
        }
        const std::string key = comparable(entry.output);
        if (const auto it = claimed.find(key); it != claimed.end()) {
            entry.error = "the output " + entry.output + " is already written for " + it->second;
            continue;
        }
        struct stat st {};
        if (!options.overwrite && ::lstat(entry.output.c_str(), &st) == 0) {
            entry.error = "the output " + entry.output + " exists (use --overwrite to replace it)";
            continue;
        }
        claimed.emplace(key, entry.photo);
    }
    return plan;
}

} // namespace lumivo::cli
