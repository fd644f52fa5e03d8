// The two entry points as the editor uses them: files in, a PNG file out.
#include "engine/enhance.h"
#include "tests/engine/TestPictures.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;
using testing::writePng;

using Step = std::function<void(const std::string& in, const std::string& out)>;

// Runs both file-level enhancement functions on small pictures in a scratch folder and judges them
// by the files they leave behind. A table hides each function behind one input-path, output-path
// signature with its settings fixed, so rules shared by both are checked in a loop, while rules
// for one function call it directly. The fixture turns names into scratch paths and lists the
// folder, which lets a test compare raw bytes, decoded pixels or the set of files around a call.
// Names are reused between loop rounds, so the state a round starts from matters.
struct EntryPoint {
    const char* name;
    Step run;
};

// The lambdas fix the remaining arguments: clip limit 2 with colour flag 1 for the first, level 0
// for the second. Loops over this table therefore exercise no other setting. The name only labels
// failures.
const EntryPoint kEntryPoints[] = {
    {"hdr", [](const std::string& in,
               const std::string& out) { applyHDRalgoUsingOpenCv(in.c_str(), out.c_str(), 2, 1); }},
    {"contrast", [](const std::string& in,
                    const std::string& out) { applySlrmsr(in.c_str(), out.c_str(), 0); }},
};

// GoogleTest builds a new fixture object for each test, so tests can use the same file names
// without meeting each other's files.
class EnhanceFiles : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return scratch_.path(name).string(); }
    std::vector<std::string> folderContents() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(scratch_.path("")))
            names.push_back(entry.path().filename().string());
        // A directory iterator promises no order, so unsorted listings of an unchanged folder
        // could compare unequal.
        std::sort(names.begin(), names.end());
        return names;
    }
    testing::ScratchFolder scratch_;
};

TEST_F(EnhanceFiles, SameInputSameOutputAndInPlaceEqualsSeparate) {
    writePng(path("photo.png"), testing::photoCrop(48, 40));
    for (const EntryPoint& e : kEntryPoints) {
        e.run(path("photo.png"), path("first.png"));
        e.run(path("photo.png"), path("second.png"));
        const std::string first = fileBytes(path("first.png"));
        // Two empty results would pass the equality check below, so an empty one ends the test
        // here.
        ASSERT_FALSE(first.empty()) << e.name;
        EXPECT_EQ(first, fileBytes(path("second.png"))) << e.name;
        // A function that merely copied its input would be repeatable too, so the result must also
        // differ from the photo.
        EXPECT_NE(first, fileBytes(path("photo.png"))) << e.name;

        // The in-place run replaces its own input. The second round finds the first round's result
        // here, and without overwrite_existing copy_file would throw on it.
        fs::copy_file(path("photo.png"), path("inplace.png"), fs::copy_options::overwrite_existing);
        e.run(path("inplace.png"), path("inplace.png"));
        EXPECT_EQ(fileBytes(path("inplace.png")), first) << e.name;
    }
}

