// The preview pipeline: which stages a change runs again, that only the
// latest request's frame is shown, and that frames come to the main thread by
// queued delivery while the main thread never waits for the stages.
#include "editor/PreviewPipeline.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <opencv2/core.hpp>
#include <thread>
#include <vector>

namespace lumivo {
namespace {

// A picture whose every pixel holds `value` in its first channel.
PictureRef filled(int width, int height, int value) {
    return makePicture(cv::Mat(height, width, CV_8UC4, cv::Scalar(value, 0, 0, 255)));
}

int firstChannel(const PictureRef& picture) {
    return picture ? picture->pixels().at<cv::Vec4b>(0, 0)[0] : -1;
}

// A gate the engine waits at while the test holds it closed.
class Gate {
public:
    void close() {
        const std::lock_guard lock(mutex_);
        open_ = false;
    }
    void open() {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    void pass() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        --waiting_;
    }
    // Waits (without serving events) until the engine stands at the gate.
    bool waitForArrival() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return waiting_ > 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    int waiting_ = 0;
};

// The stages with counted fakes: the engine's output holds the level, the
// adjusted output the level plus the saturation value.
struct PreviewPipelineTest : ::testing::Test {
    PreviewPipeline pipeline;
    std::atomic<int> engineCalls{0};
    std::atomic<int> adjustCalls{0};
    std::atomic<bool> engineFails{false};
    Gate gate;
    std::vector<PreviewFrame> frames;
    std::vector<bool> onMainThread;
    PictureRef source = filled(40, 30, 0);

    PreviewPipelineTest() {
        PreviewPipeline::Steps steps;
        steps.engine = [this](const PictureRef& image, const RunSwitches& switches) -> PictureRef {
            ++engineCalls;
            gate.pass();
            if (engineFails) {
                return nullptr;
            }
            return filled(image->pixelWidth(), image->pixelHeight(), switches.level);
        };
        steps.adjust = [this](const PictureRef& image, const SettingObject& preset) {
            ++adjustCalls;
            const float saturation = floatValue(preset.saturateAmmount());
            return filled(image->pixelWidth(), image->pixelHeight(),
                          firstChannel(image) + int(saturation));
        };
        pipeline.setSteps(steps);
        QObject::connect(&pipeline, &PreviewPipeline::frameReady, &pipeline,
                         [this](const PreviewFrame& frame) {
                             frames.push_back(frame);
                             onMainThread.push_back(QThread::currentThread() ==
                                                    QCoreApplication::instance()->thread());
                         });
    }

    PreviewRequest request() const {
        PreviewRequest r;
        r.source = source;
        r.sourceSerial = 1;
        r.crop = {0, 0, 40, 30};
        r.switches.hdr = true;
        r.switches.level = 1;
        r.values = panelLoadValues();
        r.values[PanelSlider::Saturation] = 50;
        r.divider = 20;
        r.containerWidth = 40;
        return r;
    }

