// The one way Lumivo writes a file: complete or not at all.
//
// The bytes go to a temporary file in the target's folder: an unnamed one
// (O_TMPFILE) where the file system offers it, otherwise a hidden
// ".<name>.<random>.part" file that is tracked so that it is removed when the
// write fails, when the object is destroyed uncommitted, and when the process
// is ended by SIGINT, SIGTERM or SIGHUP. Every write and the close are
// checked; the data is flushed to the disk (fsync) before the file is put in
// place by one rename, so the target is always either the old file or the
// complete new one.
//
// A new file gets mode 0666 less the umask; a replaced file keeps its mode.
// Only a regular file (or a symbolic link, which is replaced itself) is
// replaced: a FIFO, device, socket or folder at the target makes the commit
// fail and stays as it was.
//
// It lives in the lowest layer so that every layer (the engine's file entry
// points included) writes through it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumivo {

class AtomicFile {
public:
    // Prepares a temporary file for `target`. With replaceExisting false the
    // commit refuses to replace a file that exists by then. Check ok().
    explicit AtomicFile(std::string target, bool replaceExisting = true);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False once anything has failed; error() then says what.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Appends bytes; false (and nothing more is written) once a write failed.
    bool write(const void* data, std::size_t size);
    bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }

    // Flushes the file to the disk and puts it in place of the target. False
    // when anything failed so far or now; the temporary file is gone then and
    // the target untouched.
    bool commit();

    // Drops the temporary file (the destructor does this when not committed).
    void discard();

private:
    bool fail(const std::string& what, int error);
    bool placeNamed();
    bool placeUnnamed();

    std::string target_;
    std::string temporary_; // the named temporary file, "" for an unnamed one
    int slot_ = -1;         // the signal-cleanup slot of temporary_
    int fd_ = -1;
    bool replace_ = true;
    bool committed_ = false;
    std::string error_;
};

// Writes `bytes` to `path` through an AtomicFile. Returns "" on success,
// otherwise why the file could not be written.
std::string writeFileAtomically(const std::string& path, std::string_view bytes,
                                bool replaceExisting = true);

// Removes `path` when the process is ended by SIGINT, SIGTERM or SIGHUP, until
// untrackOnSignal(slot). Returns the slot, or -1 when every slot is taken.
// For files whose name must be fixed before anything is written into them.
int trackForSignalCleanup(const std::string& path);
void untrackOnSignal(int slot);

} // namespace lumivo
