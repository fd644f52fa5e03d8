// The parts of lumivo-cli's batch options: parsing, lists, folder walks,
// shards and the report's JSON lines.
#include "cli/CliOptions.h"
#include "cli/JsonText.h"
#include "cli/OutputPlan.h"
#include "cli/PhotoList.h"
#include "cli/RunReport.h"
#include "cli/Shard.h"
#include "tests/cli/JsonLine.h"
#include "tests/imagefiles/PhotoFixtures.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumivo::cli {
namespace {

namespace fs = std::filesystem;
using fixtures::ScratchFolder;

TEST(BatchOptions, ParsesTheBatchOptions) {
    const ParseResult parsed =
        parseArguments({"--files-from", "a.txt", "--files-from=-", "-0", "-r", "--skip-existing",
                        "--report", "r.jsonl", "--shard", "3/4", "-d", "out", "photos"});
    ASSERT_TRUE(std::holds_alternative<CliOptions>(parsed));
    const CliOptions& o = std::get<CliOptions>(parsed);
    EXPECT_EQ(o.filesFrom, (std::vector<std::string>{"a.txt", "-"}));
    EXPECT_TRUE(o.nulSeparated && o.recursive && o.skipExisting);
    EXPECT_EQ(o.reportFile, "r.jsonl");
    EXPECT_EQ(o.shard, (ShardSpec{3, 4}));
    EXPECT_EQ(o.photos, (std::vector<std::string>{"photos"}));

    // A list alone is enough: the photos are counted once it is read.
    EXPECT_TRUE(std::holds_alternative<CliOptions>(
        parseArguments({"--files-from", "list", "-o", "x.jpg"})));
}

TEST(BatchOptions, RefusesBadBatchOptions) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-d", "out", "a.jpg", "--files-from"}, "option --files-from needs a value"},
        {{"-d", "out", "a.jpg", "--files-from="}, "option --files-from needs a value"},
        {{"-d", "out", "a.jpg", "--report"}, "option --report needs a value"},
        {{"-d", "out", "a.jpg", "--shard", "4/4"},
         "shard must be K/N with K from 0 to N-1, not \"4/4\""},
        {{"-d", "out", "a.jpg", "--shard", "0/0"},
         "shard must be K/N with K from 0 to N-1, not \"0/0\""},
        {{"-d", "out", "a.jpg", "--shard", "-1/4"},
         "shard must be K/N with K from 0 to N-1, not \"-1/4\""},
        {{"-d", "out", "a.jpg", "--shard", "1"},
         "shard must be K/N with K from 0 to N-1, not \"1\""},
        {{"-d", "out", "a.jpg", "--skip-existing", "--overwrite"},
         "give either --skip-existing or --overwrite, not both"},
        {{"-d", "out", "a.jpg", "-0"}, "-0 applies to --files-from lists; none is given"},
        {{"-d", "out", "-r"}, "no photo given"},
        {{"-d", "out", "a.jpg", "--recursive=yes"}, "option --recursive takes no value"},
    };
    for (const auto& [args, message] : cases) {
        const ParseResult result = parseArguments(args);
        ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << message;
        EXPECT_EQ(std::get<UsageError>(result).message, message);
    }
}

TEST(Shard, ParsesKOfN) {
    const std::pair<const char*, std::optional<ShardSpec>> cases[] = {
        {"0/1", ShardSpec{0, 1}}, {"3/4", ShardSpec{3, 4}}, {"4/4", std::nullopt},
        {"1/0", std::nullopt},    {"/4", std::nullopt},     {"1/", std::nullopt},
        {"1/4x", std::nullopt},   {"+1/4", std::nullopt},   {"1 /4", std::nullopt},
        {"1/2/3", std::nullopt},  {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parseShard(text), expected) << text;
    }
}

TEST(Shard, HashIsFnv1a64OfThePathBytes) {
    // The published FNV-1a test values: every build and machine must agree.
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ull);
    // Bytes above 0x7f count as unsigned (a signed char would change the hash).
    EXPECT_EQ(fnv1a64("\xff"), (0xcbf29ce484222325ull ^ 0xffull) * 0x100000001b3ull);

    std::vector<PhotoSource> photos;
    for (int i = 0; i < 200; ++i) {
        photos.push_back({"photos/" + std::to_string(i) + ".jpg", "", ""});
    }
    std::map<std::string, int> seen;
    for (std::uint64_t k = 0; k < 4; ++k) {
        const std::vector<PhotoSource> kept = keepShard(photos, {k, 4});
        EXPECT_GT(kept.size(), 20u) << "shard " << k << " is far from a quarter";
        for (const PhotoSource& p : kept) {
            ++seen[p.path];
        }
    }
    EXPECT_EQ(seen.size(), photos.size());
    for (const auto& [path, times] : seen) {
        EXPECT_EQ(times, 1) << path;
    }
}

