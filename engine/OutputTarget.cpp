#include "engine/OutputTarget.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace lumivo {

namespace {

// The absolute path of a file that is not there: the real path of its folder
// and its name; the lexically tidied absolute path when the folder cannot be
// resolved either (nothing can be written there then anyway).
std::string resolvedPath(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path absolute = fs::absolute(fs::path(path), ec);
    if (ec) {
        absolute = fs::path(path);
    }
    absolute = absolute.lexically_normal();
    const fs::path name = absolute.filename();
    const std::unique_ptr<char, decltype(&std::free)> folder(
        ::realpath(absolute.parent_path().c_str(), nullptr), &std::free);
    if (folder == nullptr || name.empty()) {
        return absolute.string();
    }
    return (fs::path(folder.get()) / name).string();
}

} // namespace

bool FileIdentity::sameFileAs(const FileIdentity& other) const {
    // A file that appeared since one of the two was looked at is matched by
    // its path.
    if (exists && other.exists) {
        return device == other.device && inode == other.inode;
    }
    return resolved == other.resolved;
}

FileIdentity identifyFile(const std::string& path) {
    FileIdentity identity;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 || ::lstat(path.c_str(), &st) == 0) {
        identity.exists = true;
        identity.regular = S_ISREG(st.st_mode);
        identity.folder = S_ISDIR(st.st_mode);
        identity.device = st.st_dev;
        identity.inode = st.st_ino;
    }
    identity.resolved = resolvedPath(path);
    return identity;
}

std::size_t OutputTargets::addInput(const std::string& path) {
    inputs_.push_back(identifyFile(path));
    return inputs_.size() - 1;
}

OutputVerdict OutputTargets::claim(const std::string& output, bool replaceExisting) {
    const FileIdentity identity = identifyFile(output);
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
        if (identity.sameFileAs(inputs_[i])) {
            return {OutputProblem::IsAnInput, i};
        }
    }
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
        if (identity.sameFileAs(outputs_[i])) {
            return {OutputProblem::AlreadyClaimed, i};
        }
    }
    if (identity.folder) {
        return {OutputProblem::IsAFolder, 0};
    }
    if (identity.exists && !identity.regular) {
        return {OutputProblem::NotRegular, 0};
    }
    if (identity.exists && !replaceExisting) {
        return {OutputProblem::Exists, 0};
    }
    outputs_.push_back(identity);
    return {};
}

} // namespace lumivo
