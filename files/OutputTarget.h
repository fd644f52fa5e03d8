// The one rule for "may this output be written": a run never writes over one
// of its own inputs, never over a special file (a folder, a FIFO, a device, a
// socket), and never writes one file twice.
//
// Files are compared by what they are, not by how their paths are spelled:
// a file that exists by its device and inode (so "a.jpg", "./a.jpg", a hard
// link and a symbolic link to it are one file); a file that does not exist yet
// by its resolved absolute path (the real path of its folder plus its name).
// Paths are bytes: any name the file system takes works, UTF-8 or not.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lumivo {

// What a path names, for telling whether two paths name the same file.
struct FileIdentity {
    bool exists = false;  // something is at the path (after symbolic links)
    bool regular = false; // it is a regular file
    bool folder = false;  // it is a folder
    dev_t device = 0;
    ino_t inode = 0;
    std::string resolved; // the real path of its folder and its name

    // The same file when both exist; otherwise the same resolved path (a file
    // that is not there yet, or that appeared since the other was looked at).
    bool sameFileAs(const FileIdentity& other) const;
};

// The identity of `path` now. A dangling symbolic link counts as something
// that exists and is not a regular file.
FileIdentity identifyFile(const std::string& path);

enum class OutputProblem {
    None,
    IsAnInput,      // the output is one of the run's inputs
    NotRegular,     // something other than a regular file is there
    IsAFolder,      // a folder is there
    AlreadyClaimed, // an earlier output of the run is the same file
    Exists,         // a file is there and replacing was not asked for
};

struct OutputVerdict {
    OutputProblem problem = OutputProblem::None;
    std::size_t other = 0; // the input or earlier output it collides with

    bool ok() const { return problem == OutputProblem::None; }
};

// The inputs and outputs of one run. Add every input first, then check each
// output in turn: an output that may be written is remembered, so that a
// later output naming the same file is refused. Lookups are by hash, so a run
// of any number of photos is checked in time proportional to that number.
class OutputTargets {
public:
    // Returns the input's index.
    std::size_t addInput(const std::string& path);

    // Whether `output` may be written; when it may, it is claimed (its index
    // among the claimed outputs is the number of outputs claimed before it).
    // With replaceExisting false an existing regular file is refused too.
    OutputVerdict claim(const std::string& output, bool replaceExisting = true);

private:
    // Identities by what sameFileAs compares; find() gives the first one added
    // that is the same file as the one asked for.
    class IdentityIndex {
    public:
        std::size_t add(const FileIdentity& identity);
        std::optional<std::size_t> find(const FileIdentity& identity) const;

    private:
        struct InodeHash {
            std::size_t operator()(const std::pair<dev_t, ino_t>& key) const;
        };
        std::size_t size_ = 0;
        std::unordered_map<std::pair<dev_t, ino_t>, std::size_t, InodeHash> existing_;
        std::unordered_map<std::string, std::size_t> missingByPath_; // those that were not there
        std::unordered_map<std::string, std::size_t> allByPath_;
    };

    IdentityIndex inputs_;
    IdentityIndex outputs_;
};

} // namespace lumivo
