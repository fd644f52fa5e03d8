// lumivo-cli: the command-line batch enhancer.
#include "cli/CliMain.h"
#include "cli/ErrorStream.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    const bool bar = ::isatty(STDERR_FILENO) == 1;
    lumivo::cli::filterLibraryChatter();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int status = lumivo::cli::runCli(args, stdout, stderr, bar);
    std::fflush(stdout);
    std::fflush(stderr);
    lumivo::cli::finishErrorStream();
    return status;
}
