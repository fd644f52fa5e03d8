// Which picture a run reads, when the engine's kept output serves it, and
// whether its result is still wanted when it arrives.
#include "editor/RunTracker.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace lumivo {
namespace {

PictureRef picture() {
    return makePicture(cv::Mat(4, 4, CV_8UC4, cv::Scalar(1, 2, 3, 255)));
}

RunSwitches hdr(int level, bool colour = true) {
    RunSwitches s;
    s.hdr = true;
    s.level = level;
    s.colour = colour;
    return s;
}

struct RunTrackerTest : ::testing::Test {
    RunTracker runs;
    PictureRef photo = picture();
    PictureRef cut = picture();
    PanelValues values = panelLoadValues();

    RunTrackerTest() {
        runs.photoLoaded(photo);
        runs.cutMade(cut);
    }
};

TEST_F(RunTrackerTest, RunsReadThePictureInMemory) {
    const RunTicket preview = runs.startRun(false, hdr(1), values);
    EXPECT_EQ(preview.input, cut);
    EXPECT_NE(preview.key.pictureSerial, 0U);
    const RunTicket save = runs.startRun(true, hdr(1), values);
    EXPECT_EQ(save.input, photo);
    EXPECT_NE(save.key.pictureSerial, preview.key.pictureSerial);
    EXPECT_EQ(runs.runCount(), 2);
    EXPECT_EQ(runs.exportRunCount(), 1);
}

TEST(RunTracker, APreviewRunBeforeAnyCutHasNothingToReadAndIsNeverCached) {
    RunTracker runs;
    runs.photoLoaded(picture());
    const RunTicket preview = runs.startRun(false, hdr(1), panelLoadValues());
    EXPECT_EQ(preview.input, nullptr);
    EXPECT_EQ(preview.key.pictureSerial, 0U);
    runs.keepEngineOutput(preview, picture());
    runs.cutMade(picture());
    EXPECT_EQ(runs.startRun(false, hdr(1), panelLoadValues()).engineOutput, nullptr);
}

TEST_F(RunTrackerTest, TheEngineOutputServesOnlyTheSamePictureAndSwitches) {
    const PictureRef output = picture();
    runs.keepEngineOutput(runs.startRun(false, hdr(2), values), output);
    EXPECT_EQ(runs.startRun(false, hdr(2), values).engineOutput, output);

    const struct {
        const char* name;
        bool exporting;
        RunSwitches switches;
    } misses[] = {
        {"another level", false, hdr(3)},
        {"colour switch off", false, hdr(2, false)},
        {"no HDR step", false, RunSwitches{}},
        {"the photo for saving", true, hdr(2)},
    };
    for (const auto& m : misses) {
        EXPECT_EQ(runs.startRun(m.exporting, m.switches, values).engineOutput, nullptr) << m.name;
    }
    // A new cut is another picture, even of the same view and size.
    runs.cutMade(picture());
    EXPECT_EQ(runs.startRun(false, hdr(2), values).engineOutput, nullptr);
}

TEST_F(RunTrackerTest, ANewPhotoForgetsKeptOutputsAndTheOldCut) {
    runs.keepEngineOutput(runs.startRun(true, hdr(2), values), picture());
    runs.photoLoaded(picture());
    EXPECT_EQ(runs.cut(), nullptr);
    EXPECT_EQ(runs.startRun(true, hdr(2), values).engineOutput, nullptr);
    // The old photo's cut is not run for the new photo.
    EXPECT_EQ(runs.startRun(false, hdr(2), values).input, nullptr);
}

TEST_F(RunTrackerTest, AResultIsShownOnlyForTheCurrentCutAndValues) {
    runs.startRun(false, hdr(1), values);
    EXPECT_EQ(runs.verdict(values), RunVerdict::Show);
    PanelValues moved = values;
    moved[PanelSlider::Shadows] = 40.0F;
    EXPECT_EQ(runs.verdict(moved), RunVerdict::ShowThenRun);
    // A save run in between does not change what the preview run was made from.
    runs.startRun(true, hdr(1), moved);
    EXPECT_EQ(runs.verdict(values), RunVerdict::Show);
    runs.cutMade(picture());
    EXPECT_EQ(runs.verdict(values), RunVerdict::Drop);
}

} // namespace
} // namespace lumivo
