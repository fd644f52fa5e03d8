// lumivo-cli: the command-line batch enhancer.
#include "cli/CliMain.h"
#include "cli/ErrorStream.h"
#include "engine/LargeMemory.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    const bool bar = ::isatty(STDERR_FILENO) == 1;
    // Every matrix, the libraries' temporaries included, in memory that is
    // reused from one picture-sized buffer to the next instead of being
    // unmapped and faulted in afresh (engine/LargeMemory.h).
    cv::Mat::setDefaultAllocator(lumivo::largeMatAllocator());
    lumivo::cli::filterLibraryChatter();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int status = lumivo::cli::runCli(args, stdout, stderr, bar);
    std::fflush(stdout);
    std::fflush(stderr);
    lumivo::cli::finishErrorStream();
    return status;
}
