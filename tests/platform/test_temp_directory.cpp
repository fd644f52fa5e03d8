#include "platform/TempDirectory.h"
#include "tests/support/TempFolder.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumivo {
namespace {

namespace fs = std::filesystem;

// A scratch folder for one test, removed afterwards.
class TempDirectoryTest : public ::testing::Test {
protected:
    static mode_t modeOf(const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::lstat(p.c_str(), &st), 0);
        return st.st_mode & 07777;
    }

    test::TempFolder folder_{"lumivo-tempdir-test"};
    const fs::path scratch_ = folder_.path();
};

TEST_F(TempDirectoryTest, CreatesMissingDirectoryPrivateAndTightensAWideOne) {
    const fs::path fresh = scratch_ / "fresh";
    PrivateDirectoryResult r = ensurePrivateDirectory(fresh);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(fs::is_directory(fresh));
    EXPECT_EQ(modeOf(fresh), 0700u);

    const fs::path wide = scratch_ / "wide";
    ASSERT_EQ(::mkdir(wide.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(wide.c_str(), 0777), 0);
    r = ensurePrivateDirectory(wide);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(modeOf(wide), 0700u);
}

TEST_F(TempDirectoryTest, RefusesLinksFilesAndForeignDirectories) {
    const fs::path target = scratch_ / "target";
    fs::create_directory(target);
    const fs::path link = scratch_ / "link";
    fs::create_directory_symlink(target, link);
    PrivateDirectoryResult r = ensurePrivateDirectory(link);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("symbolic link"), std::string::npos) << r.error;

    const fs::path file = scratch_ / "file";
    std::ofstream(file) << "x";
    r = ensurePrivateDirectory(file);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("not a directory"), std::string::npos) << r.error;

    const fs::path foreign = scratch_ / "foreign";
    fs::create_directory(foreign);
    if (::chown(foreign.c_str(), 65534, 65534) != 0) {
        GTEST_SKIP() << "giving a directory to another user needs root";
    }
    r = ensurePrivateDirectory(foreign);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("another user"), std::string::npos) << r.error;
}

TEST_F(TempDirectoryTest, PrefersRuntimeDirectoryAndFallsBackSafely) {
    const std::string uid = std::to_string(::geteuid());
    const fs::path runtime = scratch_ / "runtime";
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    const fs::path tmp = scratch_ / "tmp";
    ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);

    PrivateDirectoryResult r = preparePrivateTemporaryDirectory(runtime.string(), tmp.string());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.path, runtime / "lumivo");

    // No runtime directory, or one that others may write into: the temporary folder.
    r = preparePrivateTemporaryDirectory("", tmp.string());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.path, tmp / ("lumivo-" + uid));
    ASSERT_EQ(::chmod(runtime.c_str(), 0777), 0);
    r = preparePrivateTemporaryDirectory(runtime.string(), tmp.string());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.path, tmp / ("lumivo-" + uid));

    // Someone planted a link under the usual name: a fresh private directory instead.
    fs::remove(tmp / ("lumivo-" + uid));
    fs::create_directory_symlink(scratch_, tmp / ("lumivo-" + uid));
    r = preparePrivateTemporaryDirectory("", tmp.string());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_NE(r.path, tmp / ("lumivo-" + uid));
    EXPECT_EQ(r.path.parent_path(), tmp);
    EXPECT_FALSE(fs::is_symlink(r.path));
    EXPECT_EQ(modeOf(r.path), 0700u);
}

TEST_F(TempDirectoryTest, ProcessDirectoryIsPrivateAndComesBackAfterRemoval) {
    const std::string dir = temporaryDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_EQ(modeOf(dir), 0700u);

    fs::remove_all(dir);
    EXPECT_EQ(temporaryDirectory(), dir);
    EXPECT_TRUE(fs::is_directory(dir));
}

// Two processes never share a temporary folder; a process's folder goes when it
// exits, and the folder of one that was killed goes when the next one starts.
TEST_F(TempDirectoryTest, EachProcessHasItsOwnFolderRemovedWhenItEnds) {
    const std::string mine = temporaryDirectory();
    EXPECT_EQ(fs::path(mine).parent_path().filename(), processFolderName(::getpid()));

    // Runs temporaryDirectory() in a child, which then exits normally or is killed.
    const auto childFolder = [](bool killed) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            const std::string dir = temporaryDirectory();
            std::ofstream(dir + "outTestImg.png") << "x";
            (void)!::write(fds[1], dir.c_str(), dir.size());
            ::close(fds[1]);
            if (killed) {
                ::raise(SIGKILL);
            }
            std::exit(0);
        }
        ::close(fds[1]);
        char buffer[4096] = {};
        const ssize_t n = ::read(fds[0], buffer, sizeof(buffer) - 1);
        ::close(fds[0]);
        ::waitpid(child, nullptr, 0);
        return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    };
    const std::string exited = childFolder(false);
    ASSERT_FALSE(exited.empty());
    EXPECT_NE(exited, mine);
    EXPECT_FALSE(fs::exists(exited));

    const std::string killed = childFolder(true);
    ASSERT_FALSE(killed.empty());
    EXPECT_TRUE(fs::exists(killed + "outTestImg.png"));
    const fs::path base = fs::path(mine).parent_path().parent_path();
    fs::create_directory(base / "process-1"); // a live process (init)
    fs::create_directory(base / "process-12x");
    removeFoldersOfEndedProcesses(base);
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(mine));
    EXPECT_TRUE(fs::exists(base / "process-1"));
    EXPECT_TRUE(fs::exists(base / "process-12x"));
    fs::remove(base / "process-1");
    fs::remove(base / "process-12x");
}

} // namespace
} // namespace lumivo
