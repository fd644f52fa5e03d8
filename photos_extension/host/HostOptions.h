// The command line of lumivo-photos-host, read without Qt so tests drive it directly.
//
//   lumivo-photos-host --input PHOTO --output OUT.jpg [--adjustment-data FILE]
//   lumivo-photos-host --apply --input PHOTO --output OUT.jpg
//                      [--adjustment-data FILE] [--settings FILE]
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace lumivo::extension {

// Exit codes: the JPEG (and the data) were written; the user cancelled or
// nothing was handed back; the command line was wrong.
inline constexpr int kExitDone = 0;
inline constexpr int kExitNoOutput = 1;
inline constexpr int kExitUsage = 2;

struct HostOptions {
    std::string input;
    std::string output;
    std::string adjustmentData; // "" : not written
    std::string settings;       // "" : the load values (only with --apply)
    bool apply = false;         // no window: start, load, finish
    bool help = false;
};

struct HostUsageError {
    std::string message;
};

// Parses the arguments after the program name. Options take their value as
// the next argument or after "=". Paths are kept as the bytes given. The
// output and the adjustment data must be files other than the photo, the
// settings file and each other (compared as files: another spelling or a link
// of the same file is the same file), and not a folder or a special file.
std::variant<HostOptions, HostUsageError> parseHostOptions(const std::vector<std::string>& args);

// The usage text.
std::string hostUsage();

} // namespace lumivo::extension
