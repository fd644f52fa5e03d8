// The editor in a person's hands: the keyboard and the value fields. Each case
// types, tabs and presses keys as a user does, through the window system's
// events, and checks what the editor then holds.
#include "EditorFixture.h"
#include "editor/EditorShortcuts.h"
#include "editor/FloatSlider.h"
#include "model/PanelTable.h"
#include "ui_MainScreenViewController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSet>
#include <QTest>

namespace lumivo::test {
namespace {

// Keyboard focus exists only in the active window, so SetUp activates the editor and waits for it
// before a test sends its first key. A failed assertion in SetUp keeps the test body from running
// at all.
class KeyboardTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        openAndWait(writePhoto(QStringLiteral("keys.jpg"), 240, 160));
        QApplication::setActiveWindow(editor_.get());
        ASSERT_TRUE(QTest::qWaitFor([this] { return editor_->isActiveWindow(); }, 2000));
    }

    // Setting the focus may take effect only once events are processed, so this waits up to two
    // seconds for the widget to hold it. Moving the focus here also takes it from the previous
    // widget, which is how the tests leave a field.
    void focus(QWidget* widget) {
        widget->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([widget] { return widget->hasFocus(); }, 2000));
    }

    // What typing into a field and pressing Return does.
    void type(QLineEdit* field, const QString& text) {
        focus(field);
        // The field already shows a value; with all of it selected, the first typed character
        // replaces it instead of adding to it.
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    bool undoEnabled() const { return editor_->ui()->btnPreviousStep->isEnabled(); }
};

TEST_F(KeyboardTest, OneHistoryEntryPerRealChangeOfAValueField) {
    Ui::MainScreenViewController& u = *editor_->ui();
    const std::size_t atLoad = editor_->panel().history().count();

    // Visiting a field and leaving it unchanged is no change.
    focus(u.txtExposure);
    // Taking the focus to the contrast field is what ends the visit to the exposure field.
    focus(u.txtContrast);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(editor_->panel().history().count(), atLoad);
    EXPECT_FALSE(undoEnabled());

    // Return, then a click elsewhere: both end the edit, one entry.
    type(u.txtExposure, QStringLiteral("1.5"));
    // Return left the focus in the exposure field, so this move ends the same edit a second time.
    // The count below must still grow by one only.
    focus(u.txtContrast);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(u.sliderExposure->floatValue(), 1.5F);
    EXPECT_EQ(editor_->panel().history().count(), atLoad + 1);

    // A slider value the field shows rounded ("0.33" for 0.333) stays as it is
    // when its field is only visited.
    ASSERT_TRUE(moveSlider(u.sliderBrightness, 0.333F));
    // The move has added its own entry, so the count is taken after it and the visit alone is
    // measured.
    const std::size_t afterMove = editor_->panel().history().count();
    focus(u.txtBrightness);
    focus(u.txtContrast);
    ASSERT_TRUE(waitForIdle());
    // The comparison is exact on purpose: had the field's text been read back, the slider would
    // now hold 0.33.
    EXPECT_EQ(u.sliderBrightness->floatValue(), 0.333F);
    EXPECT_EQ(editor_->panel().history().count(), afterMove);

    // So the first undo takes back the move, the second the typed value.
    editor_->panel().undo();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(u.sliderBrightness->floatValue(), panelSliderRow(PanelSlider::Brightness).loadValue);
    EXPECT_EQ(u.sliderExposure->floatValue(), 1.5F);
    editor_->panel().undo();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(u.sliderExposure->floatValue(), 0.0F);
    // Two entries were added after the load and two undos took them back, so the history stands at
    // its first entry.
    EXPECT_FALSE(undoEnabled());
}

