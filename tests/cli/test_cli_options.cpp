#include "cli/CliOptions.h"
#include "cli/OutputPlan.h"
#include "cli/RunSettings.h"
#include "model/SettingArchive.h"
#include "tests/imagefiles/PhotoFixtures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace lumivo::cli {
namespace {

using fixtures::ScratchFolder;

CliOptions parsedOk(const std::vector<std::string>& args) {
    ParseResult result = parseArguments(args);
    if (const auto* error = std::get_if<UsageError>(&result)) {
        ADD_FAILURE() << "usage error: " << error->message;
        return {};
    }
    EXPECT_TRUE(std::holds_alternative<CliOptions>(result));
    return std::holds_alternative<CliOptions>(result) ? std::get<CliOptions>(result) : CliOptions{};
}

TEST(CliOptions, ParsesEveryOptionInShortLongAndInlineForms) {
    const CliOptions o =
        parsedOk({"-q", "0.5", "--amount=30", "--no-color", "--contrast", "-j3", "--settings",
                  "s.plist", "--set", "contrastAmmount=20", "--set=tintAmount=-4", "--overwrite",
                  "-d", "out", "-f", "PNG", "a.jpg", "--", "-odd.jpg"});
    EXPECT_EQ(o.photos, (std::vector<std::string>{"a.jpg", "-odd.jpg"}));
    EXPECT_EQ(o.outputDir, "out");
    EXPECT_EQ(o.format, "png");
    EXPECT_FLOAT_EQ(o.quality, 0.5f);
    EXPECT_EQ(o.amount, 30.0f);
    EXPECT_EQ(o.colour, false);
    EXPECT_EQ(o.contrast, true);
    EXPECT_EQ(o.jobs, 3);
    EXPECT_EQ(o.settingsFile, "s.plist");
    ASSERT_EQ(o.sets.size(), 2u);
    EXPECT_EQ(o.sets[0], (std::pair<std::string, std::string>{"contrastAmmount", "20"}));
    EXPECT_EQ(o.sets[1], (std::pair<std::string, std::string>{"tintAmount", "-4"}));
    EXPECT_TRUE(o.overwrite);

    const CliOptions defaults = parsedOk({"--output", "x.jpg", "a.jpg"});
    EXPECT_EQ(defaults.outputFile, "x.jpg");
    EXPECT_FLOAT_EQ(defaults.quality, 0.9f);
    EXPECT_FALSE(defaults.amount || defaults.colour || defaults.contrast);
    EXPECT_FALSE(defaults.noEnhance || defaults.overwrite);
    EXPECT_EQ(defaults.jobs, 1);

    EXPECT_TRUE(std::holds_alternative<ShowHelp>(parseArguments({"a.jpg", "-h"})));
    EXPECT_TRUE(std::holds_alternative<ShowVersion>(parseArguments({"--version"})));
}

TEST(CliOptions, RefusesBadCommandLines) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-o", "x.jpg"},
        {"a.jpg"},
        {"-o", "x.jpg", "-d", "out", "a.jpg"},
        {"-o", "x.jpg", "a.jpg", "b.jpg"},
        {"--frobnicate", "-o", "x.jpg", "a.jpg"},
        {"-o", "x.jpg", "a.jpg", "-q", "1.5"},
        {"-o", "x.jpg", "a.jpg", "-q", "high"},
        {"-o", "x.jpg", "a.jpg", "--amount", "-1"},
        {"-o", "x.jpg", "a.jpg", "-j", "0"},
        {"-o", "x.jpg", "a.jpg", "-j", "2x"},
        {"-d", "out", "a.jpg", "-f", "xcf"},
        {"-o", "x.jpg", "a.jpg", "--set", "novalue"},
        {"-o", "x.jpg", "a.jpg", "--contrast=yes"},
        {"a.jpg", "-o"},
    };
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args) {
            line += a + " ";
        }
        const ParseResult result = parseArguments(args);
        ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << line;
        EXPECT_FALSE(std::get<UsageError>(result).message.empty()) << line;
    }
}

TEST(CliOptions, UsageMessagesNameTheOptionAsWritten) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"a.jpg", "-o"}, "option -o needs a value"},
        {{"a.jpg", "-o", "x.jpg", "--amount"}, "option --amount needs a value"},
        {{"a.jpg", "-o", ""}, "option -o needs a value"},
        {{"a.jpg", "--output="}, "option --output needs a value"},
        {{"a.jpg", "-o", "x.jpg", "--contrast=yes"}, "option --contrast takes no value"},
        {{"--frobnicate", "-o", "x.jpg", "a.jpg"}, "unknown option --frobnicate"},
        {{"-x", "-o", "x.jpg", "a.jpg"}, "unknown option -x"},
        {{"-d", "out", "a.jpg", "-f", "xcf"},
         "unknown format \"xcf\" (use jpeg, png, tiff, bmp, gif, webp, heic, avif or jxl)"},
        {{"-o", "x.jpg", "a.jpg", "-j", "2x"},
         "jobs must be a whole number from 1 to 256, not \"2x\""},
        {{"-o", "x.jpg", "a.jpg", "--set", "=1"}, "--set needs KEY=VALUE, not \"=1\""},
        {{"-o", "x.jpg"}, "no photo given"},
    };
    for (const auto& [args, message] : cases) {
        const ParseResult result = parseArguments(args);
        ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << message;
        EXPECT_EQ(std::get<UsageError>(result).message, message);
    }
    // A photo named like an option after "--", and "-" as a photo, in order.
    EXPECT_EQ(parsedOk({"-d", "out", "b.jpg", "-", "--", "--amount"}).photos,
              (std::vector<std::string>{"b.jpg", "-", "--amount"}));
}

