/*
 * Chooses, checks and cleans up the private directories for temporary files. temporaryDirectory()
 * picks a per-user base, sweeps folders of ended processes on first use, then creates its own
 * subfolder and caches the path under a mutex. Both levels go through ensurePrivateDirectory,
 * which reports problems as text; only temporaryDirectory() turns them into exceptions.
 */
#include "platform/TempDirectory.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumivo {

namespace {

std::string systemError(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// The runtime directory is usable when it is a real directory of ours that
// nobody else may write into.
bool isSafeParent(const std::string& dir) {
    // lstat does not follow links, so a symbolic link fails the directory test below.
    struct stat st {};
    if (dir.empty() || ::lstat(dir.c_str(), &st) != 0) {
        return false;
    }
    // 022 covers the write bits of group and others: mode 0755 passes, 0775 does not.
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

// Unlike the check above, stat follows links, so a linked TMPDIR is accepted.
bool isDirectory(const std::string& dir) {
    struct stat st {};
    return !dir.empty() && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

PrivateDirectoryResult ensurePrivateDirectory(const std::filesystem::path& dir) {
    const std::string name = dir.string();
    // An existing entry is not an error yet; the checks below decide whether it can be used.
    if (::mkdir(name.c_str(), 0700) != 0 && errno != EEXIST) {
        return {dir, systemError("cannot create " + name, errno)};
    }
    // O_NOFOLLOW refuses a symbolic link in the last component; O_DIRECTORY refuses files.
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Saved before lstat, which may overwrite errno.
        const int error = errno;
        struct stat link {};
        // The system may report a link with an error other than ELOOP, so lstat settles which
        // message to give.
        if (error == ELOOP || (::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode))) {
            return {dir, name + " is a symbolic link"};
        }
        if (error == ENOTDIR) {
            return {dir, name + " is not a directory"};
        }
        return {dir, systemError("cannot open " + name, error)};
    }
    struct stat st {};
    std::string error;
    // Owner and mode are read and changed through the open descriptor, so they concern the same
    // directory even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        error = systemError("cannot inspect " + name, errno);
    } else if (!S_ISDIR(st.st_mode)) {
        error = name + " is not a directory";
    } else if (st.st_uid != ::geteuid()) {
        // The mask includes the setuid, setgid and sticky bits, so 0755, 02700 and even the
        // narrower 0500 are all set to 0700.
        error = name + " belongs to another user";
    } else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        error = systemError("cannot restrict the mode of " + name, errno);
    }
    ::close(fd);
    return {dir, error};
}

PrivateDirectoryResult preparePrivateTemporaryDirectory(const std::string& runtimeDir,
                                                        const std::string& tmpDir) {
    // A failure under the runtime directory is dropped silently and the next location is tried.
    if (isSafeParent(runtimeDir)) {
        PrivateDirectoryResult result =
            ensurePrivateDirectory(std::filesystem::path(runtimeDir) / "lumivo");
        if (result.ok()) {
            return result;
        }
    }
    const std::filesystem::path base(isDirectory(tmpDir) ? tmpDir : std::string("/tmp"));
    const std::string stem = "lumivo-" + std::to_string(::geteuid());
    PrivateDirectoryResult result = ensurePrivateDirectory(base / stem);
    if (result.ok()) {
        return result;
    }
    // The usual name is taken by something we must not use: make a fresh one.
    std::string pattern = (base / (stem + "-XXXXXX")).string();
    // mkdtemp writes the chosen name over the X characters, so it needs a writable,
    // null-terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        return {base / stem,
                result.error + "; " + systemError("cannot create a private directory", errno)};
    }
    return ensurePrivateDirectory(std::filesystem::path(buffer.data()));
}

std::string processFolderName(long pid) {
    return "process-" + std::to_string(pid);
}

void removeFoldersOfEndedProcesses(const std::filesystem::path& privateDir) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(privateDir, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("process-", 0) != 0) {
            continue;
        }
        char* rest = nullptr;
        // 8 is the length of "process-".
        const long pid = std::strtol(name.c_str() + 8, &rest, 10);
        // Rebuilding the name rejects other spellings: "process-007" parses as 7 but does not
        // equal "process-7", so it is left alone.
        if (pid <= 0 || rest == nullptr || *rest != '\0' || processFolderName(pid) != name) {
            continue;
        }
        // A process that exists (even one we may not signal) keeps its folder.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) {
            continue;
        }
        // A separate error code keeps one failed removal from ending the loop, which stops on ec.
        std::error_code removeError;
        std::filesystem::remove_all(it->path(), removeError);
    }
}

namespace {

std::mutex folderMutex;
std::filesystem::path processFolder; // guarded by folderMutex
// The pid that made the folder. After a fork the child inherits both values, sees a different pid
// and makes its own folder.
pid_t processFolderOwner = 0;

void removeProcessFolder() {
    std::lock_guard<std::mutex> lock(folderMutex);
    // The pid test stops a forked child from deleting its parent's folder at exit.
    if (!processFolder.empty() && processFolderOwner == ::getpid()) {
        std::error_code ec;
        std::filesystem::remove_all(processFolder, ec);
    }
}

} // namespace

std::string temporaryDirectory() {
    std::lock_guard<std::mutex> lock(folderMutex);
    const pid_t pid = ::getpid();
    // The cached folder is checked again on every call, which also recreates it if only the last
    // level was removed.
    if (processFolder.empty() || processFolderOwner != pid ||
        !ensurePrivateDirectory(processFolder).ok()) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const char* tmp = std::getenv("TMPDIR");
        PrivateDirectoryResult base =
            preparePrivateTemporaryDirectory(runtime ? runtime : "", tmp ? tmp : "");
        if (!base.ok()) {
            throw std::runtime_error("no private temporary directory: " + base.error);
        }
        // False when the folder is merely prepared again in the same process, so the sweep is not
        // repeated.
        if (processFolderOwner != pid) {
            // First use in this process: clear what ended processes left behind, and
            // remove this process's own folder at exit.
            removeFoldersOfEndedProcesses(base.path);
            static std::once_flag registered;
            std::call_once(registered, [] { std::atexit(removeProcessFolder); });
        }
        PrivateDirectoryResult mine = ensurePrivateDirectory(base.path / processFolderName(pid));
        if (!mine.ok()) {
            throw std::runtime_error("no private temporary directory: " + mine.error);
        }
        // Stored only after success; a throw above leaves the old values, and the next call tries
        // again.
        processFolder = mine.path;
        processFolderOwner = pid;
    }
    std::string path = processFolder.string();
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
}

} // namespace lumivo
