// Faults a user met in the editor: a preview that disagreed with the panel,
// a wheel that changed values instead of scrolling, zoom steps that were lost.
// Each case drives the editor the way the user did.
#include "EditorFixture.h"
#include "editor/BackgroundTasks.h"
#include "editor/EnhanceRun.h"
#include "editor/FloatSlider.h"
#include "editor/PictureImage.h"
#include "editor/PreviewGeometry.h"
#include "editor/PreviewView.h"
#include "imagefiles/ImageDecoder.h"
#include "imagefiles/PhotoFile.h"
#include "model/PanelTable.h"
#include "ui_MainScreenViewController.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QThread>
#include <QWheelEvent>
#include <atomic>
#include <functional>

namespace lumivo::test {
namespace {

// A wheel turn over `target` as the window system delivers it: a spontaneous
// event, which Qt passes on to the parents when the target ignores it.
void sendWheel(QWidget* target, int angleDelta) {
    const QPointF local(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(local, target->mapToGlobal(local), QPoint(), QPoint(0, angleDelta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    // sendEvent would mark the event as sent by the program; notify keeps it spontaneous.
    QApplication::instance()->notify(target, &event);
}

using EditorFaultTest = EditorTest;

TEST_F(EditorFaultTest, WheelOverThePanelScrollsItAndLeavesSlidersAlone) {
    openAndWait(writePhoto(QStringLiteral("wheel.jpg")));
    Ui::MainScreenViewController& u = *editor_->ui();
    editor_->resize(1300, 600); // the panel is taller than its view
    QTest::qWait(50);
    QScrollBar* bar = u.scrollViewSetting->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);

    const float before = u.sliderContrast->floatValue();
    const std::size_t entries = editor_->panel().history().count();
    const int runs = probe().runCount();
    sendWheel(u.sliderContrast, -120);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(u.sliderContrast->floatValue(), before);
    EXPECT_EQ(editor_->panel().history().count(), entries);
    EXPECT_EQ(probe().runCount(), runs);
    EXPECT_GT(bar->value(), 0) << "the panel did not scroll";

    // Clicked or dragged, a slider has the focus: the wheel still only scrolls.
    QApplication::setActiveWindow(editor_.get());
    for (QWidget* focused :
         {static_cast<QWidget*>(u.sliderExposure), static_cast<QWidget*>(u.txtExposure)}) {
        bar->setValue(0);
        focused->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return focused->hasFocus(); }, 2000));
        const float exposure = u.sliderExposure->floatValue();
        for (int notch = 0; notch < 5; ++notch) {
            sendWheel(focused, -120);
        }
        ASSERT_TRUE(waitForIdle());
        EXPECT_EQ(u.sliderExposure->floatValue(), exposure) << focused->objectName().toStdString();
        EXPECT_EQ(probe().runCount(), runs) << focused->objectName().toStdString();
        EXPECT_GT(bar->value(), 0)
            << focused->objectName().toStdString() << ": the panel did not scroll";
    }
}

} // namespace
} // namespace lumivo::test

