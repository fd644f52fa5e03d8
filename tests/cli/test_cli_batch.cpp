// End-to-end runs of lumivo-cli on batches: lists, folder trees, shards, the
// report, and a killed run resumed with --skip-existing.
#include "imagefiles/ImageDecoder.h"
#include "tests/cli/JsonLine.h"
#include "tests/imagefiles/PhotoFixtures.h"
#include "tests/support/ExecProgram.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using Report = std::vector<std::map<std::string, std::string>>;

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

class CliBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = folder_.path();
        fs::create_directories(root_ / "out");
        fs::create_directories(root_ / "runtime");
        fs::permissions(root_ / "runtime", fs::perms::owner_all);
    }

    // An 8 x 8 PNG of its own colour at `relative` under the root.
    std::string photo(const std::string& relative, int seed = 0) const {
        const fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        fixtures::writePixels(path.string(),
                              cv::Mat(8, 8, CV_8UC3, cv::Scalar(seed % 256, 40, 200)));
        return path.string();
    }

    std::string file(const std::string& relative) const { return (root_ / relative).string(); }

    // Starts lumivo-cli in the root folder with `input` as its standard input
    // (none: /dev/null) and its streams in files.
    pid_t start(const std::vector<std::string>& args, const std::string& input = "") const {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::chdir(root_.c_str()) != 0) {
                ::_exit(126);
            }
            const int in = ::open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
            const int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(in, STDIN_FILENO);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            test::execProgram(LUMIVO_CLI_PATH, args, (root_ / "runtime").string());
        }
        return child;
    }

    CliRun finish(pid_t child) const {
        int raw = 0;
        ::waitpid(child, &raw, 0);
        CliRun result;
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = fixtures::readBytes(file("stdout.txt"));
        result.err = fixtures::readBytes(file("stderr.txt"));
        return result;
    }

    CliRun run(const std::vector<std::string>& args, const std::string& input = "") const {
        return finish(start(args, input));
    }

    // The report's lines, each of which must be one valid JSON object.
    Report readReport(const std::string& path) const {
        Report lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            auto parsed = test::parseJsonLine(line);
            EXPECT_TRUE(parsed) << "not JSON: " << line;
            if (parsed) {
                lines.push_back(*parsed);
            }
        }
        return lines;
    }

    // Output files under out/, relative to it.
    std::set<std::string> outputs() const {
        std::set<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(root_ / "out")) {
            if (entry.is_regular_file()) {
                found.insert(entry.path().lexically_relative(root_ / "out").string());
            }
        }
        return found;
    }

    fixtures::ScratchFolder folder_;
    fs::path root_;
};

