// End-to-end runs of the lumivo-cli executable on tiny photos made here.
#include "imagefiles/ImageDecoder.h"
#include "imagefiles/PhotoFile.h"
#include "imagefiles/PictureHelpers.h"
#include "model/SettingArchive.h"
#include "tests/imagefiles/PhotoFixtures.h"
#include "tests/support/ExecProgram.h"
#include "tests/support/SmallDisk.h"

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lumivo {
namespace {

namespace fs = std::filesystem;

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;

    std::vector<std::string> errLines() const {
        std::vector<std::string> lines;
        std::stringstream stream(err);
        for (std::string line; std::getline(stream, line);) {
            lines.push_back(line);
        }
        return lines;
    }
};

class CliRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = folder_.path();
        fs::create_directories(root_ / "photos");
        fs::create_directories(root_ / "out");
        ASSERT_EQ(::mkdir((root_ / "runtime").c_str(), 0700), 0);
        upright_ = fixtures::quadrantPattern(48, 64);
    }

    // The camera photo: 64 x 48 stored, orientation 6 (upright 48 x 64), with metadata.
    std::string cameraJpeg(const std::string& name = "camera.jpg") {
        const std::string path = photo(name);
        const PictureRef stored = RotateWithEXIF(makePicture(upright_.clone()), 6);
        fixtures::writePixels(path, fixtures::rgbOf(stored->pixels()));
        fixtures::addCameraMetadata(path, {.orientation = 6, .thumbnail = true});
        return path;
    }

    std::string photo(const std::string& name) const { return (root_ / "photos" / name).string(); }
    std::string output(const std::string& name) const { return (root_ / "out" / name).string(); }

    CliRun run(const std::vector<std::string>& args) const {
        const std::string outFile = (root_ / "stdout.txt").string();
        const std::string errFile = (root_ / "stderr.txt").string();
        std::string command = "cd '" + root_.string() + "' && env XDG_RUNTIME_DIR='" +
                              (root_ / "runtime").string() + "' '" + LUMIVO_CLI_PATH + "'";
        for (const std::string& arg : args) {
            command += " '" + arg + "'";
        }
        command += " >'" + outFile + "' 2>'" + errFile + "' </dev/null";
        const int raw = std::system(command.c_str());
        CliRun result;
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = fixtures::readBytes(outFile);
        result.err = fixtures::readBytes(errFile);
        fs::remove(outFile);
        fs::remove(errFile);
        return result;
    }

    // Temporary files left anywhere: the engine's folder and partial outputs.
    std::vector<std::string> strays() const {
        std::vector<std::string> found;
        const fs::path engineFiles = root_ / "runtime" / "lumivo";
        if (fs::exists(engineFiles)) {
            for (const auto& entry : fs::recursive_directory_iterator(engineFiles)) {
                found.push_back(entry.path().string());
            }
        }
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
            if (entry.path().extension() == ".part") {
                found.push_back(entry.path().string());
            }
        }
        return found;
    }

    // Starts the tool without waiting for it; its output streams are thrown away.
    pid_t start(const std::vector<std::string>& args) const {
        const pid_t child = ::fork();
        if (child == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            test::execProgram(LUMIVO_CLI_PATH, args, (root_ / "runtime").string());
        }
        return child;
    }

    // A photo of random pixels: large to encode, impossible to compress.
    std::string noisePhoto(const std::string& name, int width, int height) const {
        cv::Mat noise(height, width, CV_8UC3);
        cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(256));
        fixtures::writePixels(photo(name), noise);
        return photo(name);
    }

    std::vector<std::string> outputs() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_ / "out")) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fixtures::ScratchFolder folder_;
    fs::path root_;
    cv::Mat upright_;
};

