// lumivo-cli: the command-line batch enhancer.
#include "cli/CliMain.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    // The image libraries print their own warnings on the error stream; the
    // tool reports every problem itself, one line per photo, so their
    // chatter goes to /dev/null and the tool writes to a copy of the stream.
    std::FILE* err = stderr;
    const int errCopy = ::dup(STDERR_FILENO);
    if (errCopy >= 0) {
        if (std::FILE* copy = ::fdopen(errCopy, "w")) {
            err = copy;
            const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (devNull >= 0) {
                ::dup2(devNull, STDERR_FILENO);
                ::close(devNull);
            }
        } else {
            ::close(errCopy);
        }
    }
    const bool bar = ::isatty(::fileno(err)) == 1;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int status = lumivo::cli::runCli(args, stdout, err, bar);
    std::fflush(stdout);
    std::fflush(err);
    return status;
}