TEST_F(CliBatchTest, ListsFromFilesAndStandardInputJoinTheCommandLine) {
    photo("a.png");
    photo("with space.png");
    photo("new\nline.png");
    photo("dash.png");
    std::ofstream(file("lines.txt")) << "with space.png\n\n";
    std::ofstream(file("nul.txt")) << std::string("new\nline.png\0", 13);
    std::ofstream(file("stdin.txt")) << "dash.png";

    const CliRun both =
        run({"-d", "out", "a.png", "--files-from", "lines.txt", "--files-from", "-"},
            file("stdin.txt"));
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(outputs(), (std::set<std::string>{"a.png", "with space.png", "dash.png"}));

    const CliRun nul = run({"-0", "--files-from", "nul.txt", "-d", "out"});
    EXPECT_EQ(nul.status, 0) << nul.err;
    EXPECT_TRUE(fs::exists(file("out/new\nline.png")));

    // A newline list cannot name that photo: its two halves are missing files.
    const CliRun split = run({"--files-from", "nul.txt", "-d", "out", "--overwrite"});
    EXPECT_EQ(split.status, 1);
    EXPECT_NE(split.err.find("lumivo-cli: new: no such file"), std::string::npos) << split.err;

    const CliRun missing = run({"--files-from", "none.txt", "-d", "out"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot read the list none.txt"), std::string::npos);
    const CliRun twoForOne = run({"--files-from", "lines.txt", "-o", "out/x.png", "a.png"});
    EXPECT_EQ(twoForOne.status, 2);
    EXPECT_NE(twoForOne.err.find("-o writes one photo"), std::string::npos) << twoForOne.err;
}

TEST_F(CliBatchTest, FoldersNeedRecursiveAndAreMirroredUnderTheOutputFolder) {
    photo("tree/top.png");
    photo("tree/2024/may/b.png");
    photo("tree/2024/c.png");
    std::ofstream(file("tree/2024/notes.txt")) << "not a photo";

    const CliRun plain = run({"-d", "out", "tree"});
    EXPECT_EQ(plain.status, 1);
    EXPECT_NE(plain.err.find("lumivo-cli: tree: is a folder, not a photo"), std::string::npos);
    EXPECT_TRUE(outputs().empty());

    const CliRun walked = run({"-r", "-d", "out", "-f", "jpeg", "tree/"});
    EXPECT_EQ(walked.status, 0) << walked.err;
    EXPECT_EQ(outputs(), (std::set<std::string>{"top.jpg", "2024/c.jpg", "2024/may/b.jpg"}));
    EXPECT_TRUE(decodeUprightPicture(file("out/2024/may/b.jpg")).ok());

    // A subfolder's name taken by a file fails that photo only.
    fs::remove_all(root_ / "out");
    fs::create_directories(root_ / "out");
    std::ofstream(file("out/2024")) << "in the way";
    const CliRun blocked = run({"-r", "-d", "out", "tree"});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_NE(blocked.err.find("cannot make the output folder"), std::string::npos) << blocked.err;
    EXPECT_TRUE(fs::exists(file("out/top.png")));
}

TEST_F(CliBatchTest, FourShardsTogetherProcessEveryPhotoOnce) {
    std::ofstream list(file("list.txt"));
    for (int i = 0; i < 40; ++i) {
        list << photo("p/" + std::to_string(i) + ".png", i).substr(root_.string().size() + 1)
             << "\n";
    }
    list.close();
    std::map<std::string, int> processed;
    for (int k = 0; k < 4; ++k) {
        const std::string report = "shard" + std::to_string(k) + ".jsonl";
        const CliRun shard = run({"--files-from", "list.txt", "--shard", std::to_string(k) + "/4",
                                  "-d", "out", "--report", report});
        EXPECT_EQ(shard.status, 0) << shard.err;
        for (const auto& line : readReport(file(report))) {
            EXPECT_EQ(line.at("status"), "ok");
            ++processed[line.at("input")];
        }
    }
    EXPECT_EQ(processed.size(), 40u);
    for (const auto& [photo, times] : processed) {
        EXPECT_EQ(times, 1) << photo;
    }
    EXPECT_EQ(outputs().size(), 40u);
}

TEST_F(CliBatchTest, ReportHasAJsonLinePerPhotoWhateverItsName) {
    const std::string odd = "q\"uote\\back\x01\xe9.png"; // quote, backslash, control, Latin-1
    photo(odd);
    photo("good.png");
    std::ofstream(file("broken.png")) << "not a picture";
    std::ofstream(file("out/good.png")) << "finished earlier";

    const CliRun first = run({"-d", "out", "--skip-existing", "--report", "r.jsonl", odd,
                              "good.png", "broken.png", "missing.png"});
    EXPECT_EQ(first.status, 1);
    const Report lines = readReport(file("r.jsonl"));
    ASSERT_EQ(lines.size(), 4u);
    std::map<std::string, std::map<std::string, std::string>> byInput;
    for (const auto& line : lines) {
        for (const char* key : {"input", "output", "status", "reason", "seconds"}) {
            EXPECT_TRUE(line.count(key)) << key;
        }
        byInput[line.at("input")] = line;
    }
    EXPECT_EQ(byInput.at(odd).at("status"), "ok");
    EXPECT_EQ(byInput.at(odd).at("output"), "out/" + odd);
    EXPECT_EQ(byInput.at("good.png").at("status"), "skipped");
    EXPECT_EQ(fixtures::readBytes(file("out/good.png")), "finished earlier");
    EXPECT_EQ(byInput.at("broken.png").at("status"), "failed");
    EXPECT_FALSE(byInput.at("broken.png").at("reason").empty());
    EXPECT_EQ(byInput.at("missing.png").at("reason"), "no such file");

    // The report is appended to, never replaced, and never a photo of the run.
    const CliRun again = run({"-d", "out", "--skip-existing", "--report", "r.jsonl", "good.png"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(readReport(file("r.jsonl")).size(), 5u);
    const CliRun onAPhoto = run({"-d", "out", "--report", "./good.png", "good.png"});
    EXPECT_EQ(onAPhoto.status, 2);
    EXPECT_NE(onAPhoto.err.find("the report file ./good.png is the photo good.png"),
              std::string::npos)
        << onAPhoto.err;
    EXPECT_TRUE(decodeUprightPicture(file("good.png")).ok());
}

// A run of 1,000 photos killed (SIGKILL: no clean-up at all) at a random
// point, then run again with --skip-existing: every photo ends up written
// once, complete, and reported.
TEST_F(CliBatchTest, AKilledRunResumesWhereItStopped) {
    constexpr int kPhotos = 1000;
    const std::string first = photo("in/0000.png");
    for (int i = 1; i < kPhotos; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "in/%04d.png", i);
        fs::copy_file(first, file(name));
    }
    const std::vector<std::string> args = {
        "-r", "-j", "2", "-d", "out", "in", "--skip-existing", "--report", "r.jsonl"};
    // Killed once a random number of photos is reported done: at a random
    // moment of the run, however fast this machine is.
    std::mt19937 random(std::random_device{}());
    const unsigned killAfter = std::uniform_int_distribution<unsigned>(1, kPhotos - 100)(random);
    SCOPED_TRACE("killed after " + std::to_string(killAfter) + " photos");
    const auto reported = [&] {
        std::ifstream in(file("r.jsonl"));
        return static_cast<unsigned>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
    };
    const pid_t child = start(args);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (reported() < killAfter && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int raw = 0;
    ::waitpid(child, &raw, 0);
    ASSERT_TRUE(WIFSIGNALED(raw)) << "the run ended before it was killed after " << killAfter;
    const Report killed = readReport(file("r.jsonl"));
    EXPECT_GE(killed.size(), killAfter);
    EXPECT_LT(killed.size(), static_cast<std::size_t>(kPhotos));

    const CliRun resumed = run(args);
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    const Report all = readReport(file("r.jsonl"));
    ASSERT_EQ(all.size(), killed.size() + kPhotos) << "killed after " << killAfter;

    std::set<std::string> writtenFirst;
    for (const auto& line : killed) {
        EXPECT_EQ(line.at("status"), "ok");
        writtenFirst.insert(line.at("input"));
    }
    std::map<std::string, std::string> second; // input -> status
    for (std::size_t i = killed.size(); i < all.size(); ++i) {
        EXPECT_TRUE(second.emplace(all[i].at("input"), all[i].at("status")).second)
            << all[i].at("input") << " reported twice";
    }
    EXPECT_EQ(second.size(), static_cast<std::size_t>(kPhotos));
    std::size_t skipped = 0;
    for (const auto& [input, status] : second) {
        EXPECT_TRUE(status == "ok" || status == "skipped") << input << ": " << status;
        skipped += status == "skipped";
        if (writtenFirst.count(input)) {
            EXPECT_EQ(status, "skipped") << input << " was written twice";
        }
    }
    // A photo may be written just before the kill and reported by neither run
    // as ok; it is skipped the second time.
    EXPECT_GE(skipped, writtenFirst.size());

    // Every output is there, complete, and nothing else (no partial file).
    const std::set<std::string> written = outputs();
    EXPECT_EQ(written.size(), static_cast<std::size_t>(kPhotos));
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_ / "out")) {
        const DecodeResult decoded = decodeUprightPicture(entry.path().string());
        ASSERT_TRUE(decoded.ok()) << entry.path() << ": " << decoded.error;
        EXPECT_EQ(decoded.picture->pixels().cols, 8);
    }
}

} // namespace
} // namespace lumivo
