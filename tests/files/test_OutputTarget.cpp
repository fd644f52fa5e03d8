// The rule for which outputs a run may write.
#include "files/OutputTarget.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivo {
namespace {

namespace fs = std::filesystem;

// Runs in the folder (so that relative spellings can be tried) and goes back after.
class OutputTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        before_ = fs::current_path();
        fs::current_path(folder_.path());
        folder_.write("a.jpg", "photo");
        fs::create_directory(folder_.path() / "sub");
    }
    void TearDown() override { fs::current_path(before_); }

    test::TempFolder folder_;
    fs::path before_;
};

TEST_F(OutputTargetTest, AnInputIsNeverAnOutputHoweverItIsSpelled) {
    fs::create_hard_link("a.jpg", "hard.jpg");
    fs::create_symlink(folder_.path() / "a.jpg", "soft.jpg");
    const std::string spellings[] = {
        "a.jpg",    "./a.jpg",  "sub/../a.jpg",      folder_.file("a.jpg"),
        "hard.jpg", "soft.jpg", "./sub/../hard.jpg",
    };
    for (const std::string& spelling : spellings) {
        OutputTargets targets;
        targets.addInput("b.jpg"); // a second input that is not there
        targets.addInput("a.jpg");
        const OutputVerdict verdict = targets.claim(spelling);
        EXPECT_EQ(verdict.problem, OutputProblem::IsAnInput) << spelling;
        EXPECT_EQ(verdict.other, 1u) << spelling;
    }
}

TEST_F(OutputTargetTest, OneFileIsClaimedOnceWhetherItExistsOrNot) {
    OutputTargets targets;
    targets.addInput("a.jpg");
    EXPECT_TRUE(targets.claim("new.jpg").ok());
    EXPECT_TRUE(targets.claim("other.jpg").ok());
    const OutputVerdict again = targets.claim("sub/../new.jpg");
    EXPECT_EQ(again.problem, OutputProblem::AlreadyClaimed);
    EXPECT_EQ(again.other, 0u);
    EXPECT_EQ(targets.claim(folder_.file("other.jpg")).problem, OutputProblem::AlreadyClaimed);
    // Written meanwhile: still the file claimed.
    folder_.write("new.jpg", "result");
    EXPECT_EQ(targets.claim("./new.jpg").problem, OutputProblem::AlreadyClaimed);

    folder_.write("old.jpg", "x");
    fs::create_symlink("old.jpg", "alias.jpg");
    EXPECT_TRUE(targets.claim("old.jpg").ok());
    EXPECT_EQ(targets.claim("alias.jpg").problem, OutputProblem::AlreadyClaimed);
}

TEST_F(OutputTargetTest, OnlyRegularFilesAreReplaced) {
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    fs::create_symlink("pipe", "to-pipe");
    fs::create_symlink("nowhere", "dangling");
    folder_.write("old.jpg", "x");
    struct Case {
        const char* path;
        bool replace;
        OutputProblem problem;
    };
    const Case cases[] = {
        {"pipe", true, OutputProblem::NotRegular},     {"to-pipe", true, OutputProblem::NotRegular},
        {"dangling", true, OutputProblem::NotRegular}, {"sub", true, OutputProblem::IsAFolder},
        {"old.jpg", false, OutputProblem::Exists},     {"old.jpg", true, OutputProblem::None},
        {"fresh.jpg", false, OutputProblem::None},
    };
    for (const Case& c : cases) {
        OutputTargets targets;
        EXPECT_EQ(targets.claim(c.path, c.replace).problem, c.problem) << c.path;
    }
}

TEST_F(OutputTargetTest, NamesThatAreNotUtf8AreKeptAsBytes) {
    const std::string latin1 = "caf\xe9.jpg";
    folder_.write(latin1, "photo");
    OutputTargets targets;
    targets.addInput(latin1);
    EXPECT_EQ(targets.claim("./" + latin1).problem, OutputProblem::IsAnInput);
    // The same name in UTF-8 is another file.
    EXPECT_TRUE(targets.claim("caf\xc3\xa9.jpg").ok());
    EXPECT_EQ(identifyFile("r\xe9sultat.jpg").resolved,
              (fs::canonical(folder_.path()) / "r\xe9sultat.jpg").string());
}

} // namespace
} // namespace lumivo