TEST(PhotoList, SplitsListsAtTheSeparatorOnly) {
    EXPECT_EQ(splitList("a.jpg\n\nb c.jpg\n 'q\".jpg\\\n", '\n'),
              (std::vector<std::string>{"a.jpg", "b c.jpg", " 'q\".jpg\\"}));
    EXPECT_EQ(splitList(std::string_view("a\nb.jpg\0c.jpg\0\0", 15), '\0'),
              (std::vector<std::string>{"a\nb.jpg", "c.jpg"}));
    EXPECT_EQ(splitList("last-without-newline.jpg", '\n'),
              (std::vector<std::string>{"last-without-newline.jpg"}));
    EXPECT_TRUE(splitList("", '\n').empty());
}

TEST(PhotoList, WalksATreeForPhotosOnly) {
    ScratchFolder folder;
    const fs::path root = folder.path() / "photos";
    fs::create_directories(root / "2024" / "summer");
    fs::create_directories(root / "out");
    for (const char* name : {"a.jpg", "2024/B.PNG", "2024/summer/c.cr2", "2024/notes.txt",
                             "2024/summer/d.tif", "out/old.jpg", "noext"}) {
        std::ofstream(root / name) << "x";
    }
    fs::create_directory_symlink("..", root / "2024" / "loop"); // would walk for ever
    fs::create_symlink(root / "a.jpg", root / "2024" / "link.jpg");

    const std::vector<PhotoSource> found = photosInTree(root.string(), (root / "out").string());
    std::vector<std::pair<std::string, std::string>> got;
    for (const PhotoSource& p : found) {
        EXPECT_EQ(p.error, "") << p.path;
        got.emplace_back(fs::path(p.path).lexically_relative(root).string(), p.subfolder);
    }
    EXPECT_EQ(
        got, (std::vector<std::pair<std::string, std::string>>{{"2024/B.PNG", "2024"},
                                                               {"2024/link.jpg", "2024"},
                                                               {"2024/summer/c.cr2", "2024/summer"},
                                                               {"2024/summer/d.tif", "2024/summer"},
                                                               {"a.jpg", ""}}));
    // Without an output folder in the tree, its photos count too.
    EXPECT_EQ(photosInTree(root.string(), "").size(), found.size() + 1);
}

