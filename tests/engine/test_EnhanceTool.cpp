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

struct ToolRun {
    int status;
    std::string out;
};

ToolRun runTool(const std::string& arguments) {
    const std::string command = std::string(LUMIVO_ENHANCE_TOOL) + " " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {-1, {}};
    std::string out;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        out += buffer.data();
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(EnhanceTool, WritesOneResultPerPhotoAndFailsOnUnreadableOnes) {
    testing::ScratchFolder scratch;
    testing::writePng(scratch.path("first.jpg"), testing::photoCrop(24, 18));
    testing::writePng(scratch.path("second.png"), testing::photoCrop(18, 24));
    const fs::path outdir = scratch.path("results");

    ToolRun ok = runTool("-d " + outdir.string() + " " + scratch.path("first.jpg").string() + " " +
                         scratch.path("second.png").string());
    EXPECT_EQ(ok.status, 0);
    const fs::path first = outdir / "first_enhanced.png";
    const fs::path second = outdir / "second_enhanced.png";
    EXPECT_EQ(ok.out, first.string() + "\n" + second.string() + "\n");
    EXPECT_EQ(cv::imread(first.string(), cv::IMREAD_UNCHANGED).size(), cv::Size(24, 18));
    EXPECT_EQ(cv::imread(second.string(), cv::IMREAD_UNCHANGED).size(), cv::Size(18, 24));

    ToolRun bad = runTool("-d " + outdir.string() + " " + scratch.path("missing.png").string() +
                          " " + scratch.path("first.jpg").string());
    EXPECT_NE(bad.status, 0);
    EXPECT_EQ(bad.out, first.string() + "\n");
    EXPECT_FALSE(fs::exists(outdir / "missing_enhanced.png"));
    EXPECT_EQ(std::distance(fs::directory_iterator(outdir), fs::directory_iterator()), 2);

    EXPECT_NE(runTool("").status, 0);
}

} // namespace
} // namespace lumivo
