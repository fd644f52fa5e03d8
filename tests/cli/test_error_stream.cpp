/*
 * Tests the filter that holds back image libraries' chatter at two levels. A table of single lines
 * goes straight to the classifier, then a forked child runs the whole filter on its real error
 * stream and aborts. That stream is a pipe to the parent, so what gets through is compared as
 * exact text.
 */
#include "cli/ErrorStream.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace lumivo::cli {
namespace {

TEST(ErrorStream, OnlyTheImageLibrariesLinesAreChatter) {
    const std::pair<const char*, bool> cases[] = {
        {"libpng error: IDAT: Read error: hit end of file\n", true},
        {"libpng warning: iCCP: known incorrect sRGB profile\n", true},
        {"TIFFReadDirectory: Warning, Unknown field with tag 700\n", true},
        {"./lib/jxl/decode.cc:1021: JXL_FAILURE: Codestream is truncated\n", true},
        {"./lib/jxl/decode.cc:2143: missing input\n", true},
        {"./lib/jxl/image.cc:77: JXL_CHECK: bytes_.get()\n", false},
        {"lumivo-cli: a.png: damaged image data\n", false},
        {"==1234==ERROR: AddressSanitizer: heap-buffer-overflow\n", false},
        {"engine.cpp:12:5: runtime error: signed integer overflow\n", false},
        {"Segmentation fault\n", false},
        {"\r[=====     ] 2/5\r", false},
    };
    for (const auto& [line, chatter] : cases) {
        EXPECT_EQ(isLibraryChatter(line), chatter) << line;
    }
}

// What the tool writes just before it crashes still reaches the error stream.
TEST(ErrorStream, TheFilterPassesOnWhatACrashingToolWrote) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[1]);
        // Started only after dup2 has put the pipe on descriptor 2, so that what the filter passes
        // on ends up in the pipe.
        filterLibraryChatter();
        const std::string lines = "libpng error: bad chunk\nlumivo-cli: last words\n";
        (void)!::write(STDERR_FILENO, lines.data(), lines.size());
        // With the default action in place, abort ends the child by signal, which WIFSIGNALED
        // checks below.
        std::signal(SIGABRT, SIG_DFL);
        std::abort();
    }
    ::close(fds[1]);
    std::string seen;
    char buffer[256];
    // End of file comes only when no write end is open, hence the parent closes its own copy
    // first.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof(buffer))) > 0;) {
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(seen, "lumivo-cli: last words\n");
}

} // namespace
} // namespace lumivo::cli
