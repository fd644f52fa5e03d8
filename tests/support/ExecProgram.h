// For a forked test child: replaces it with `program` run with `args`, its
// runtime folder set to `runtimeDir`. Ends the child with status 127 when the
// program cannot be started.
#pragma once

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace lumivo::test {

[[noreturn]] inline void execProgram(const char* program, const std::vector<std::string>& args,
                                     const std::string& runtimeDir) {
    ::setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    std::vector<char*> argv = {const_cast<char*>(program)};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(program, argv.data());
    ::_exit(127);
}

} // namespace lumivo::test