TEST(RunSettings, DefaultsAreTheEditorsLoadValues) {
    const SettingObject record = loadValuesRecord();
    EXPECT_FLOAT_EQ(floatValue(record.HdrAmount()), 15.0f);
    EXPECT_TRUE(boolValue(record.applyColorCorrection()));
    EXPECT_FALSE(boolValue(record.applyContrastCorrection()));
    EXPECT_FLOAT_EQ(floatValue(record.vignetteSizeAmmount()), 20.0f);
    EXPECT_FLOAT_EQ(floatValue(record.vignetteAmount()), 0.0f);

    const RunSettings run = buildRunSettings(parsedOk({"-o", "x.jpg", "a.jpg"}));
    EXPECT_EQ(run.engine,
              (EngineSwitches{.hdr = true, .level = 1, .colour = true, .contrast = false}));
}

TEST(RunSettings, AmountAndSwitchesGiveTheEngineSteps) {
    struct Case {
        std::vector<std::string> args;
        EngineSwitches expected;
    };
    const Case cases[] = {
        {{"--amount", "10"}, {false, 1, true, false}},
        {{"--amount", "10.5"}, {true, 1, true, false}},
        {{"--amount", "59.9"}, {true, 5, true, false}},
        {{"--amount", "100", "--no-color", "--contrast"}, {true, 10, false, true}},
        {{"--amount", "5", "--contrast"}, {false, 0, true, true}},
        {{"--contrast", "--no-enhance"}, {false, 1, true, false}},
        {{"--set", "HdrAmount=40", "--set", "applyContrastCorrection=true"}, {true, 4, true, true}},
        {{"--set", "HdrAmount=40", "--amount", "20"}, {true, 2, true, false}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", "x.jpg", "a.jpg"});
        EXPECT_EQ(buildRunSettings(parsedOk(args)).engine, c.expected) << args[0] << args[1];
    }
}

TEST(RunSettings, SettingsFileAndSetFillTheRecord) {
    ScratchFolder folder;
    SettingObject stored = SettingObject::bare();
    stored.setHdrAmount(BoxedValue::ofFloat(30.0f));
    stored.setApplyContrastCorrection(BoxedValue::ofBool(true));
    stored.setSaturateAmmount(BoxedValue::ofInt(70));
    const std::string file = folder.file("look.plist");
    writeSettingObjectFile(file, stored);

    RunSettings run = buildRunSettings(
        parsedOk({"--settings", file, "--set", "glowAmmount=12.5", "--set", "strPresetTitle=Warm",
                  "--no-contrast", "-o", "x.jpg", "a.jpg"}));
    EXPECT_EQ(run.engine,
              (EngineSwitches{.hdr = true, .level = 3, .colour = false, .contrast = false}));
    EXPECT_EQ(intValue(run.record.saturateAmmount()), 70);
    EXPECT_EQ(run.record.glowAmmount(), BoxedValue::ofFloat(12.5f));
    EXPECT_EQ(stringValue(run.record.strPresetTitle()), "Warm");
    EXPECT_FALSE(run.record.highlightAmmount().has_value()); // absent in the file

    EXPECT_THROW(buildRunSettings(parsedOk({"--set", "bogusAmmount=1", "-o", "x.jpg", "a.jpg"})),
                 SettingsError);
    EXPECT_THROW(buildRunSettings(parsedOk({"--set", "tintAmount=warm", "-o", "x.jpg", "a.jpg"})),
                 SettingsError);
    EXPECT_THROW(buildRunSettings(
                     parsedOk({"--settings", folder.file("none.plist"), "-o", "x.jpg", "a.jpg"})),
                 SettingsFileError);
    const std::string junk = folder.file("junk.plist");
    std::ofstream(junk) << "not a property list";
    EXPECT_THROW(buildRunSettings(parsedOk({"--settings", junk, "-o", "x.jpg", "a.jpg"})),
                 SettingsFileError);
}

TEST(OutputPlan, NamesFormatsAndConflicts) {
    ScratchFolder folder;
    for (const char* name : {"a.JPG", "b.tif", "c.heic", "d.png", "e.jpeg"}) {
        std::ofstream(folder.file(name)) << "x";
    }
    std::filesystem::create_directory(folder.path() / "out");
    std::ofstream(folder.file("out/d.png")) << "older";
    const std::string out = folder.file("out");
    auto plan = std::get<std::vector<PlannedPhoto>>(planOutputs(
        parsedOk({"-d", out, folder.file("a.JPG"), folder.file("b.tif"), folder.file("c.heic"),
                  folder.file("d.png"), folder.file("e.jpeg"), folder.file("missing.jpg"),
                  folder.file("a.JPG"), folder.path().string()})));
    ASSERT_EQ(plan.size(), 8u);
    const std::pair<const char*, const char*> expected[] = {
        {"a.jpg", "jpeg"},
        {"b.tiff", "tiff"},
        {"c.heic", "heic"},
        {"d.png", "png"},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(plan[i].output, folder.file(std::string("out/") + expected[i].first));
        EXPECT_EQ(plan[i].type, expected[i].second);
        EXPECT_EQ(plan[i].error, "") << plan[i].photo;
    }
    EXPECT_NE(plan[3].error.find("exists"), std::string::npos) << plan[3].error;
    EXPECT_EQ(plan[4].output, folder.file("out/e.jpg"));
    EXPECT_EQ(plan[4].error, "");
    EXPECT_EQ(plan[5].error, "no such file");
    EXPECT_NE(plan[6].error.find("already written for"), std::string::npos) << plan[6].error;
    EXPECT_NE(plan[7].error.find("folder"), std::string::npos) << plan[7].error;

    auto withFormat = std::get<std::vector<PlannedPhoto>>(
        planOutputs(parsedOk({"-d", out, "-f", "gif", "--overwrite", folder.file("d.png")})));
    EXPECT_EQ(withFormat[0].output, folder.file("out/d.gif"));
    EXPECT_EQ(withFormat[0].type, "gif");
    EXPECT_EQ(withFormat[0].error, "");

    auto self = std::get<std::vector<PlannedPhoto>>(
        planOutputs(parsedOk({"--overwrite", "-o", folder.file("./d.png"), folder.file("d.png")})));
    EXPECT_NE(self[0].error.find("photo itself"), std::string::npos) << self[0].error;

    EXPECT_TRUE(std::holds_alternative<UsageError>(
        planOutputs(parsedOk({"-o", folder.file("x.xcf"), folder.file("d.png")}))));
    auto forced = std::get<std::vector<PlannedPhoto>>(
        planOutputs(parsedOk({"-o", folder.file("x.img"), "-f", "tif", folder.file("d.png")})));
    EXPECT_EQ(forced[0].type, "tiff");
}

TEST(OutputPlan, NeverWritesOverAnInputOrASpecialFile) {
    ScratchFolder folder;
    for (const char* name : {"a.jpg", "a.jpeg", "s.plist"}) {
        std::ofstream(folder.file(name)) << "x";
    }
    const std::string dir = folder.path().string();
    const std::string a = folder.file("a.jpg");
    const std::string b = folder.file("a.jpeg");
    // Both photos' outputs are <dir>/a.jpg, the first photo itself: in either
    // order neither may be written.
    for (const auto& order : {std::vector<std::string>{a, b}, std::vector<std::string>{b, a}}) {
        auto plan = std::get<std::vector<PlannedPhoto>>(
            planOutputs(parsedOk({"--overwrite", "-d", dir + "/.", order[0], order[1]})));
        ASSERT_EQ(plan.size(), 2u);
        for (const PlannedPhoto& entry : plan) {
            EXPECT_NE(entry.error.find("would replace the photo"), std::string::npos)
                << entry.photo << ": " << entry.error;
        }
    }
    auto other = std::get<std::vector<PlannedPhoto>>(
        planOutputs(parsedOk({"--overwrite", "-d", dir, b, a})));
    EXPECT_EQ(other[0].error,
              "the output " + dir + "/a.jpg would replace the photo " + a + " of this run");

    auto settings = std::get<std::vector<PlannedPhoto>>(
        planOutputs(parsedOk({"--overwrite", "-f", "jpeg", "--settings", folder.file("s.plist"),
                              "-o", folder.file("./s.plist"), a})));
    EXPECT_NE(settings[0].error.find("settings file"), std::string::npos) << settings[0].error;

    ASSERT_EQ(::mkfifo(folder.file("pipe.jpg").c_str(), 0600), 0);
    for (const bool overwrite : {false, true}) {
        std::vector<std::string> args = {"-o", folder.file("pipe.jpg"), a};
        if (overwrite) {
            args.push_back("--overwrite");
        }
        auto fifo = std::get<std::vector<PlannedPhoto>>(planOutputs(parsedOk(args)));
        EXPECT_NE(fifo[0].error.find("not a regular file"), std::string::npos) << fifo[0].error;
    }
}

} // namespace
} // namespace lumivo::cli
