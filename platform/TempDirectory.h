// The per-user private directory for temporary files.
//
// Temporary pictures (the engine's input and output, the preview's cut-out)
// never go into a world-writable folder directly: they live in a directory
// that belongs to the user alone (mode 0700, owned by the effective user, a
// real directory and not a symbolic link). It is created on first use under
// $XDG_RUNTIME_DIR, or, when that is missing or not safe, under $TMPDIR or
// /tmp with the user id in its name.
#pragma once

#include <filesystem>
#include <string>

namespace lumivo {

// Outcome of preparing a private directory: the directory, or why it cannot be used.
struct PrivateDirectoryResult {
    std::filesystem::path path;
    std::string error; // empty on success

    bool ok() const { return error.empty(); }
};

// Makes sure that `dir` exists as a private directory of the effective user:
// creates it with mode 0700 when it is missing; refuses a symbolic link, a
// non-directory or a directory owned by someone else; tightens the mode of a
// directory of ours whose mode is wider than 0700. The parent must exist.
PrivateDirectoryResult ensurePrivateDirectory(const std::filesystem::path& dir);

// Chooses and prepares the private temporary directory from the given
// environment values (either may be empty): "<runtimeDir>/lumivo" when the
// runtime directory is an existing directory owned by the user and not
// writable by others; otherwise "<tmpDir or /tmp>/lumivo-<uid>"; and when that
// name is taken by something unsafe, a fresh directory made by mkdtemp beside it.
PrivateDirectoryResult preparePrivateTemporaryDirectory(const std::string& runtimeDir,
                                                        const std::string& tmpDir);

// The process's own temporary directory, with a trailing separator, like the
// platform's temporary-directory call: the subfolder "process-<pid>" of the
// per-user private directory above, so that two Lumivo processes never share
// a temporary file name. Prepared on first use (thread-safe), when folders
// left by processes that have ended are removed too; prepared again if it has
// disappeared since; removed when the process exits normally. Throws
// std::runtime_error when no private directory can be made.
std::string temporaryDirectory();

// The name of the temporary subfolder of process `pid`.
std::string processFolderName(long pid);

// Removes the "process-<pid>" subfolders of `privateDir` whose process no
// longer exists; other entries are left alone.
void removeFoldersOfEndedProcesses(const std::filesystem::path& privateDir);

} // namespace lumivo
