// The preview is a function of the photo, the view and the panel's values:
// whatever the user does, in whatever order and however fast, once the editor
// has settled the preview equals a render of the same view made from scratch.
// Seeded random sequences of user actions check that; a sequence that once
// failed is kept as a fixed case.
#include "EditorFixture.h"
#include "editor/EnhanceRun.h"
#include "editor/FloatSlider.h"
#include "editor/PreviewView.h"
#include "imagefiles/PhotoFile.h"
#include "model/PanelTable.h"
#include "ui_MainScreenViewController.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QThread>
#include <QWheelEvent>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace lumivo::test {
namespace {

enum class Op {
    ZoomIn,
    ZoomOut,
    Wheel,
    Pan,
    Resize,
    SingleOrSplit,
    Divider,
    Slider,
    Typed,
    SectionReset,
    Undo,
    Redo,
    HistoryReset,
    Switch,
    OpenAnother,
};
constexpr int kOpCount = int(Op::OpenAnother) + 1;

const char* opName(Op op) {
    static const char* const names[] = {"zoom in",       "zoom out",      "wheel",       "pan",
                                        "resize",        "style",         "divider",     "slider",
                                        "typed",         "section reset", "undo",        "redo",
                                        "history reset", "switch",        "open another"};
    return names[int(op)];
}

class PreviewPropertyTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        photoPaths_ = {writePhoto(QStringLiteral("landscape.jpg"), 360, 225),
                       writePhoto(QStringLiteral("portrait.png"), 180, 270),
                       writePhoto(QStringLiteral("square.bmp"), 200, 200)};
        openAndWait(photoPaths_[0]);
    }

    void mouse(QEvent::Type type, QPoint local) {
        QWidget* overlay = editor_->ui()->vwDragging;
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(local), overlay->mapToGlobal(QPointF(local)),
                          Qt::LeftButton, buttons, Qt::NoModifier);
        if (type == QEvent::MouseButtonPress) {
            editor_->view().previewMouseDown(&event);
        } else if (type == QEvent::MouseMove) {
            editor_->view().previewMouseDragged(&event);
        } else {
            editor_->view().previewMouseUp(&event);
        }
    }

    void perform(Op op, std::mt19937& rng) {
        Ui::MainScreenViewController& u = *editor_->ui();
        auto uniform = [&rng](int lo, int hi) {
            return std::uniform_int_distribution<int>(lo, hi)(rng);
        };
        switch (op) {
        case Op::ZoomIn:
            editor_->view().btnZoomInTapped();
            break;
        case Op::ZoomOut:
            editor_->view().btnZoomOutTapped();
            break;
        case Op::Wheel: {
            const QPointF local(20, 20);
            QWheelEvent event(local, u.vwDragging->mapToGlobal(local), QPoint(),
                              QPoint(0, uniform(-3, 3) * 60), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(u.vwDragging, &event);
            break;
        }
        case Op::Pan: {
            const QPoint start(u.vwDragging->width() / 2, u.vwDragging->height() / 2);
            const QPoint delta(uniform(-300, 300), uniform(-300, 300));
            mouse(QEvent::MouseButtonPress, start);
            for (int step = 1; step <= 4; ++step) {
                mouse(QEvent::MouseMove, start + delta * step / 4);
            }
            if (uniform(0, 3) == 0) {
                QTest::qWait(uniform(0, 700)); // a rest in the middle of a drag
            }
            mouse(QEvent::MouseButtonRelease, start + delta);
            break;
        }
        case Op::Resize:
            editor_->resize(uniform(1200, 1700), uniform(700, 1000));
            editor_->windowDidResize();
            editor_->windowDidEndLiveResize();
            break;
        case Op::SingleOrSplit:
            editor_->view().btnSingleSplitDualModeTapped(uniform(0, 1));
            break;
        case Op::Divider: {
            auto* split = u.splitView;
            const int width = split->width();
            if (width > 20) {
                const int left = uniform(5, width - 15);
                split->setSizes({left, width - left - split->handleWidth()});
                editor_->view().splitViewPositionChanged();
            }
            break;
        }
        case Op::Slider: {
            const auto& rows = panelSliderRows();
            const PanelSliderRow& row = rows[std::size_t(uniform(0, int(rows.size()) - 1))];
            auto* slider = editor_->findChild<FloatSlider*>(
                QString::fromUtf8(row.sliderName.data(), qsizetype(row.sliderName.size())));
            const float share = float(uniform(0, 100)) / 100.0F;
            userMovesSlider(slider, row.minimum + (row.maximum - row.minimum) * share);
            break;
        }
        case Op::Typed: {
            const char* fields[] = {"txtHdrAmount", "txtShadows", "txtContrast", "txtSaturation"};
            auto* field =
                editor_->findChild<QLineEdit*>(QString::fromLatin1(fields[uniform(0, 3)]));
            field->setText(QString::number(uniform(-20, 120)));
            editor_->panel().fieldEdited(field);
            break;
        }
        case Op::SectionReset:
            editor_->panel().resetSection(uniform(0, int(kPanelSectionCount) - 1));
            break;
        case Op::Undo:
            editor_->panel().undo();
            break;
        case Op::Redo:
            editor_->panel().redo();
            break;
        case Op::HistoryReset:
            editor_->panel().revertAll();
            break;
        case Op::Switch:
            if (uniform(0, 1) == 0) {
                u.checkColorEnhance->click();
            } else {
                u.checkContrastEnhance->click();
            }
            break;
        case Op::OpenAnother:
            editor_->photoDraggedWithPath(photoPaths_[std::size_t(uniform(0, 2))]);
            // Unsaved changes: the user answers "don't save" when asked.
            QTest::qWait(20);
            if (probe().saveChangesSheet()->isVisible()) {
                editor_->documents().dontSave();
            }
            break;
        }
    }

    std::vector<QString> photoPaths_;

    // Runs `count` random actions from `seed`, checking the settled preview
    // every few actions; returns the actions as text for the failure message.
    void runSequence(unsigned seed, int count) {
        std::mt19937 rng(seed);
        std::ostringstream done;
        for (int i = 0; i < count; ++i) {
            const Op op = Op(std::uniform_int_distribution<int>(0, kOpCount - 1)(rng));
            done << opName(op) << "; ";
            perform(op, rng);
            // Sometimes at once, sometimes after a pause: actions land in runs,
            // in the re-cut delay, or in an idle editor.
            QTest::qWait(std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? 600 : 15);
            if (i % 5 == 4 || i == count - 1) {
                ASSERT_TRUE(waitForSettled()) << "seed " << seed << ": " << done.str();
                ASSERT_NO_FATAL_FAILURE(
                    expectPreviewIsFresh("seed " + std::to_string(seed) + ": " + done.str()));
                if (HasFailure()) {
                    return;
                }
            }
        }
    }
};