TEST_F(EnhanceFiles, HdrColourFlagOnlyOneEqualisesTheColourPlanes) {
    writePng(path("photo.png"), testing::photoCrop(48, 40));
    std::map<int, std::string> results;
    // 0 is the baseline. 2 and -1 show that neither "nonzero" nor the sign counts: only exactly 1
    // switches the colour planes on.
    for (int colour : {0, 1, 2, -1}) {
        const std::string out = path("hdr" + std::to_string(colour) + ".png");
        applyHDRalgoUsingOpenCv(path("photo.png").c_str(), out.c_str(), 2, colour);
        results[colour] = fileBytes(out);
        ASSERT_FALSE(results[colour].empty());
    }
    EXPECT_EQ(results[0], results[2]);
    EXPECT_EQ(results[0], results[-1]);
    EXPECT_NE(results[0], results[1]);

    // Equalising the colour planes moves the chroma much further than the
    // Lab round trip alone does.
    auto labPlanes = [&](const std::string& name) {
        cv::Mat lab;
        // imread without flags gives 8-bit blue-green-red, so plane 0 is lightness and planes 1
        // and 2 are chroma, each stored in 0 to 255.
        cv::cvtColor(cv::imread(path(name)), lab, cv::COLOR_BGR2Lab);
        std::vector<cv::Mat> planes;
        cv::split(lab, planes);
        return planes;
    };
    const auto photo = labPlanes("photo.png");
    const auto lightOnly = labPlanes("hdr0.png");
    const auto withColour = labPlanes("hdr1.png");
    for (int plane : {1, 2}) {
        // NORM_L1 sums the absolute differences over all pixels. If the light-only run moves a
        // plane by 1000 in total, the run with colour must move it by more than 2000.
        EXPECT_LT(2 * cv::norm(lightOnly[plane], photo[plane], cv::NORM_L1),
                  cv::norm(withColour[plane], photo[plane], cv::NORM_L1))
            << "plane " << plane;
    }
    // A light-only run that did nothing would also keep the chroma still, so at least one pixel's
    // lightness has to move by more than 4 steps.
    EXPECT_GT(cv::norm(lightOnly[0], photo[0], cv::NORM_INF), 4.0);
}