TEST(PhotoList, AnUnreadableFolderIsAnEntryWithItsReason) {
    ScratchFolder folder;
    fs::create_directories(folder.path() / "locked");
    std::ofstream(folder.file("a.jpg")) << "x";
    fs::permissions(folder.path(), fs::perms::all);
    fs::permissions(folder.path() / "locked", fs::perms::none);
    const auto walk = [&] {
        const std::vector<PhotoSource> found = photosInTree(folder.path().string(), "");
        return found.size() == 2 && found[0].error.empty() &&
               found[1].path == (folder.path() / "locked").string() &&
               found[1].error.find("cannot read the folder") != std::string::npos;
    };
    if (::geteuid() != 0) {
        EXPECT_TRUE(walk());
        return;
    }
    // Root reads every folder: the walk runs in a child that is "nobody".
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(!dropped ? 2 : walk() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the walk's result is wrong; 2: cannot become nobody";
}

TEST(OutputPlan, MirrorsSubfoldersAndSkipsExistingOutputs) {
    ScratchFolder folder;
    fs::create_directories(folder.path() / "in" / "sub");
    fs::create_directories(folder.path() / "out" / "sub");
    for (const char* name : {"in/a.jpg", "in/sub/b.png", "in/sub/c.png", "out/sub/b.png"}) {
        std::ofstream(folder.file(name)) << "x";
    }
    ASSERT_EQ(::mkfifo(folder.file("out/sub/c.png").c_str(), 0600), 0);
    const ParseResult parsed =
        parseArguments({"-r", "--skip-existing", "--report", folder.file("out/a.jpg"), "-d",
                        folder.file("out"), folder.file("in")});
    const CliOptions& options = std::get<CliOptions>(parsed);
    const auto sources = std::get<std::vector<PhotoSource>>(gatherPhotos(options, stdin));
    const auto plan = std::get<std::vector<PlannedPhoto>>(planOutputs(options, sources));
    ASSERT_EQ(plan.size(), 3u);
    // The report's name is taken: the photo whose output it would be fails.
    EXPECT_EQ(plan[0].error, "the output " + folder.file("out/a.jpg") +
                                 " would replace the report file " + folder.file("out/a.jpg"));
    EXPECT_EQ(plan[1].output, folder.file("out/sub/b.png"));
    EXPECT_TRUE(plan[1].skip && plan[1].mirrored);
    EXPECT_EQ(plan[1].error, "");
    // Only a regular file counts as a finished output.
    EXPECT_FALSE(plan[2].skip);
    EXPECT_NE(plan[2].error.find("not a regular file"), std::string::npos) << plan[2].error;
}

TEST(OutputPlan, TheReportIsNeverAnInputOfTheRun) {
    ScratchFolder folder;
    std::ofstream(folder.file("a.jpg")) << "x";
    std::ofstream(folder.file("s.plist")) << "x";
    std::ofstream(folder.file("list.txt")) << "a.jpg\n";
    fs::create_directory(folder.path() / "dir");
    const auto problem = [&](const std::string& report) {
        const CliOptions options = std::get<CliOptions>(
            parseArguments({"--report", report, "--settings", folder.file("s.plist"),
                            "--files-from", "-", "--files-from", folder.file("list.txt"), "-d",
                            folder.file("dir"), folder.file("a.jpg")}));
        return reportFileProblem(options, {{folder.file("a.jpg"), "", ""}});
    };
    EXPECT_EQ(problem(folder.file("dir/../a.jpg")),
              "the report file " + folder.file("dir/../a.jpg") + " is the photo " +
                  folder.file("a.jpg") + " of this run");
    EXPECT_NE(problem(folder.file("./s.plist")).find("is the settings file"), std::string::npos);
    EXPECT_EQ(problem(folder.file("dir/../list.txt")),
              "the report file " + folder.file("dir/../list.txt") + " is the list " +
                  folder.file("list.txt"));
    EXPECT_NE(problem(folder.file("dir")).find("is a folder"), std::string::npos);
    EXPECT_EQ(problem(folder.file("report.jsonl")), "");
}

TEST(Report, StringsAreEscapedAsJson) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain/a.jpg", "\"plain/a.jpg\""},
        {"q\"uote\\back", "\"q\\\"uote\\\\back\""},
        {"new\nline\ttab\r", "\"new\\nline\\ttab\\r\""},
        {std::string("nul\0bell\x07"
                     "del\x7f",
                     13),
         "\"nul\\u0000bell\\u0007del\\u007f\""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb7",
         "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb7\""},
        // Not UTF-8: a stray byte, an overlong '/', a UTF-16 surrogate, a cut-off
        // sequence and a code point above U+10FFFF.
        {"latin1 \xe9.jpg", "\"latin1 \\udce9.jpg\""},
        {"\xc0\xaf", "\"\\udcc0\\udcaf\""},
        {"\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""},
        {"\xe2\x82", "\"\\udce2\\udc82\""},
        {"\xf4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},
    };
    for (const auto& [bytes, json] : cases) {
        EXPECT_EQ(jsonString(bytes), json);
        // And it reads back as the same bytes.
        const auto line = test::parseJsonLine("{\"k\":" + json + "}");
        ASSERT_TRUE(line) << json;
        EXPECT_EQ(line->at("k"), bytes) << json;
    }
}

TEST(Report, AppendsOneLinePerPhotoAndKeepsEarlierRuns) {
    ScratchFolder folder;
    const std::string path = folder.file("report.jsonl");
    std::ofstream(path) << "{\"earlier\":\"run\"}\n";
    {
        RunReport report(path);
        ASSERT_EQ(report.error(), "");
        report.record({"a\".jpg", "out/a.jpg", "ok", "", 1.25});
        // Written as the photo ends, not when the report is closed.
        const std::string soFar = fixtures::readBytes(path);
        EXPECT_EQ(soFar, "{\"earlier\":\"run\"}\n{\"input\":\"a\\\".jpg\",\"output\":\"out/"
                         "a.jpg\",\"status\":\"ok\",\"reason\":\"\",\"seconds\":1.250}\n");
        report.record({"b.jpg", "out/b.jpg", "failed", "no such file", 0.0});
    }
    std::ifstream in(path);
    std::vector<std::map<std::string, std::string>> lines;
    for (std::string line; std::getline(in, line);) {
        auto parsed = test::parseJsonLine(line);
        ASSERT_TRUE(parsed) << line;
        lines.push_back(*parsed);
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].at("status"), "failed");
    EXPECT_EQ(lines[2].at("reason"), "no such file");

    RunReport unwritable(folder.file("missing/report.jsonl"));
    EXPECT_NE(unwritable.error().find("cannot open the report"), std::string::npos);
}

} // namespace
} // namespace lumivo::cli