TEST_F(KeyboardTest, UndoAndRedoKeysWorkInAValueField) {
    Ui::MainScreenViewController& u = *editor_->ui();
    type(u.txtExposure, QStringLiteral("1.5"));
    ASSERT_TRUE(waitForIdle());
    ASSERT_TRUE(u.txtExposure->hasFocus());

    // A line edit has its own text undo on this key. Checking the slider as well as the text shows
    // that the press reached the editor's history and not just the field.
    QTest::keyClick(u.txtExposure, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(u.sliderExposure->floatValue(), 0.0F);
    EXPECT_EQ(u.txtExposure->text(), QStringLiteral("0.00"));

    QTest::keyClick(u.txtExposure, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(u.sliderExposure->floatValue(), 1.5F);
    EXPECT_EQ(u.txtExposure->text(), QStringLiteral("1.50"));
}

TEST_F(KeyboardTest, UpAndDownStepAValueFieldByAHundredthOfItsRange) {
    Ui::MainScreenViewController& u = *editor_->ui();
    const PanelSliderRow& row = panelSliderRow(PanelSlider::Saturation);
    const float step = (row.maximum - row.minimum) / 100.0F;
    const float start = u.sliderSaturation->floatValue();
    const std::size_t entries = editor_->panel().history().count();
    focus(u.txtSaturation);
    QTest::keyClick(u.txtSaturation, Qt::Key_Up);
    ASSERT_TRUE(waitForIdle());
    EXPECT_FLOAT_EQ(u.sliderSaturation->floatValue(), start + step);
    // Two presses with no wait between them: from start + step they lead to start - step, so
    // neither may be dropped while the first is still being worked on.
    QTest::keyClick(u.txtSaturation, Qt::Key_Down);
    QTest::keyClick(u.txtSaturation, Qt::Key_Down);
    ASSERT_TRUE(waitForIdle());
    EXPECT_FLOAT_EQ(u.sliderSaturation->floatValue(), start - step);
    // One entry for each of the three presses, Up once and Down twice.
    EXPECT_EQ(editor_->panel().history().count(), entries + 3);
    // At the end of the range a step changes nothing.
    type(u.txtSaturation, QString::number(double(row.maximum)));
    ASSERT_TRUE(waitForIdle());
    // Typing the maximum may add an entry itself, so the count is taken after it.
    const std::size_t atMaximum = editor_->panel().history().count();
    QTest::keyClick(u.txtSaturation, Qt::Key_Up);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(u.sliderSaturation->floatValue(), row.maximum);
    EXPECT_EQ(editor_->panel().history().count(), atMaximum);
}

TEST_F(KeyboardTest, TabReachesEveryControlOfTheWindow) {
    Ui::MainScreenViewController& u = *editor_->ui();
    // Two changes and an undo: undo, redo and reset are all on.
    ASSERT_TRUE(moveSlider(u.sliderExposure, 0.5F));
    ASSERT_TRUE(moveSlider(u.sliderExposure, 1.0F));
    // The history holds the load, 0.5 and 1.0, and now stands at 0.5, with a step on either side.
    // Tab skips disabled buttons, so without this state some could not be reached.
    editor_->panel().undo();
    ASSERT_TRUE(waitForIdle());

    ASSERT_TRUE(u.btnNextStep->isEnabled());
    focus(u.txtHdrAmount);
    QSet<QString> reached;
    QWidget* start = QApplication::focusWidget();
    // The walk ends when Tab comes back to the starting field. The limit of 400 stops it if the
    // focus gets caught in a circle that leaves that field out.
    for (int press = 0; press < 400; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        reached.insert(now->objectName());
        if (now == start) {
            break;
        }
    }
    EXPECT_FALSE(reached.contains(QStringLiteral("scrollViewSetting")))
        << "the panel's scroll area is an invisible stop";
    for (const char* name :
         {"btnAddPhoto", "btnExport", "btnShareService", "btnSingleMode", "btnSplitMode",
          "btnZoomOut", "btnZoomIn", "btnPreviousStep", "btnNextStep", "btnResetSteps", "btnRateUs",
          "sliderExposure", "txtExposure", "checkContrastEnhance", "btnColorFilterHue"}) {
        EXPECT_TRUE(reached.contains(QString::fromLatin1(name)))
            << name << " is never reached; reached: "
            << QStringList(reached.values()).join(' ').toStdString();
    }
}

TEST_F(KeyboardTest, AFocusedControlIsMarked) {
    Ui::MainScreenViewController& u = *editor_->ui();
    auto* sectionReset =
        editor_->findChild<QWidget*>(QStringLiteral("btnReset_vwHdrSettingOptions"));
    ASSERT_NE(sectionReset, nullptr);
    for (QWidget* control :
         {static_cast<QWidget*>(u.sliderExposure), static_cast<QWidget*>(u.btnZoomIn),
          static_cast<QWidget*>(u.btnRateUs), static_cast<QWidget*>(u.btnColorFilterHue),
          sectionReset, static_cast<QWidget*>(u.checkContrastEnhance)}) {
        SCOPED_TRACE(control->objectName().toStdString());
        // The previous round left the focus on another control; parking it in a field outside the
        // list gives each control a picture without focus to compare with.
        focus(u.txtHdrAmount);
        const QImage unfocused = control->grab().toImage();
        focus(control);
        const QImage focused = control->grab().toImage();
        EXPECT_NE(focused, unfocused) << "focus leaves no mark";
    }
}

TEST_F(KeyboardTest, ZoomKeys) {
    Ui::MainScreenViewController& u = *editor_->ui();
    focus(u.sliderExposure);
    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        float factor;
    };
    // The order matters, as each press starts from the zoom the one before it left: 1.0, 1.1, 1.2,
    // 1.1, back to 1.0, 0.9, and 1.0 again. The reset is thus tried from above and from below.
    const Press presses[] = {
        {Qt::Key_Plus, Qt::ControlModifier, 1.1F},  {Qt::Key_Equal, Qt::ControlModifier, 1.2F},
        {Qt::Key_Minus, Qt::ControlModifier, 1.1F}, {Qt::Key_0, Qt::ControlModifier, 1.0F},
        {Qt::Key_Minus, Qt::ControlModifier, 0.9F}, {Qt::Key_0, Qt::ControlModifier, 1.0F},
    };
    for (const Press& p : presses) {
        QTest::keyClick(QApplication::focusWidget(), p.key, p.modifiers);
        ASSERT_TRUE(waitForSettled());
        EXPECT_NEAR(probe().currentZoomFactor(), p.factor, 1e-5)
            << QKeySequence(p.key | p.modifiers).toString().toStdString();
    }
    // The same from a value field.
    focus(u.txtExposure);
    // The last row of the table left the zoom at 1.0, so one step gives 1.1.
    QTest::keyClick(u.txtExposure, Qt::Key_Plus, Qt::ControlModifier);
    ASSERT_TRUE(waitForSettled());
    EXPECT_NEAR(probe().currentZoomFactor(), 1.1F, 1e-5);
}

TEST_F(KeyboardTest, ZoomClicksDuringARunAreKeptAndTheLastOneWins) {
    Ui::MainScreenViewController& u = *editor_->ui();
    for (int i = 0; i < 4; ++i) {
        u.btnZoomIn->click();
    }
    ASSERT_TRUE(waitForSettled());
    ASSERT_NEAR(probe().currentZoomFactor(), 1.4F, 1e-5);
    // A change starts a run; three zoom-out clicks come while it goes on.
    userMovesSlider(u.sliderExposure, 1.0F);
    ASSERT_TRUE(editor_->isRunningAlgorithm());
    for (int i = 0; i < 3; ++i) {
        u.btnZoomOut->click();
    }
    // The label follows the clicks at once: 140 less three steps of 10 is 110, even before the run
    // has ended.
    EXPECT_TRUE(u.txtZoomLevel->text().contains(QStringLiteral("110")))
        << u.txtZoomLevel->text().toStdString();
    ASSERT_TRUE(waitForSettled());
    // The zoom ends at the third click's 1.1, not at 1.3, where the first click alone would have
    // left it.
    EXPECT_NEAR(probe().currentZoomFactor(), 1.1F, 1e-5);
    expectPreviewIsFresh("after the queued zoom");
}

} // namespace
} // namespace lumivo::test