TEST_F(PreviewPropertyTest, RandomSequencesEndInAFreshPreview) {
    for (unsigned seed : {1U, 2U, 3U, 4U}) {
        runSequence(seed, 60);
        if (HasFailure()) {
            return;
        }
    }
}

TEST_F(PreviewPropertyTest, ZoomInOutThenAdjustKeepsTheViewInLine) {
    // Found by hand first: zoom to 130 %, back to 100 %, then an adjustment,
    // a resize and a style change.
    std::mt19937 rng(7);
    for (Op op : {Op::ZoomIn, Op::ZoomIn, Op::ZoomIn, Op::ZoomOut, Op::ZoomOut, Op::ZoomOut,
                  Op::Slider, Op::Resize, Op::SingleOrSplit}) {
        perform(op, rng);
    }
    ASSERT_TRUE(waitForSettled());
    expectPreviewIsFresh();
}

TEST_F(PreviewPropertyTest, APhotoLoadedWhileARunFinishesIsFittedAfterIt) {
    // Found by the random sequences: zoomed in, another photo opened, and a
    // slider moved after its decoding but before it replaced the old one, so
    // the new photo arrived while a run was going on.
    std::mt19937 rng(11);
    for (Op op : {Op::ZoomIn, Op::ZoomIn, Op::ZoomIn}) {
        perform(op, rng);
    }
    ASSERT_TRUE(waitForSettled());
    editor_->hooks().engine = [](const PictureRef& image, const RunSwitches& switches) {
        QThread::msleep(500); // long enough for the load to come during the run
        return runEngine(image, switches);
    };
    editor_->photoDraggedWithPath(photoPaths_[1]);
    QTest::qWait(20);
    if (probe().saveChangesSheet()->isVisible()) {
        editor_->documents().dontSave();
    }
    // Decoded (the load sheet is up, the editor no longer decoding), not yet loaded.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return editor_->loadProgressSheet()->isVisible() &&
                   probe().editorMode() == EditorMode::Idle;
        },
        5000));
    ASSERT_EQ(owner_->selectedImageFile()->fileName, "landscape.jpg");
    editor_->ui()->checkColorEnhance->click(); // a new engine run, not a kept output
    ASSERT_TRUE(editor_->isRunningAlgorithm());
    ASSERT_TRUE(waitForSettled());
    EXPECT_EQ(owner_->selectedImageFile()->fileName, "portrait.png");
    expectPreviewIsFresh();
}

} // namespace
} // namespace lumivo::test
