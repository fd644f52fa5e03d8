// The stand-in host's command line.
#include "photos_extension/host/HostOptions.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace lumivo::extension {
namespace {

TEST(HostOptions, AcceptsBothModes) {
    const auto windowed = parseHostOptions(
        {"--input", "in.png", "--output", "out.jpg", "--adjustment-data", "adj.plist"});
    ASSERT_TRUE(std::holds_alternative<HostOptions>(windowed));
    const HostOptions& w = std::get<HostOptions>(windowed);
    EXPECT_EQ(w.input, "in.png");
    EXPECT_EQ(w.output, "out.jpg");
    EXPECT_EQ(w.adjustmentData, "adj.plist");
    EXPECT_FALSE(w.apply);

    const auto applied = parseHostOptions(
        {"--apply", "--input=in.png", "--output=out.jpg", "--settings", "s.plist"});
    ASSERT_TRUE(std::holds_alternative<HostOptions>(applied));
    const HostOptions& a = std::get<HostOptions>(applied);
    EXPECT_TRUE(a.apply);
    EXPECT_EQ(a.input, "in.png");
    EXPECT_EQ(a.settings, "s.plist");
    EXPECT_TRUE(a.adjustmentData.empty());

    const auto help = parseHostOptions({"--help"});
    ASSERT_TRUE(std::holds_alternative<HostOptions>(help));
    EXPECT_TRUE(std::get<HostOptions>(help).help);
}

TEST(HostOptions, RefusesWrongCommandLines) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{}, "--input is required"},
        {{"--input", "a.png"}, "--output is required"},
        {{"--input", "a.png", "--output"}, "--output needs a value"},
        {{"--input=", "--output", "b.jpg"}, "--input needs a value"},
        {{"--input", "a.png", "--output", "b.jpg", "--bogus"}, "unknown argument"},
        {{"--input", "a.png", "--input", "c.png", "--output", "b.jpg"}, "given twice"},
        {{"--input", "a.png", "--output", "b.jpg", "--settings", "s"}, "--settings needs --apply"},
        {{"--input", "a.jpg", "--output", "a.jpg"}, "three different files"},
        {{"--input", "a.png", "--output", "b.jpg", "--adjustment-data", "b.jpg"},
         "three different files"},
        {{"--apply=1", "--input", "a.png", "--output", "b.jpg"}, "takes no value"},
        {{"photo.png"}, "unknown argument"},
    };
    for (const Case& c : cases) {
        const auto parsed = parseHostOptions(c.args);
        ASSERT_TRUE(std::holds_alternative<HostUsageError>(parsed)) << c.says;
        EXPECT_NE(std::get<HostUsageError>(parsed).message.find(c.says), std::string::npos)
            << std::get<HostUsageError>(parsed).message;
    }
}

// The photo, the output, the adjustment data and the settings file are
// compared as files: another spelling, a link or a name not yet there that
// resolves to the same place is the same file.
TEST(HostOptions, RefusesPathsThatNameTheSameFileOrASpecialOne) {
    namespace fs = std::filesystem;
    test::TempFolder folder;
    const fs::path before = fs::current_path();
    fs::current_path(folder.path());
    folder.write("a.jpg", "photo");
    folder.write("s.plist", "settings");
    fs::create_directory("sub");
    fs::create_hard_link("a.jpg", "hard.jpg");
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    const std::string a = folder.file("a.jpg");
    struct Case {
        std::vector<std::string> args;
        const char* says; // "" : accepted
    };
    const std::vector<Case> cases = {
        {{"--input", "a.jpg", "--output", "out.jpg", "--adjustment-data", "./a.jpg"},
         "--adjustment-data ./a.jpg is the photo"},
        {{"--input", a, "--output", "./a.jpg"}, "--output ./a.jpg is the photo"},
        {{"--input", "a.jpg", "--output", "hard.jpg"}, "--output hard.jpg is the photo"},
        {{"--input", "a.jpg", "--output", "out.jpg", "--adjustment-data", "./sub/../out.jpg"},
         "--adjustment-data ./sub/../out.jpg is the output"},
        {{"--apply", "--input", "a.jpg", "--output", "./s.plist", "--settings", "s.plist"},
         "--output ./s.plist is the settings file"},
        {{"--input", "a.jpg", "--output", "pipe"}, "--output pipe is not a regular file"},
        {{"--input", "a.jpg", "--output", "o.jpg", "--adjustment-data", "pipe"},
         "--adjustment-data pipe is not a regular file"},
        {{"--input", "a.jpg", "--output", "sub"}, "--output sub is a folder"},
        {{"--input", "a.jpg", "--output", "sub/a.jpg", "--adjustment-data", "sub/../b.plist"}, ""},
    };
    for (const Case& c : cases) {
        const auto parsed = parseHostOptions(c.args);
        if (*c.says == '\0') {
            EXPECT_TRUE(std::holds_alternative<HostOptions>(parsed)) << c.args[3];
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<HostUsageError>(parsed)) << c.says;
        EXPECT_NE(std::get<HostUsageError>(parsed).message.find(c.says), std::string::npos)
            << std::get<HostUsageError>(parsed).message;
    }
    fs::current_path(before);
}

} // namespace
} // namespace lumivo::extension
