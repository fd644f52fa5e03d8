// The whole of lumivo-cli apart from the process set-up in main().
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace lumivo::cli {

enum ExitStatus : int { kAllWritten = 0, kSomeFailed = 1, kUsageError = 2 };

// The --help text.
std::string helpText();

// Runs the tool with the arguments after the program name. Normal output goes
// to `out`, messages to `err`; `progressBar` draws a bar on `err`.
int runCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool progressBar);

} // namespace lumivo::cli