namespace lumivo::test {
namespace {

TEST_F(EditorFaultTest, ZoomingInAndBackOutCutsThePhotoAsItIsShownAgain) {
    openAndWait(writePhoto(QStringLiteral("wide.png"), 1440, 900));
    expectPreviewIsFresh("after the load");
    const QSize atLoad = shownAfter().size();
    for (int i = 0; i < 3; ++i) {
        editor_->view().btnZoomInTapped();
    }
    ASSERT_TRUE(waitForSettled());
    EXPECT_NEAR(probe().currentZoomFactor(), 1.3F, 1e-5);
    expectPreviewIsFresh("at 130 %");
    for (int i = 0; i < 3; ++i) {
        editor_->view().btnZoomOutTapped();
    }
    ASSERT_TRUE(waitForSettled());
    expectPreviewIsFresh("back at 100 %");
    EXPECT_EQ(shownAfter().size(), atLoad);
    // A new adjustment keeps it so.
    ASSERT_TRUE(moveSlider(editor_->ui()->sliderBrightness, 20.0F));
    ASSERT_TRUE(waitForSettled());
    expectPreviewIsFresh("after an adjustment");
}

TEST_F(EditorFaultTest, ASectionResetDuringARunIsNotLost) {
    struct Case {
        const char* name;
        const char* field;
        const char* typed;
        PanelSection section;
    };
    const Case cases[] = {
        {"strength 50, then the enhancement section's reset", "txtHdrAmount", "50",
         PanelSection::SmartEnhancement},
        {"shadows 100, then the tone section's reset", "txtShadows", "100", PanelSection::Tone},
    };
    openAndWait(writePhoto(QStringLiteral("reset.jpg"), 240, 160));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* field = editor_->findChild<QLineEdit*>(QString::fromLatin1(c.field));
        ASSERT_NE(field, nullptr);
        field->setText(QString::fromLatin1(c.typed));
        editor_->panel().fieldEdited(field);
        // The reset comes while the typed value's run is going on.
        ASSERT_TRUE(editor_->isRunningAlgorithm());
        editor_->panel().resetSection(int(c.section));
        ASSERT_TRUE(waitForSettled());
        expectPreviewIsFresh(c.name);
    }
}

TEST_F(EditorFaultTest, ChangesDuringARunReachThePreviewAndTheHistory) {
    openAndWait(writePhoto(QStringLiteral("during.jpg"), 240, 160));
    Ui::MainScreenViewController& u = *editor_->ui();
    const std::size_t entries = editor_->panel().history().count();
    userMovesSlider(u.sliderExposure, 1.0F);
    ASSERT_TRUE(editor_->isRunningAlgorithm());
    userMovesSlider(u.sliderHDRAmount, 42.0F);
    u.checkContrastEnhance->click();
    ASSERT_TRUE(waitForSettled());
    EXPECT_EQ(editor_->panel().history().count(), entries + 3);
    expectPreviewIsFresh();
}

TEST_F(EditorFaultTest, WheelNotchesAreCountedNotEvents) {
    openAndWait(writePhoto(QStringLiteral("notches.jpg")));
    QWidget* overlay = editor_->ui()->vwDragging;
    struct Step {
        int delta;
        float factor;
    };
    // Seven quick notches, one event that carries two (merged while busy),
    // half notches that add up, and the limits.
    const Step steps[] = {{120, 1.1F}, {120, 1.2F}, {120, 1.3F},   {120, 1.4F},
                          {120, 1.5F}, {120, 1.6F}, {120, 1.7F},   {240, 1.9F},
                          {60, 1.9F},  {60, 2.0F},  {360, 2.0F},   {-480, 1.6F},
                          {-40, 1.6F}, {40, 1.6F},  {-1200, 0.6F}, {-240, 0.5F}};
    for (const Step& step : steps) {
        editor_->view().scrollWheelView(nullptr); // ignored: no event
        const QPointF local(10, 10);
        QWheelEvent event(local, overlay->mapToGlobal(local), QPoint(), QPoint(0, step.delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(overlay, &event); // what the preview's drop target reports
        EXPECT_NEAR(probe().currentZoomFactor(), step.factor, 1e-5) << "delta " << step.delta;
    }
    ASSERT_TRUE(waitForSettled());
    expectPreviewIsFresh("after the wheel");
}

TEST_F(EditorFaultTest, PhotosAreDecodedAndMeasuredOffTheMainThread) {
    const QThread* mainThread = QApplication::instance()->thread();
    std::atomic<int> decodesOnMain{0};
    std::atomic<int> enginesOnMain{0};
    std::atomic<int> engineCalls{0};
    MainScreenViewController::Hooks& hooks = editor_->hooks();
    std::atomic<int> loads{0};
    hooks.decode = [&, mainThread](const std::string& path) {
        if (QThread::currentThread() == mainThread) {
            ++decodesOnMain;
        }
        return decodeUprightPicture(path);
    };
    hooks.load = [&, mainThread](const std::string& path) {
        ++loads;
        if (QThread::currentThread() == mainThread) {
            ++decodesOnMain;
        }
        return loadPhoto(path);
    };
    hooks.engine = [&, mainThread](const PictureRef& image, const RunSwitches& switches) {
        ++engineCalls;
        if (QThread::currentThread() == mainThread) {
            ++enginesOnMain;
        }
        return runEngine(image, switches);
    };
    // No rate yet: the first run measures it.
    owner_->setPixelsProcessRate(0);
    editor_->photoDraggedWithPath(writePhoto(QStringLiteral("offmain.jpg"), 320, 200));
    // The load sheet is up while the photo is decoded.
    EXPECT_TRUE(editor_->loadProgressSheet()->isVisible());
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return editor_->imgFilteredOriginal() != nullptr; }, 10000));
    ASSERT_TRUE(waitForSettled());
    EXPECT_GT(owner_->pixelsProcessRate(), 0);
    EXPECT_EQ(engineCalls.load(), 2) << "the benchmark, then the run";
    EXPECT_EQ(loads.load(), 1) << "the photo is read once";
    EXPECT_EQ(decodesOnMain.load(), 0);
    EXPECT_EQ(enginesOnMain.load(), 0);
    expectPreviewIsFresh();
}