    bool waitForIdle() {
        QElapsedTimer clock;
        clock.start();
        while (!pipeline.idle() && clock.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return pipeline.idle();
    }
};

using Ran = std::array<bool, kPreviewStageCount>; // cut, engine, adjust, compose

TEST_F(PreviewPipelineTest, OnlyTheStagesAChangeReachesRunAgain) {
    struct Step {
        const char* change;
        void (*apply)(PreviewRequest&);
        Ran ran;
        int engineCalls;
        int adjustCalls;
    };
    const Step steps[] = {
        {"first request", [](PreviewRequest&) {}, {true, true, true, true}, 1, 1},
        {"the same again", [](PreviewRequest&) {}, {false, false, false, false}, 1, 1},
        {"adjustment slider",
         [](PreviewRequest& r) { r.values[PanelSlider::Saturation] = 60; },
         {false, false, true, true},
         1,
         2},
        {"strength (engine level)",
         [](PreviewRequest& r) {
             r.values[PanelSlider::Saturation] = 60;
             r.switches.level = 2;
         },
         {false, true, true, true},
         2,
         3},
        {"divider only",
         [](PreviewRequest& r) {
             r.values[PanelSlider::Saturation] = 60;
             r.switches.level = 2;
             r.divider = 10;
         },
         {false, false, false, true},
         2,
         3},
        {"back to the first values: one entry per stage, all run again",
         [](PreviewRequest&) {},
         {false, true, true, true},
         3,
         4},
        {"another part of the picture",
         [](PreviewRequest& r) {
             r.crop = {0, 0, 20, 30};
         },
         {true, true, true, true},
         4,
         5},
        {"another picture (new serial)",
         [](PreviewRequest& r) {
             r.crop = {0, 0, 20, 30};
             r.sourceSerial = 2;
         },
         {true, true, true, true},
         5,
         6},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        PreviewRequest r = request();
        step.apply(r);
        frames.clear();
        const std::uint64_t number = pipeline.render(r);
        ASSERT_TRUE(waitForIdle());
        ASSERT_EQ(frames.size(), 1U);
        EXPECT_EQ(frames[0].request, number);
        EXPECT_EQ(frames[0].ran, step.ran);
        EXPECT_EQ(engineCalls.load(), step.engineCalls);
        EXPECT_EQ(adjustCalls.load(), step.adjustCalls);
        // Whatever came from the caches, the frame is the one for this request.
        ASSERT_TRUE(frames[0].hasResult());
        EXPECT_EQ(firstChannel(frames[0].output),
                  r.switches.level + int(r.values[PanelSlider::Saturation]));
        EXPECT_EQ(frames[0].cut->size().width, r.crop.width);
        EXPECT_EQ(frames[0].afterImage.width(), int(r.crop.width));
    }
}

TEST_F(PreviewPipelineTest, SwitchesTheEngineIgnoresDoNotRunIt) {
    PreviewRequest r = request();
    r.switches.hdr = false;
    r.switches.level = 1;
    pipeline.render(r);
    ASSERT_TRUE(waitForIdle());
    r.switches.level = 3; // no HDR step: the level means nothing to the engine
    r.switches.colour = true;
    pipeline.render(r);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(engineCalls.load(), 1);
    ASSERT_EQ(frames.size(), 2U);
    EXPECT_FALSE(frames[1].ran[std::size_t(PreviewStage::Engine)]);
}

TEST_F(PreviewPipelineTest, TheBeforeSideIsTheCutUpToTheDivider) {
    struct Case {
        const char* name;
        float divider;
        double containerWidth;
        int width; // of the before picture
    };
    const Case cases[] = {
        {"divider in the middle", 20, 40, 20},
        {"divider at a quarter", 10, 40, 10},
        {"divider at the left edge: one column", 0, 40, 1},
        {"picture wider than its container: shifted by the overflow's half", 10, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewRequest r = request();
        r.divider = c.divider;
        r.containerWidth = c.containerWidth;
        frames.clear();
        pipeline.render(r);
        ASSERT_TRUE(waitForIdle());
        ASSERT_EQ(frames.size(), 1U);
        ASSERT_TRUE(frames[0].hasResult());
        EXPECT_EQ(frames[0].before->pixelWidth(), c.width);
        EXPECT_EQ(frames[0].before->pixelHeight(), 30);
        EXPECT_EQ(frames[0].beforeImage.width(), c.width);
        EXPECT_EQ(firstChannel(frames[0].before), 0) << "the before side is the unprocessed cut";
    }
}

TEST_F(PreviewPipelineTest, OnlyTheLatestRequestIsShown) {
    // The first request holds the engine while two more come in.
    gate.close();
    PreviewRequest first = request();
    pipeline.render(first);
    ASSERT_TRUE(gate.waitForArrival());
    PreviewRequest second = request();
    second.values[PanelSlider::Saturation] = 70;
    pipeline.render(second);
    PreviewRequest third = request();
    third.values[PanelSlider::Saturation] = 80;
    const std::uint64_t latest = pipeline.render(third);
    gate.open();
    ASSERT_TRUE(waitForIdle());

    ASSERT_EQ(frames.size(), 1U) << "superseded requests deliver nothing";
    EXPECT_EQ(frames[0].request, latest);
    EXPECT_EQ(firstChannel(frames[0].output), 1 + 80);
    // The second request never ran: the third replaced it while it waited.
    EXPECT_EQ(adjustCalls.load(), 1);
    // The engine's output made for the first request served the third.
    EXPECT_EQ(engineCalls.load(), 1);
}

TEST_F(PreviewPipelineTest, AFrameOnItsWayIsDroppedForANewerRequest) {
    const std::uint64_t older = pipeline.render(request());
    // The frame is made and queued, but the main thread has not served it yet.
    QElapsedTimer clock;
    clock.start();
    while (engineCalls.load() == 0 || adjustCalls.load() == 0) {
        ASSERT_LT(clock.elapsed(), 10000);
        QThread::msleep(1);
    }
    QThread::msleep(50);
    PreviewRequest newer = request();
    newer.values[PanelSlider::Saturation] = 90;
    const std::uint64_t latest = pipeline.render(newer);
    ASSERT_TRUE(waitForIdle());
    ASSERT_FALSE(frames.empty());
    for (const PreviewFrame& frame : frames) {
        EXPECT_NE(frame.request, older);
    }
    EXPECT_EQ(frames.back().request, latest);
    EXPECT_EQ(firstChannel(frames.back().output), 1 + 90);
}

TEST_F(PreviewPipelineTest, FramesComeByQueuedDeliveryWhileTheMainThreadGoesOn) {
    gate.close();
    pipeline.render(request());
    ASSERT_TRUE(gate.waitForArrival());
    // render() returned with the engine still at work, and the pipeline is busy.
    EXPECT_FALSE(pipeline.idle());
    gate.open();
    // Without a turn of the main thread's event loop nothing is delivered.
    QElapsedTimer clock;
    clock.start();
    while (adjustCalls.load() == 0 && clock.elapsed() < 10000) {
        QThread::msleep(1);
    }
    QThread::msleep(20);
    EXPECT_TRUE(frames.empty());
    EXPECT_FALSE(pipeline.idle()) << "a frame on its way counts as work";
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(frames.size(), 1U);
    EXPECT_TRUE(onMainThread[0]);
}

TEST_F(PreviewPipelineTest, CancelledRequestsDeliverNothing) {
    gate.close();
    pipeline.render(request());
    ASSERT_TRUE(gate.waitForArrival());
    pipeline.cancel();
    gate.open();
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(frames.empty());
}

TEST_F(PreviewPipelineTest, AnEngineWithoutOutputGivesAFrameWithoutResultAndKeepsNothing) {
    engineFails = true;
    pipeline.render(request());
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(frames.size(), 1U);
    EXPECT_FALSE(frames[0].hasResult());
    EXPECT_EQ(frames[0].output, nullptr);

    engineFails = false;
    pipeline.render(request());
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(engineCalls.load(), 2) << "a failed engine run is not kept";
    ASSERT_EQ(frames.size(), 2U);
    EXPECT_TRUE(frames[1].hasResult());
}

TEST_F(PreviewPipelineTest, ForgettingRunsEveryStageAgain) {
    pipeline.render(request());
    ASSERT_TRUE(waitForIdle());
    pipeline.forget();
    pipeline.render(request());
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(frames.size(), 2U);
    EXPECT_EQ(frames[1].ran, (Ran{true, true, true, true}));
}

TEST(PreviewPipelineShutdown, ThePipelineGoesWhileItsEngineWorks) {
    Gate gate;
    gate.close();
    std::atomic<bool> delivered{false};
    std::thread opener;
    {
        PreviewPipeline pipeline;
        PreviewPipeline::Steps steps;
        steps.engine = [&gate](const PictureRef& image, const RunSwitches&) {
            gate.pass();
            return image;
        };
        pipeline.setSteps(steps);
        QObject::connect(&pipeline, &PreviewPipeline::frameReady,
                         [&delivered](const PreviewFrame&) { delivered = true; });
        PreviewRequest r;
        r.source = filled(8, 8, 1);
        r.crop = {0, 0, 8, 8};
        pipeline.render(r);
        ASSERT_TRUE(gate.waitForArrival());
        opener = std::thread([&gate] {
            QThread::msleep(20);
            gate.open();
        });
    } // the destructor waits for the stage under way
    opener.join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered.load());
}

} // namespace
} // namespace lumivo
