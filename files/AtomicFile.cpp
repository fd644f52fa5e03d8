#include "files/AtomicFile.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivo {

namespace {

// ---- removal on SIGINT, SIGTERM and SIGHUP ----------------------------------
//
// The handler may only use async-signal-safe calls, so the paths live in
// fixed slots that it reads without locks: a path is stored before its slot
// is marked used, and a slot is marked free before its path changes.

constexpr int kSlots = 256;

struct Slot {
    std::atomic<bool> used{false};
    std::atomic<bool> claimed{false};
    char path[PATH_MAX] = {};
};

std::array<Slot, kSlots>& slots() {
    static std::array<Slot, kSlots> all;
    return all;
}

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[kSignals.size()];

void removeTrackedFiles(int signal) {
    for (Slot& slot : slots()) {
        if (slot.used.load(std::memory_order_acquire)) {
            ::unlink(slot.path);
        }
    }
    // Hand the signal on: to the handler that was there before, or end the
    // process the way the signal would have.
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (kSignals[i] != signal) {
            continue;
        }
        const struct sigaction& before = previousActions[i];
        if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler != SIG_DFL &&
            before.sa_handler != SIG_IGN) {
            before.sa_handler(signal);
            return;
        }
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal); // delivered when this handler returns
}

void installHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        (void)slots(); // constructed before any handler can run
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            struct sigaction current {};
            ::sigaction(kSignals[i], nullptr, &current);
            previousActions[i] = current;
            // An ignored signal stays ignored (nohup); a handler with extra
            // information is the program's own business.
            if (current.sa_handler == SIG_IGN || (current.sa_flags & SA_SIGINFO) != 0) {
                continue;
            }
            struct sigaction action {};
            action.sa_handler = removeTrackedFiles;
            sigemptyset(&action.sa_mask);
            for (int other : kSignals) {
                sigaddset(&action.sa_mask, other);
            }
            action.sa_flags = SA_RESTART;
            ::sigaction(kSignals[i], &action, nullptr);
        }
    });
}

std::string randomSuffix() {
    static std::mutex mutex;
    static std::mt19937_64 generator{std::random_device{}() ^
                                     (static_cast<std::uint64_t>(::getpid()) << 32)};
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::lock_guard<std::mutex> lock(mutex);
    std::string suffix;
    for (int i = 0; i < 10; ++i) {
        suffix += digits[generator() % (sizeof(digits) - 1)];
    }
    return suffix;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name beside `target` for a temporary file.
std::string temporaryNameBeside(const std::string& target) {
    const std::string folder = folderOf(target);
    std::string name = nameOf(target);
    // Keep the whole name within the usual 255-byte limit.
    if (name.size() > 200) {
        name.resize(200);
    }
    return (folder == "/" ? std::string("/") : folder + "/") + "." + name + "." + randomSuffix() +
           ".part";
}

bool unnamedFilesWork() {
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // best effort: the file itself is already on the disk
        ::close(fd);
    }
}

} // namespace