TEST_F(EditorFaultTest, AdjustmentsReuseTheEngineOutputOfTheSameCutAndSwitches) {
    std::atomic<int> engineCalls{0};
    editor_->hooks().engine = [&](const PictureRef& image, const RunSwitches& switches) {
        ++engineCalls;
        return runEngine(image, switches);
    };
    openAndWait(writePhoto(QStringLiteral("cache.jpg"), 300, 200));
    ASSERT_TRUE(waitForSettled());
    Ui::MainScreenViewController& u = *editor_->ui();
    struct Step {
        const char* name;
        std::function<void()> act;
        bool engineRuns;
    };
    const Step steps[] = {
        {"saturation", [&] { ASSERT_TRUE(moveSlider(u.sliderSaturation, 80.0F)); }, false},
        {"vignette", [&] { ASSERT_TRUE(moveSlider(u.sliderVignetteAmount, 0.8F)); }, false},
        {"strength, same level", [&] { ASSERT_TRUE(moveSlider(u.sliderHDRAmount, 17.0F)); }, false},
        {"strength, new level", [&] { ASSERT_TRUE(moveSlider(u.sliderHDRAmount, 35.0F)); }, true},
        {"colour switch", [&] { u.checkColorEnhance->click(); }, true},
        {"zoom", [&] { editor_->view().btnZoomInTapped(); }, true},
        {"undo (the colour switch comes back)", [&] { editor_->panel().undo(); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int before = engineCalls.load();
        step.act();
        ASSERT_TRUE(waitForSettled());
        EXPECT_EQ(engineCalls.load() > before, step.engineRuns);
        expectPreviewIsFresh(step.name);
    }
}

// The divider moved while a run's result was being composed: the composition
// was made for the old position and finished after the crop for the new one.
// Without a fresh crop the "before" side would stay cut at the old position.
// The background tasks are held and run in the order that lost the new crop.
TEST_F(EditorFaultTest, ADividerMovedDuringACompositionKeepsItsNewPosition) {
    openAndWait(writePhoto(QStringLiteral("divider.jpg"), 160, 100));
    Ui::MainScreenViewController& u = *editor_->ui();
    ASSERT_EQ(probe().previewStyle(), 1);
    ASSERT_TRUE(waitForIdle());
    BackgroundTasks& tasks = probe().backgroundTasks();
    const auto moveDivider = [&](int left) {
        u.splitView->setSizes({left, u.splitView->width() - left - u.splitView->handleWidth()});
        editor_->view().splitViewPositionChanged();
    };
    const auto expectedCropWidth = [&] {
        const PictureRef after = editor_->imgFilteredOriginal();
        return beforeCropWidth(float(u.splitView->positionOfDividerAtIndex(0)),
                               u.vwImageContainer->width(), after->size().width,
                               after->size().height);
    };
    moveDivider(u.splitView->width() / 2);
    ASSERT_TRUE(waitForIdle());

    tasks.setHeld(true);
    editor_->setUpPreviewForEnhancedImage(); // composition at the middle
    ASSERT_EQ(tasks.heldCount(), 1U);
    moveDivider(u.splitView->width() / 4); // crop for the new position
    ASSERT_EQ(tasks.heldCount(), 2U);
    tasks.runHeld(1); // the crop lands first,
    tasks.runHeld(0); // then the composition made for the middle
    while (tasks.heldCount() > 0) {
        tasks.runHeld(0); // whatever the composition asked for after it
    }
    tasks.setHeld(false);
    ASSERT_TRUE(waitForIdle());

    const std::optional<float> expected = expectedCropWidth();
    ASSERT_TRUE(expected.has_value());
    EXPECT_NEAR(u.imgFilteredImgVWLeft->pixmap().width(), *expected, 1.0)
        << "the before side is cut at " << u.imgFilteredImgVWLeft->pixmap().width();
}

} // namespace
} // namespace lumivo::test

namespace lumivo::test {
namespace {

TEST_F(EditorFaultTest, TheDividerTakesThePointerWhereItIsDrawn) {
    // After a run the drag overlay was raised above the split view, so a press
    // on the divider panned the photo instead of moving the divider.
    openAndWait(writePhoto(QStringLiteral("wide.png"), 1440, 900));
    editor_->show();
    auto* split = editor_->ui()->splitView;
    ASSERT_TRUE(split->isVisible());
    QWidget* handle = split->handle(1);
    const QPoint centre = handle->mapTo(editor_.get(), handle->rect().center());
    QWidget* hit = editor_->childAt(centre);
    EXPECT_EQ(hit, handle) << "the press goes to "
                           << (hit ? hit->objectName().toStdString() : "nothing");

    // Dragged there, the divider follows and the preview is made for its new place.
    const int before = split->positionOfDividerAtIndex(0);
    const QPoint press = handle->rect().center();
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(press), handle->mapToGlobal(QPointF(press)),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(hit, &down);
    const QPoint to = press - QPoint(120, 0);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), handle->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(hit, &move);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(to), handle->mapToGlobal(QPointF(to)),
                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(hit, &up);
    EXPECT_LT(split->positionOfDividerAtIndex(0), before - 60);
    ASSERT_TRUE(waitForSettled());
    expectPreviewIsFresh("after the divider was dragged");
}

} // namespace
} // namespace lumivo::test
