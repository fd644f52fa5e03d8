// lumivo-enhance, the command-line front of the engine.
#include "tests/engine/TestPictures.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <sys/wait.h>

namespace lumivo {
namespace {

namespace fs = std::filesystem;

// Starts the command-line tool as a separate process through the shell and checks its exit status,
// its printed text and the files in its output folder. One helper runs the command and packs
// status and text into a small result; a thin wrapper adds the error stream for tests that look
// for messages. The photos in a run mostly differ in width and height, so the size of a result
// tells which photo it was made from.
struct ToolRun {
    int status;
    std::string out;
};

// Runs the tool; its error stream is dropped, or with `withErrors` read with the output.
ToolRun runTool(const std::string& arguments, bool withErrors = false) {
    // The shell splits this string at spaces and nothing is quoted here, so callers must pass
    // paths without spaces or shell characters.
    const std::string command = std::string(LUMIVO_ENHANCE_TOOL) + " " + arguments +
                                (withErrors ? " 2>&1" : " 2>/dev/null");
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {-1, {}};
    std::string out;
    std::array<char, 256> buffer{};
    // fgets takes at most 255 characters at a time and keeps the newline, so a longer line arrives
    // in pieces that join to the same text.
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        out += buffer.data();
    const int status = ::pclose(pipe);
    // pclose returns a wait status, not the exit code. A tool ended by a signal has no exit code
    // and is reported as -1, which never looks like success.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(EnhanceTool, WritesOneResultPerPhotoAndFailsOnUnreadableOnes) {
    testing::ScratchFolder scratch;
    testing::writePng(scratch.path("first.jpg"), testing::photoCrop(24, 18));
    testing::writePng(scratch.path("second.png"), testing::photoCrop(18, 24));
    // The test does not create this folder, so the run below also shows that the tool makes it.
    const fs::path outdir = scratch.path("results");

    ToolRun ok = runTool("-d " + outdir.string() + " " + scratch.path("first.jpg").string() + " " +
                         scratch.path("second.png").string());
    EXPECT_EQ(ok.status, 0);
    const fs::path first = outdir / "first_enhanced.png";
    const fs::path second = outdir / "second_enhanced.png";
    EXPECT_EQ(ok.out, first.string() + "\n" + second.string() + "\n");
    EXPECT_EQ(cv::imread(first.string(), cv::IMREAD_UNCHANGED).size(), cv::Size(24, 18));
    EXPECT_EQ(cv::imread(second.string(), cv::IMREAD_UNCHANGED).size(), cv::Size(18, 24));

    // The unreadable photo comes first, so the one printed line proves that the tool carries on
    // after a failure and still reports it in its status.
    ToolRun bad = runTool("-d " + outdir.string() + " " + scratch.path("missing.png").string() +
                          " " + scratch.path("first.jpg").string());
    EXPECT_NE(bad.status, 0);
    EXPECT_EQ(bad.out, first.string() + "\n");
    EXPECT_FALSE(fs::exists(outdir / "missing_enhanced.png"));
    // Still two files: the repeated photo replaced its earlier result instead of adding a third.
    EXPECT_EQ(std::distance(fs::directory_iterator(outdir), fs::directory_iterator()), 2);

    EXPECT_NE(runTool("").status, 0);
}

ToolRun runToolWithErrors(const std::string& arguments) {
    return runTool(arguments, true);
}

// The tool reads photos as lumivo-cli does (the photo formats only, within
// the size limit) and never writes one file twice or over a photo it reads.
TEST(EnhanceTool, ReadsOnlyPhotosAndNeverWritesOverAnInputOrTwiceToOneFile) {
    testing::ScratchFolder scratch;
    const fs::path outdir = scratch.path("results");
    fs::create_directories(outdir);
    testing::writePng(scratch.path("same.jpg"), testing::photoCrop(24, 18));
    testing::writePng(scratch.path("same.png"), testing::photoCrop(18, 24));
    // Both photos have the stem "same" and so lead to same_enhanced.png. The first one claims it
    // and the second must be refused.
    const ToolRun twice =
        runToolWithErrors("-d " + outdir.string() + " " + scratch.path("same.jpg").string() + " " +
                          scratch.path("same.png").string());
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.out.find("already written for " + scratch.path("same.jpg").string()),
              std::string::npos)
        << twice.out;
    EXPECT_EQ(cv::imread((outdir / "same_enhanced.png").string(), cv::IMREAD_UNCHANGED).size(),
              cv::Size(24, 18));

    // x.png's result would be x_enhanced.png, the second photo.
    testing::writePng(outdir / "x.png", testing::photoCrop(24, 18));
    testing::writePng(outdir / "x_enhanced.png", testing::photoCrop(18, 24));
    const ToolRun input =
        runToolWithErrors("-d " + outdir.string() + " " + (outdir / "x.png").string() + " " +
                          (outdir / "x_enhanced.png").string());
    EXPECT_EQ(input.status, 1);
    EXPECT_NE(input.out.find("would replace the photo"), std::string::npos) << input.out;
    // Still 18x24, the second photo's own size; a result of x.png written here would be 24x18.
    EXPECT_EQ(cv::imread((outdir / "x_enhanced.png").string(), cv::IMREAD_UNCHANGED).size(),
              cv::Size(18, 24));

    // A picture format OpenCV reads but no photo format of Lumivo's.
    cv::imwrite(scratch.path("frame.ppm").string(), testing::photoCrop(24, 18));
    const ToolRun other =
        runToolWithErrors("-d " + outdir.string() + " " + scratch.path("frame.ppm").string());
    EXPECT_EQ(other.status, 1);
    EXPECT_FALSE(fs::exists(outdir / "frame_enhanced.png"));
}

} // namespace
} // namespace lumivo