int trackForSignalCleanup(const std::string& path) {
    if (path.size() >= PATH_MAX) {
        return -1;
    }
    installHandlers();
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = slots()[static_cast<std::size_t>(i)];
        bool expected = false;
        if (slot.claimed.compare_exchange_strong(expected, true)) {
            std::memcpy(slot.path, path.c_str(), path.size() + 1);
            slot.used.store(true, std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void untrackOnSignal(int slot) {
    if (slot < 0 || slot >= kSlots) {
        return;
    }
    Slot& entry = slots()[static_cast<std::size_t>(slot)];
    entry.used.store(false, std::memory_order_release);
    entry.claimed.store(false, std::memory_order_release);
}

AtomicFile::AtomicFile(std::string target, bool replaceExisting)
    : target_(std::move(target)), replace_(replaceExisting) {
    if (target_.empty() || target_.back() == '/') {
        error_ = "no file name";
        return;
    }
    const std::string folder = folderOf(target_);
    if (unnamedFilesWork()) {
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            return;
        }
        // Some file systems have no unnamed files: fall back to a named one.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            fail("cannot write into " + folder, errno);
            return;
        }
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary_ = temporaryNameBeside(target_);
        slot_ = trackForSignalCleanup(temporary_);
        fd_ = ::open(temporary_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            return;
        }
        const int error = errno;
        untrackOnSignal(slot_);
        slot_ = -1;
        temporary_.clear();
        if (error != EEXIST) {
            fail("cannot write into " + folder, error);
            return;
        }
    }
    fail("cannot write into " + folder, EEXIST);
}

AtomicFile::~AtomicFile() {
    if (!committed_) {
        discard();
    }
}

bool AtomicFile::fail(const std::string& what, int error) {
    if (error_.empty()) {
        error_ = what + ": " + std::strerror(error);
    }
    discard();
    return false;
}

void AtomicFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    untrackOnSignal(slot_);
    slot_ = -1;
    if (error_.empty() && !committed_) {
        error_ = "the file was not completed";
    }
}

bool AtomicFile::write(const void* data, std::size_t size) {
    if (!ok()) {
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, bytes, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail("cannot write the file", errno);
        }
        if (n == 0) {
            return fail("cannot write the file", ENOSPC);
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool AtomicFile::commit() {
    if (!ok()) {
        return false;
    }
    if (::fsync(fd_) != 0) {
        return fail("cannot store the file", errno);
    }
    // Only a regular file is ever replaced: a FIFO, a device, a socket or a
    // folder at the target stays what it is. (A symbolic link is replaced
    // itself, never what it points to.)
    struct stat there {};
    if (::lstat(target_.c_str(), &there) == 0 && !S_ISREG(there.st_mode) &&
        !S_ISLNK(there.st_mode)) {
        error_ = S_ISDIR(there.st_mode) ? "a folder of that name is in the way"
                                        : "it is not a regular file, so it is not replaced";
        discard();
        return false;
    }
    struct stat old {};
    if (replace_ && ::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
        ::fchmod(fd_, old.st_mode & 07777) != 0) {
        return fail("cannot give the file the mode of the one it replaces", errno);
    }
    const bool placed = temporary_.empty() ? placeUnnamed() : placeNamed();
    if (placed) {
        committed_ = true;
        syncFolder(folderOf(target_));
    }
    return placed;
}

bool AtomicFile::placeNamed() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        return fail("cannot store the file", errno);
    }
    if (replace_) {
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
            return fail("cannot store the file", errno);
        }
    } else if (::link(temporary_.c_str(), target_.c_str()) != 0) {
        // link() refuses to replace a file that appeared meanwhile.
        const int error = errno;
        if (error == EEXIST) {
            error_ = "the file exists already";
        }
        return fail("cannot store the file", error);
    } else {
        ::unlink(temporary_.c_str());
    }
    untrackOnSignal(slot_);
    slot_ = -1;
    temporary_.clear();
    return true;
}

bool AtomicFile::placeUnnamed() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (!replace_) {
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            const int error = errno;
            if (error == EEXIST) {
                error_ = "the file exists already";
            }
            return fail("cannot store the file", error);
        }
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            const int error = errno;
            ::unlink(target_.c_str());
            return fail("cannot store the file", error);
        }
        return true;
    }
    // Give the file a hidden name for the moment of the rename.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string name = temporaryNameBeside(target_);
        const int slot = trackForSignalCleanup(name);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporary_ = name;
            slot_ = slot;
            return placeNamed();
        }
        const int error = errno;
        untrackOnSignal(slot);
        if (error != EEXIST) {
            return fail("cannot store the file", error);
        }
    }
    return fail("cannot store the file", EEXIST);
}

std::string writeFileAtomically(const std::string& path, std::string_view bytes,
                                bool replaceExisting) {
    AtomicFile file(path, replaceExisting);
    file.write(bytes);
    file.commit();
    return file.error();
}

} // namespace lumivo
