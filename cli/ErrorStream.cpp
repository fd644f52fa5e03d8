#include "cli/ErrorStream.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace lumivo::cli {

namespace {

pid_t filterProcess = -1;

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies `from` to `to` line by line (a line ends with a newline or a carriage
// return, as the progress bar's do), leaving out library lines, until the
// other end is closed.
[[noreturn]] void forward(int from, int to) {
    std::string pending;
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        pending.append(buffer.data(), static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (std::size_t end; (end = pending.find_first_of("\n\r", start)) != std::string::npos;
             start = end + 1) {
            const std::string_view line(pending.data() + start, end + 1 - start);
            if (!isLibraryChatter(line)) {
                writeAll(to, line.data(), line.size());
            }
        }
        pending.erase(0, start);
    }
    if (!pending.empty() && !isLibraryChatter(pending)) {
        writeAll(to, pending.data(), pending.size());
    }
    ::_exit(0);
}

} // namespace

bool isLibraryChatter(std::string_view line) {
    static constexpr std::array<std::string_view, 5> prefixes = {
        "libpng error: ",     "libpng warning: ",        "TIFFReadDirectory",
        "TIFFFetchNormalTag", "TIFFReadCustomDirectory",
    };
    for (std::string_view prefix : prefixes) {
        if (line.substr(0, prefix.size()) == prefix) {
            return true;
        }
    }
    // libjxl reports what it meets in a damaged file with its source line
    // ("./lib/jxl/decode.cc:2143: missing input", "...: JXL_FAILURE: ...");
    // its assertions, which end the program, are shown.
    constexpr std::string_view jxlSource = "./lib/jxl/";
    if (line.substr(0, jxlSource.size()) != jxlSource) {
        return false;
    }
    for (std::string_view fatal :
         {": JXL_ASSERT: ", ": JXL_CHECK: ", ": JXL_DASSERT: ", ": JXL_ABORT"}) {
        if (line.find(fatal) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

void filterLibraryChatter() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return;
    }
    const int realErrors = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (realErrors < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        ::close(realErrors);
        return;
    }
    if (child == 0) {
        // The filter ends when the tool's end closes, not on the terminal's signals.
        ::signal(SIGINT, SIG_IGN);
        ::signal(SIGTERM, SIG_IGN);
        ::signal(SIGHUP, SIG_IGN);
        ::close(fds[1]);
        forward(fds[0], realErrors);
    }
    ::close(fds[0]);
    ::close(realErrors);
    if (::dup2(fds[1], STDERR_FILENO) < 0) {
        ::close(fds[1]);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return;
    }
    ::close(fds[1]);
    filterProcess = child;
}

void finishErrorStream() {
    if (filterProcess < 0) {
        return;
    }
    ::close(STDERR_FILENO);
    ::waitpid(filterProcess, nullptr, 0);
    filterProcess = -1;
}

} // namespace lumivo::cli
