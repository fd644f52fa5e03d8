// The stand-in host's command line.
#include "photos_extension/host/HostOptions.h"

#include <gtest/gtest.h>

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
        {{"--input", "a.jpg", "--output", "a.jpg"}, "three different paths"},
        {{"--input", "a.png", "--output", "b.jpg", "--adjustment-data", "b.jpg"},
         "three different paths"},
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

} // namespace
} // namespace lumivo::extension