TEST_F(CliRunTest, EnhancesOnePhotoKeepingSizeOrientationAndMetadata) {
    const std::string source = cameraJpeg();
    const CliRun enhanced = run({source, "-o", output("enhanced.jpg")});
    ASSERT_EQ(enhanced.status, 0) << enhanced.err;
    EXPECT_EQ(enhanced.err, "");
    EXPECT_NE(enhanced.out.find("enhanced.jpg"), std::string::npos) << enhanced.out;
    EXPECT_TRUE(strays().empty());

    const PhotoFile written(output("enhanced.jpg"));
    EXPECT_EQ(written.width, 64);
    EXPECT_EQ(written.height, 48);
    ASSERT_NE(written.metaInfoDict, nullptr);
    const ImageMetadata& meta = *written.metaInfoDict;
    EXPECT_EQ(meta.orientation(), 6);
    EXPECT_EQ(meta.text("Exif.Image.Make"), "LumivoCam");
    EXPECT_EQ(meta.text("Exif.GPSInfo.GPSLongitude"), "2/1 21/1 300/100");
    EXPECT_EQ(meta.text("Iptc.Application2.Caption"), "Harbour at dawn");
    EXPECT_FALSE(meta.contains("Exif.Thumbnail.JPEGInterchangeFormat"));

    // Without the engine steps the neutral adjustments give the photo back; with
    // them the picture changes.
    const CliRun plain = run({source, "-o", output("plain.png"), "--no-enhance"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const DecodeResult original = decodeUprightPicture(source);
    const DecodeResult unchanged = decodeUprightPicture(output("plain.png"));
    const DecodeResult changed = decodeUprightPicture(output("enhanced.jpg"));
    ASSERT_TRUE(original.ok() && unchanged.ok() && changed.ok());
    EXPECT_LE(fixtures::meanDifference(unchanged.picture->pixels(), original.picture->pixels()),
              1.0);
    EXPECT_GE(fixtures::meanDifference(changed.picture->pixels(), original.picture->pixels()), 2.0);
}

TEST_F(CliRunTest, BatchWritesEachFormatInParallel) {
    const cv::Mat pixels = fixtures::quadrantPattern(40, 30);
    fixtures::writePixels(photo("a.png"), pixels);
    fixtures::writePixels(photo("b.tiff"), fixtures::rgbOf(pixels));
    fixtures::writePixels(photo("c.bmp"), fixtures::rgbOf(pixels));
    cameraJpeg("d.JPG");
    const CliRun batch = run({"-d", output(""), "-j", "2", "--contrast", "--amount", "25",
                              photo("a.png"), photo("b.tiff"), photo("c.bmp"), photo("d.JPG")});
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(batch.err, "");
    EXPECT_EQ(std::count(batch.out.begin(), batch.out.end(), '\n'), 4);
    EXPECT_EQ(outputs(), (std::vector<std::string>{"a.png", "b.tiff", "c.bmp", "d.jpg"}));
    EXPECT_TRUE(strays().empty());
    for (const char* name : {"a.png", "b.tiff", "c.bmp"}) {
        const PhotoFile written(output(name));
        EXPECT_EQ(written.width, 40) << name;
        EXPECT_EQ(written.height, 30) << name;
    }

    const CliRun gif = run({"-d", output(""), "-f", "gif", photo("d.JPG")});
    ASSERT_EQ(gif.status, 0) << gif.err;
    const PhotoFile written(output("d.gif"));
    EXPECT_EQ(written.width, 48); // no orientation tag in a GIF: stored upright
    EXPECT_EQ(written.height, 64);
}

TEST_F(CliRunTest, BadPhotosFailOneLineEachAndLeaveNothing) {
    const std::string good = cameraJpeg();
    const std::string bytes = fixtures::readBytes(good);
    std::ofstream(photo("damaged.jpg"), std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    std::ofstream(photo("letter.jpg")) << "Dear reader, this is text.\n";
    const CliRun batch = run(
        {"-d", output(""), photo("damaged.jpg"), photo("letter.jpg"), photo("missing.jpg"), good});
    EXPECT_EQ(batch.status, 1);
    const std::vector<std::string> lines = batch.errLines();
    ASSERT_EQ(lines.size(), 3u) << batch.err;
    for (const char* name : {"damaged.jpg", "letter.jpg", "missing.jpg"}) {
        const std::string prefix = "lumivo-cli: " + photo(name) + ": ";
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) {
                                    return l.rfind(prefix, 0) == 0 && l.size() > prefix.size();
                                }),
                  1)
            << name << "\n"
            << batch.err;
    }
    EXPECT_NE(batch.err.find("missing.jpg: no such file"), std::string::npos);
    EXPECT_EQ(outputs(), std::vector<std::string>{"camera.jpg"});
    EXPECT_TRUE(strays().empty());
}

