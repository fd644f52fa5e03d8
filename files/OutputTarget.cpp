#include "files/OutputTarget.h"

#include <algorithm>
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

std::size_t
OutputTargets::IdentityIndex::InodeHash::operator()(const std::pair<dev_t, ino_t>& key) const {
    return std::hash<unsigned long long>()(static_cast<unsigned long long>(key.first) *
                                               0x9e3779b97f4a7c15ull ^
                                           static_cast<unsigned long long>(key.second));
}

std::size_t OutputTargets::IdentityIndex::add(const FileIdentity& identity) {
    const std::size_t index = size_++;
    // emplace keeps the first index of a key: find() answers as a scan in order would.
    if (identity.exists) {
        existing_.emplace(std::make_pair(identity.device, identity.inode), index);
    } else {
        missingByPath_.emplace(identity.resolved, index);
    }
    allByPath_.emplace(identity.resolved, index);
    return index;
}

std::optional<std::size_t> OutputTargets::IdentityIndex::find(const FileIdentity& identity) const {
    const auto lookUp = [](const auto& map, const auto& key) -> std::optional<std::size_t> {
        const auto it = map.find(key);
        return it == map.end() ? std::nullopt : std::optional<std::size_t>(it->second);
    };
    if (!identity.exists) {
        return lookUp(allByPath_, identity.resolved);
    }
    const std::optional<std::size_t> byInode =
        lookUp(existing_, std::make_pair(identity.device, identity.inode));
    const std::optional<std::size_t> byPath = lookUp(missingByPath_, identity.resolved);
    if (byInode && byPath) {
        return std::min(*byInode, *byPath);
    }
    return byInode ? byInode : byPath;
}

std::size_t OutputTargets::addInput(const std::string& path) {
    return inputs_.add(identifyFile(path));
}

OutputVerdict OutputTargets::claim(const std::string& output, bool replaceExisting) {
    const FileIdentity identity = identifyFile(output);
    if (const std::optional<std::size_t> input = inputs_.find(identity)) {
        return {OutputProblem::IsAnInput, *input};
    }
    if (const std::optional<std::size_t> earlier = outputs_.find(identity)) {
        return {OutputProblem::AlreadyClaimed, *earlier};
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
    outputs_.add(identity);
    return {};
}

} // namespace lumivo