TEST_F(EnhanceFiles, GreyAndAlphaInputsGiveThreeChannelOutputs) {
    cv::Mat grey;
    cv::cvtColor(testing::photoCrop(30, 20), grey, cv::COLOR_BGR2GRAY);
    cv::Mat alpha;
    cv::cvtColor(testing::photoCrop(30, 20), alpha, cv::COLOR_BGR2BGRA);
    writePng(path("grey.png"), grey);
    writePng(path("alpha.png"), alpha);
    for (const EntryPoint& e : kEntryPoints) {
        for (const char* name : {"grey.png", "alpha.png"}) {
            e.run(path(name), path("out.png"));
            // IMREAD_UNCHANGED keeps the stored channel count and depth. The default flag would
            // convert to three channels and hide a one- or four-channel file.
            cv::Mat out = cv::imread(path("out.png"), cv::IMREAD_UNCHANGED);
            ASSERT_FALSE(out.empty()) << e.name << " " << name;
            EXPECT_EQ(out.type(), CV_8UC3) << e.name << " " << name;
            // Removed so that a round which writes nothing cannot pass on the file of the round
            // before.
            fs::remove(path("out.png"));
        }
    }
    // The contrast enhancement of a grey picture stays grey.
    applySlrmsr(path("grey.png").c_str(), path("out.png").c_str(), 0);
    std::vector<cv::Mat> planes;
    cv::split(cv::imread(path("out.png"), cv::IMREAD_UNCHANGED), planes);
    EXPECT_EQ(cv::norm(planes[0], planes[1], cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(planes[0], planes[2], cv::NORM_INF), 0.0);
}

TEST_F(EnhanceFiles, SixteenBitsWorkAgainstEightBitBoundsAndAreNarrowed) {
    // At 16 bits a bright picture is far above the 255 bound: every weight
    // exceeds 1 and the result saturates. The same picture at 8 bits does not.
    writePng(path("deep.png"), cv::Mat(24, 24, CV_16UC3, cv::Scalar(40000, 38000, 42000)));
    // These are the 16-bit values divided by 257 and rounded: 40000 gives 156, 38000 gives 148 and
    // 42000 gives 163. Both files thus show the same colour at two depths.
    writePng(path("flat.png"), cv::Mat(24, 24, CV_8UC3, cv::Scalar(156, 148, 163)));
    applySlrmsr(path("deep.png").c_str(), path("deep-out.png").c_str(), 0);
    applySlrmsr(path("flat.png").c_str(), path("flat-out.png").c_str(), 0);
    cv::Mat deep = cv::imread(path("deep-out.png"), cv::IMREAD_UNCHANGED);
    cv::Mat flat = cv::imread(path("flat-out.png"), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(deep.type(), CV_8UC3);
    ASSERT_EQ(flat.type(), CV_8UC3);
    // countNonZero takes a single channel, so reshape(1) views the 24x24 three-channel picture as
    // 24x72 samples. The comparison marks each sample that is not 255, and a count of 0 means all
    // are saturated.
    EXPECT_EQ(cv::countNonZero(deep.reshape(1) != 255), 0);
    EXPECT_GT(cv::countNonZero(flat.reshape(1) != 255), 0);
}

TEST_F(EnhanceFiles, ContrastEnhancementKeepsBlackBlack) {
    writePng(path("black.png"), cv::Mat::zeros(20, 26, CV_8UC3));
    applySlrmsr(path("black.png").c_str(), path("out.png").c_str(), 0);
    cv::Mat out = cv::imread(path("out.png"), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(out.type(), CV_8UC3);
    EXPECT_EQ(cv::countNonZero(out.reshape(1)), 0);
}

TEST_F(EnhanceFiles, UnreadableInputLeavesTheOutputUntouched) {
    { std::ofstream(path("empty.png")); }
    { std::ofstream(path("garbage.jpg")) << "not a picture at all"; }
    const std::string previous = "previous result";
    for (const EntryPoint& e : kEntryPoints) {
        // Three ways to fail: no file at all, a file of zero bytes, and bytes that are no picture
        // under a picture's name.
        for (const char* input : {"missing.png", "empty.png", "garbage.jpg"}) {
            { std::ofstream(path("out.png")) << previous; }
            // Taken after out.png is refilled, so a temporary file left behind or a deleted output
            // shows up as a difference.
            const auto before = folderContents();
            EXPECT_NO_THROW(e.run(path(input), path("out.png"))) << e.name << " " << input;
            EXPECT_EQ(fileBytes(path("out.png")), previous) << e.name << " " << input;
            EXPECT_EQ(folderContents(), before) << e.name << " " << input;
        }
    }
}

TEST_F(EnhanceFiles, UnwritableOutputWritesNothingAndDoesNotThrow) {
    writePng(path("photo.png"), testing::photoCrop(20, 16));
    // One listing serves all rounds, because no round may add or remove anything.
    const auto before = folderContents();
    for (const EntryPoint& e : kEntryPoints) {
        // The first two names give OpenCV no extension to pick an encoder by; the third is a valid
        // name in a folder that does not exist and must not be created.
        for (const char* output : {"out.unknownformat", "no-extension", "missing-folder/out.png"}) {
            EXPECT_NO_THROW(e.run(path("photo.png"), path(output))) << e.name << " " << output;
            EXPECT_FALSE(fs::exists(path(output))) << e.name << " " << output;
            EXPECT_EQ(folderContents(), before) << e.name << " " << output;
        }
    }
    // A failed write over an existing file keeps that file.
    { std::ofstream(path("kept.unknownformat")) << "kept"; }
    applySlrmsr(path("photo.png").c_str(), path("kept.unknownformat").c_str(), 0);
    EXPECT_EQ(fileBytes(path("kept.unknownformat")), "kept");
}

TEST_F(EnhanceFiles, InputIsRecognisedByContentNotByName) {
    writePng(path("photo.jpg"), testing::photoCrop(20, 16));
    // Same pixels under two extensions: a function that chose its decoder by the name would fail
    // on one of them or produce different bytes.
    writePng(path("photo.png"), testing::photoCrop(20, 16));
    for (const EntryPoint& e : kEntryPoints) {
        e.run(path("photo.jpg"), path("from-jpg-name.png"));
        e.run(path("photo.png"), path("from-png-name.png"));
        const std::string out = fileBytes(path("from-jpg-name.png"));
        ASSERT_FALSE(out.empty()) << e.name;
        EXPECT_EQ(out, fileBytes(path("from-png-name.png"))) << e.name;
    }
}

} // namespace
} // namespace lumivo