TEST_F(CliRunTest, DestinationProblemsAreReportedAndNothingIsReplacedUnasked) {
    const std::string source = cameraJpeg();
    const CliRun noFolder = run({source, "-o", (root_ / "nowhere" / "x.jpg").string()});
    EXPECT_EQ(noFolder.status, 1);
    EXPECT_NE(noFolder.err.find("does not exist"), std::string::npos) << noFolder.err;
    const CliRun fileAsFolder = run({source, "-o", source + "/x.jpg"});
    EXPECT_EQ(fileAsFolder.status, 1);
    EXPECT_EQ(fileAsFolder.errLines().size(), 1u) << fileAsFolder.err;

    std::ofstream(output("taken.jpg")) << "older";
    const CliRun refused = run({source, "-o", output("taken.jpg")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--overwrite"), std::string::npos) << refused.err;
    EXPECT_EQ(fixtures::readBytes(output("taken.jpg")), "older");

    const CliRun self = run({source, "-o", source, "--overwrite"});
    EXPECT_EQ(self.status, 1);
    EXPECT_NE(self.err.find("photo itself"), std::string::npos) << self.err;

    const CliRun replaced = run({source, "-o", output("taken.jpg"), "--overwrite", "--no-enhance"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(PhotoFile(output("taken.jpg")).width, 64);
    EXPECT_EQ(outputs(), std::vector<std::string>{"taken.jpg"});
    EXPECT_TRUE(strays().empty());
}

TEST_F(CliRunTest, NoOutputReplacesAPhotoOfTheRunOrASpecialFile) {
    const std::string original = fixtures::readBytes(cameraJpeg("a.jpg"));
    fs::copy_file(photo("a.jpg"), photo("a.jpeg"));
    for (const auto& order : {std::vector<std::string>{"a.jpg", "./a.jpeg"},
                              std::vector<std::string>{"a.jpeg", "./a.jpg"}}) {
        const CliRun batch = run({"--overwrite", "--no-enhance", "-d", "photos/.",
                                  "photos/" + order[0], "photos/" + order[1]});
        EXPECT_EQ(batch.status, 1) << batch.err;
        EXPECT_EQ(batch.errLines().size(), 2u) << batch.err;
        EXPECT_TRUE(fixtures::readBytes(photo("a.jpg")) == original) << "a.jpg was replaced";
    }

    const std::string fifo = output("pipe.jpg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const CliRun special = run({photo("a.jpg"), "-o", fifo, "--overwrite", "--no-enhance"});
    EXPECT_EQ(special.status, 1);
    EXPECT_NE(special.err.find("not a regular file"), std::string::npos) << special.err;
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(strays().empty());
}

TEST_F(CliRunTest, UsageErrorsExitWithTwoAndWriteNothing) {
    const std::string source = cameraJpeg();
    const std::vector<std::vector<std::string>> cases = {
        {},
        {source},
        {source, source, "-o", output("x.jpg")},
        {source, "-o", output("x.xcf")},
        {source, "-o", output("x.jpg"), "--set", "sparkleAmmount=3"},
        {source, "-o", output("x.jpg"), "--settings", photo("none.plist")},
    };
    for (const auto& args : cases) {
        const CliRun result = run(args);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_NE(result.err.find("lumivo-cli: "), std::string::npos);
    }
    EXPECT_TRUE(outputs().empty());
}

TEST_F(CliRunTest, SettingsFileAndSetChangeTheAdjustments) {
    const std::string source = cameraJpeg();
    SettingObject grey = SettingObject();
    grey.setSaturateAmmount(BoxedValue::ofFloat(0.0f)); // saturation 0: a grey picture
    writeSettingObjectFile(photo("grey.plist"), grey);
    const CliRun fromFile =
        run({source, "-o", output("file.png"), "--settings", photo("grey.plist")});
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    const CliRun fromSet =
        run({source, "-o", output("set.png"), "--no-enhance", "--set", "saturateAmmount=0"});
    ASSERT_EQ(fromSet.status, 0) << fromSet.err;
    for (const char* name : {"file.png", "set.png"}) {
        const DecodeResult result = decodeUprightPicture(output(name));
        ASSERT_TRUE(result.ok()) << result.error;
        std::vector<cv::Mat> planes;
        cv::split(result.picture->pixels(), planes);
        EXPECT_LE(fixtures::maxDifference(planes[0], planes[1]), 2.0) << name;
        EXPECT_LE(fixtures::maxDifference(planes[1], planes[2]), 2.0) << name;
    }
}

// Every photo of a batch whose outputs fill the disk fails with the reason, the
// batch goes on to the end, an older file is kept and no partial file is left.
TEST_F(CliRunTest, AFullDiskFailsEachPhotoAndTheBatchGoesOn) {
    testing_support::SmallDisk disk(1024);
    if (!disk.available()) {
        GTEST_SKIP() << disk.reason();
    }
    const std::string a = noisePhoto("a.jpg", 700, 500);
    const std::string b = noisePhoto("b.png", 700, 500);
    const std::string c = noisePhoto("c.gif", 700, 500);
    std::ofstream(disk.file("b.png")) << "the older, good file";
    disk.fillLeaving(64);
    const CliRun batch = run({"-d", disk.path(), "--no-enhance", "--overwrite", a, b, c});
    EXPECT_EQ(batch.status, 1);
    const std::vector<std::string> lines = batch.errLines();
    ASSERT_EQ(lines.size(), 3u) << batch.err;
    for (const std::string& line : lines) {
        EXPECT_NE(line.find("No space left"), std::string::npos) << line;
    }
    EXPECT_EQ(disk.names(), std::vector<std::string>{"b.png"});
    EXPECT_EQ(fixtures::readBytes(disk.file("b.png")), "the older, good file");
}

// Interrupted, terminated or hung up at any moment of a write: no partial or
// hidden file remains; the output is either absent or complete.
TEST_F(CliRunTest, SignalsDuringAWriteLeaveNoPartialFile) {
    const std::string big = noisePhoto("big.png", 2400, 1600);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (const int delay : {150, 400, 800}) {
            SCOPED_TRACE("signal " + std::to_string(signal) + " after " + std::to_string(delay) +
                         " ms");
            fs::remove(output("big.png"));
            const pid_t child = start({big, "-o", output("big.png"), "--no-enhance"});
            ASSERT_GT(child, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            ::kill(child, signal);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(strays().empty());
            const std::vector<std::string> names = outputs();
            EXPECT_TRUE(names.empty() || names == std::vector<std::string>{"big.png"});
            if (!names.empty()) {
                EXPECT_TRUE(decodePicture(output("big.png"), 1).ok());
            }
            for (const auto& entry : fs::directory_iterator(root_ / "out")) {
                EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
            }
        }
    }
}

// The image libraries' own lines stay out of the error stream: one line a photo.
TEST_F(CliRunTest, LibraryMessagesStayOffTheErrorStream) {
    fixtures::writePixels(photo("good.png"), fixtures::quadrantPattern(64, 48));
    const std::string bytes = fixtures::readBytes(photo("good.png"));
    std::ofstream(photo("cut.png"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const CliRun run1 = run({"-d", output(""), "--no-enhance", photo("cut.png")});
    EXPECT_EQ(run1.status, 1);
    ASSERT_EQ(run1.errLines().size(), 1u) << run1.err;
    EXPECT_EQ(run1.err.rfind("lumivo-cli: " + photo("cut.png") + ": ", 0), 0u) << run1.err;
}

// A file name is printed so that it cannot pass for another line (a library's
// message the filter drops, or a line of its own).
TEST_F(CliRunTest, ANewlineInAPhotoNameStaysOnItsLine) {
    const std::string name = photo("x\nlibpng error: boom.png");
    std::ofstream(name, std::ios::binary) << "not a picture";
    const CliRun result = run({"-d", output(""), "--no-enhance", name});
    EXPECT_EQ(result.status, 1);
    ASSERT_EQ(result.errLines().size(), 1u) << result.err;
    EXPECT_NE(result.err.find("x\\nlibpng error: boom.png: "), std::string::npos) << result.err;

    // The same for a settings file named so, in a usage error.
    const CliRun settings = run({"-o", output("a.jpg"), "--settings", name, cameraJpeg()});
    EXPECT_EQ(settings.status, 2);
    ASSERT_EQ(settings.errLines().size(), 1u) << settings.err;
    EXPECT_NE(settings.err.find("x\\nlibpng error: boom.png"), std::string::npos) << settings.err;
}

// Each photo that cannot be reached is reported with the true reason.
TEST_F(CliRunTest, UnreachablePhotosAreReportedWithTheirOwnReasons) {
    // An existing photo behind a path longer than the system's limit.
    const std::string part(200, 'd');
    std::string longPath = (root_ / "photos").string();
    int folder = ::open(longPath.c_str(), O_DIRECTORY | O_RDONLY);
    ASSERT_GE(folder, 0);
    int levels = 0;
    for (; longPath.size() <= PATH_MAX; ++levels) {
        ASSERT_EQ(::mkdirat(folder, part.c_str(), 0700), 0);
        const int inner = ::openat(folder, part.c_str(), O_DIRECTORY | O_RDONLY);
        ::close(folder);
        ASSERT_GE((folder = inner), 0);
        longPath += "/" + part;
    }
    const int file = ::openat(folder, "deep.jpg", O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    ::close(file);
    ::close(folder);
    longPath += "/deep.jpg";
    fs::create_symlink("loop.jpg", photo("loop.jpg"));

    const CliRun result = run({"-d", output(""), longPath, photo("loop.jpg"), photo("none.jpg")});
    EXPECT_EQ(result.status, 1);
    const std::vector<std::string> lines = result.errLines();
    ASSERT_EQ(lines.size(), 3u) << result.err;
    EXPECT_NE(lines[0].find("too long"), std::string::npos)
        << lines[0].substr(lines[0].size() - 60);
    EXPECT_NE(lines[1].find("loop"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[1].find("no such file"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(": no such file"), std::string::npos) << lines[2];

    // The test folder's own clean-up cannot reach that deep: take the chain
    // down from the top, one folder at a time.
    const std::function<void(int, int)> removeChain = [&](int parent, int depth) {
        const int inner = ::openat(parent, part.c_str(), O_DIRECTORY | O_RDONLY);
        if (inner < 0) {
            return;
        }
        if (depth == 0) {
            ::unlinkat(inner, "deep.jpg", 0);
        } else {
            removeChain(inner, depth - 1);
        }
        ::close(inner);
        ::unlinkat(parent, part.c_str(), AT_REMOVEDIR);
    };
    const int top = ::open((root_ / "photos").c_str(), O_DIRECTORY | O_RDONLY);
    removeChain(top, levels - 1);
    ::close(top);
    EXPECT_FALSE(fs::exists(root_ / "photos" / part));
}

// The library that reads photos gives the same reasons.
TEST_F(CliRunTest, TheReaderTellsALinkLoopFromAMissingFile) {
    fs::create_symlink("loop.png", photo("loop.png"));
    const std::pair<std::string, const char*> cases[] = {
        {photo("loop.png"), "loop"},
        {photo("none.png"), "no such file"},
        {photo(std::string(300, 'n') + ".png"), "too long"},
    };
    for (const auto& [path, says] : cases) {
        const DecodeResult result = decodePicture(path, 1);
        EXPECT_NE(result.error.find(says), std::string::npos) << path << ": " << result.error;
    }
}

// Anything else written on the error stream during a run (a crash or sanitizer
// report, a library's diagnostics) reaches it. TBB_VERSION makes the threading
// library, which starts with the first enhancement, print its version there.
TEST_F(CliRunTest, OtherDiagnosticsDuringARunReachTheErrorStream) {
    if (cv::getBuildInformation().find("Parallel framework:            TBB") == std::string::npos) {
        GTEST_SKIP() << "OpenCV does not run on TBB here; nothing prints its version";
    }
    const std::string good = cameraJpeg();
    ::setenv("TBB_VERSION", "1", 1);
    const CliRun result = run({"-o", output("good.jpg"), good});
    ::unsetenv("TBB_VERSION");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("oneTBB: VERSION"), std::string::npos) << result.err;
}

// A missing, wrong or read-only output folder fails every photo at once, before
// any of them is processed.
TEST_F(CliRunTest, OutputFolderProblemsAreFoundBeforeAnyWork) {
    const std::string source = cameraJpeg();
    const std::string second = cameraJpeg("second.jpg");
    std::ofstream(photo("file.txt")) << "not a folder";
    struct Case {
        std::string folder;
        const char* reason;
    };
    std::vector<Case> cases = {
        {(root_ / "missing").string(), "does not exist"},
        {photo("file.txt"), "is not a folder"},
    };
    testing_support::SmallDisk disk(64);
    if (disk.available() && disk.makeReadOnly()) {
        cases.push_back({disk.path(), "Read-only file system"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const CliRun batch = run({"-d", c.folder, source, second});
        EXPECT_EQ(batch.status, 1);
        EXPECT_EQ(batch.out, "");
        const std::vector<std::string> lines = batch.errLines();
        EXPECT_EQ(lines.size(), 2u) << batch.err;
        for (const std::string& line : lines) {
            EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        }
    }
    const CliRun single = run({source, "-o", (root_ / "missing" / "x.jpg").string()});
    EXPECT_NE(
        single.err.find("the output folder " + (root_ / "missing").string() + " does not exist"),
        std::string::npos)
        << single.err;
}

TEST_F(CliRunTest, HelpDocumentsEveryOption) {
    const CliRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option :
         {"-o, --output",      "-d, --output-dir", "-f, --format",    "-q, --quality",
          "--amount",          "--color",          "--no-color",      "--contrast",
          "--no-contrast",     "--no-enhance",     "--settings",      "--set KEY=VALUE",
          "-j, --jobs",        "--overwrite",      "-h, --help",      "--version",
          "--files-from FILE", "-0, --null",       "-r, --recursive", "--skip-existing",
          "--report FILE",     "--shard K/N"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    const CliRun version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("lumivo-cli ", 0), 0u);
}

} // namespace
} // namespace lumivo
