#include "files/AtomicFile.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempFolder.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumivo {
namespace {

namespace fs = std::filesystem;

using Folder = test::TempFolder;

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(AtomicFile, WritesTheBytesAndLeavesNothingElse) {
    Folder folder;
    const std::string target = folder.file("out.bin");
    put(target, "old contents");
    EXPECT_EQ(writeFileAtomically(target, "new"), "");
    EXPECT_EQ(contents(target), "new");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.bin"});
}

TEST(AtomicFile, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode) {
    struct Case {
        mode_t umask;
        int existingMode; // -1: no file yet
        mode_t expected;
    };
    const Case cases[] = {
        {022, -1, 0644},   {077, -1, 0600},   {002, -1, 0664},
        {022, 0600, 0600}, {077, 0755, 0755}, {022, 0640, 0640},
    };
    for (const Case& c : cases) {
        Folder folder;
        const std::string target = folder.file("file");
        if (c.existingMode >= 0) {
            put(target, "old");
            ::chmod(target.c_str(), static_cast<mode_t>(c.existingMode));
        }
        const mode_t before = ::umask(c.umask);
        const std::string error = writeFileAtomically(target, "new");
        ::umask(before);
        EXPECT_EQ(error, "");
        EXPECT_EQ(modeOf(target), c.expected)
            << "umask " << std::oct << c.umask << " existing " << c.existingMode;
    }
}

TEST(AtomicFile, RefusesToReplaceWhenAskedNotTo) {
    Folder folder;
    const std::string target = folder.file("keep.txt");
    put(target, "precious");
    AtomicFile file(target, /*replaceExisting=*/false);
    ASSERT_TRUE(file.ok()) << file.error();
    file.write("other");
    EXPECT_FALSE(file.commit());
    EXPECT_NE(file.error().find("exists"), std::string::npos) << file.error();
    EXPECT_EQ(contents(target), "precious");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"keep.txt"});

    EXPECT_EQ(writeFileAtomically(folder.file("fresh.txt"), "x", false), "");
    EXPECT_EQ(contents(folder.file("fresh.txt")), "x");
}

TEST(AtomicFile, ReplacesOnlyRegularFiles) {
    Folder folder;
    const std::string fifo = folder.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string subfolder = folder.file("sub");
    fs::create_directory(subfolder);
    for (const std::string& target : {fifo, subfolder}) {
        const std::string error = writeFileAtomically(target, "bytes");
        EXPECT_NE(error, "") << target;
    }
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(fs::is_directory(subfolder));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"pipe", "sub"}));

    // A symbolic link is replaced itself; the file it points to stays.
    put(folder.file("real"), "kept");
    fs::create_symlink(folder.file("real"), folder.file("link"));
    EXPECT_EQ(writeFileAtomically(folder.file("link"), "new"), "");
    EXPECT_FALSE(fs::is_symlink(folder.file("link")));
    EXPECT_EQ(contents(folder.file("link")), "new");
    EXPECT_EQ(contents(folder.file("real")), "kept");
}

TEST(AtomicFile, AnUncommittedFileLeavesNoTrace) {
    Folder folder;
    const std::string target = folder.file("target");
    put(target, "old");
    {
        AtomicFile file(target);
        file.write("half of it");
    }
    EXPECT_EQ(contents(target), "old");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"target"});
}

TEST(AtomicFile, AMissingFolderIsReportedBeforeAnythingIsWritten) {
    Folder folder;
    AtomicFile file(folder.file("no-such-folder/out.png"));
    EXPECT_FALSE(file.ok());
    EXPECT_NE(file.error().find("No such file"), std::string::npos) << file.error();
    EXPECT_FALSE(file.write("x"));
}

TEST(AtomicFile, AFullDiskKeepsTheOldFileAndLeavesNoPartialOne) {
    testing_support::SmallDisk disk(256);
    if (!disk.available()) {
        GTEST_SKIP() << disk.reason();
    }
    const std::string target = disk.file("photo.png");
    put(target, "the older, good file");
    disk.fillLeaving(16);
    const std::string big(200 * 1024, 'x');
    const std::string error = writeFileAtomically(target, big);
    EXPECT_NE(error.find("No space left"), std::string::npos) << error;
    EXPECT_EQ(contents(target), "the older, good file");
    EXPECT_EQ(disk.names(), std::vector<std::string>{"photo.png"});
}

// A tracked file is removed when the process is ended by one of the signals.
TEST(AtomicFile, TrackedFilesAreRemovedWhenTheProcessIsSignalled) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        Folder folder;
        const std::string tracked = folder.file(".half-written.part");
        const std::string other = folder.file("kept");
        put(tracked, "partial");
        put(other, "untracked");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            trackForSignalCleanup(tracked);
            const int released = trackForSignalCleanup(other);
            untrackOnSignal(released);
            ::raise(signal);
            ::_exit(0); // not reached: the signal ends the process
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status)) << "signal " << signal;
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), signal);
        }
        EXPECT_FALSE(fs::exists(tracked)) << "signal " << signal;
        EXPECT_TRUE(fs::exists(other)) << "signal " << signal;
    }
}

// A program that ignores SIGHUP (run under nohup) keeps ignoring it.
TEST(AtomicFile, AnIgnoredSignalStaysIgnored) {
    Folder folder;
    const std::string tracked = folder.file(".x.part");
    put(tracked, "partial");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGHUP, SIG_IGN);
        trackForSignalCleanup(tracked);
        ::raise(SIGHUP);
        ::_exit(7);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_TRUE(fs::exists(tracked));
}

} // namespace
} // namespace lumivo
