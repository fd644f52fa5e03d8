// The adjustment panel and the history, driven through the editor's messages.
#include "EditorFixture.h"
#include "editor/FloatSlider.h"
#include "model/PanelTable.h"
#include "ui_MainScreenViewController.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

namespace lumivo::test {
namespace {

class PanelTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        openAndWait(writePhoto(QStringLiteral("panel.jpg")));
        // The load sheet stays up for its two seconds meanwhile; the editor's
        // messages are sent directly, so the tests need not wait for it.
    }

    void move(FloatSlider* slider, float value) { ASSERT_TRUE(moveSlider(slider, value)); }

    bool undoEnabled() const { return editor_->ui()->btnPreviousStep->isEnabled(); }
    bool redoEnabled() const { return editor_->ui()->btnNextStep->isEnabled(); }
    bool resetEnabled() const { return editor_->ui()->btnResetSteps->isEnabled(); }
};

TEST_F(PanelTest, LoadValuesAndTheirTexts) {
    Ui::MainScreenViewController& u = *editor_->ui();
    EXPECT_EQ(u.sliderHDRAmount->floatValue(), 15.0F);
    EXPECT_EQ(u.sliderSaturation->floatValue(), 50.0F);
    EXPECT_EQ(u.sliderHighlights->floatValue(), 100.0F);
    EXPECT_EQ(u.sliderVignetteSize->floatValue(), 20.0F);
    EXPECT_EQ(u.sliderExposure->floatValue(), 0.0F);
    EXPECT_TRUE(u.checkColorEnhance->isChecked());
    EXPECT_FALSE(u.checkContrastEnhance->isChecked());
    EXPECT_EQ(u.txtHdrAmount->text(), QStringLiteral("15.00"));
    EXPECT_EQ(u.txtSaturation->text(), QStringLiteral("50.00"));
    EXPECT_EQ(u.txtTemp->text(), QStringLiteral("0"));
    EXPECT_EQ(u.txtDenoise->text(), QStringLiteral("0.000"));
    EXPECT_EQ(u.txtExposure->text(), QStringLiteral("0.00"));
    // The saturation tab after every load.
    EXPECT_EQ(editor_->panel().values().colorFilterMode, 1);
    EXPECT_TRUE(u.btnColorFilterSaturation->isChecked());
    EXPECT_FALSE(u.boxColorFilterSaturation->isHidden());
    EXPECT_TRUE(u.boxColorFilterHue->isHidden());
    EXPECT_EQ(u.imgColorFilterMode->property("imageName").toString(),
              QStringLiteral("second_tab_sel"));
    // One history entry: undo, redo and reset all off.
    EXPECT_FALSE(undoEnabled());
    EXPECT_FALSE(redoEnabled());
    EXPECT_FALSE(resetEnabled());
}

TEST_F(PanelTest, UndoRedoResetAndTheBranchRule) {
    FloatSlider* exposure = editor_->ui()->sliderExposure;
    move(exposure, 0.5F); // change 1
    move(exposure, 1.0F); // change 2
    EXPECT_EQ(editor_->panel().history().count(), 3U);
    editor_->panel().undo();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(editor_->panel().history().index(), 1);
    EXPECT_EQ(exposure->floatValue(), 0.5F);
    EXPECT_TRUE(undoEnabled());
    EXPECT_TRUE(redoEnabled());
    EXPECT_TRUE(resetEnabled());

    editor_->panel().undo();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(exposure->floatValue(), 0.0F);
    EXPECT_FALSE(undoEnabled());
    // A new change after two undos goes behind the undone ones.
    move(exposure, 0.25F); // change 3
    EXPECT_EQ(editor_->panel().history().count(), 4U);
    EXPECT_EQ(editor_->panel().history().index(), 3);
    editor_->panel().undo();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(exposure->floatValue(), 1.0F); // change 2, not change 1
    editor_->panel().redo();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(exposure->floatValue(), 0.25F);
    EXPECT_FALSE(redoEnabled());

    editor_->panel().revertAll();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(editor_->panel().history().count(), 1U);
    EXPECT_EQ(exposure->floatValue(), 0.0F);
    EXPECT_FALSE(undoEnabled());
    EXPECT_FALSE(redoEnabled());
    EXPECT_FALSE(resetEnabled());
}

TEST_F(PanelTest, AStoredStrengthBeyondTheSliderIsTheOneTheRunsUse) {
    // A record may hold a strength the slider cannot show: the slider shows
    // its limit, the runs use the record's strength.
    SettingObject record = editor_->panel().snapshot("");
    record.setHdrAmount(BoxedValue::ofFloat(250.0F));
    editor_->panel().apply(record);
    EXPECT_EQ(editor_->panel().strength(), 250.0F);
    EXPECT_EQ(editor_->panel().values()[PanelSlider::HDRAmount], 100.0F);
    EXPECT_EQ(editor_->ui()->sliderHDRAmount->floatValue(), 100.0F);
    ASSERT_TRUE(waitForSettled());
    expectPreviewIsFresh("after a record with a strength of 250");
}

TEST_F(PanelTest, RequestsDuringARunLeadToOneMoreRunAfterIt) {
    const int runs = probe().runCount();
    editor_->panel().contrastEnhanceClicked(); // starts a run
    ASSERT_TRUE(editor_->isRunningAlgorithm());
    // Two requests during the run: not started at once, not lost either.
    editor_->enhanceImageWithSliderValue(50);
    editor_->enhanceImageWithSliderValue(50);
    EXPECT_EQ(probe().runCount(), runs + 1);
    ASSERT_TRUE(waitForSettled());
    EXPECT_EQ(probe().runCount(), runs + 2);
    // The amount slider records its entry during a run too.
    editor_->panel().colorEnhanceClicked();
    ASSERT_TRUE(editor_->isRunningAlgorithm());
    const std::size_t entries = editor_->panel().history().count();
    userMovesSlider(editor_->ui()->sliderHDRAmount, 40);
    EXPECT_EQ(editor_->panel().history().count(), entries + 1);
    EXPECT_EQ(editor_->panel().strength(), 40.0F);
    ASSERT_TRUE(waitForSettled());
    expectPreviewIsFresh();
}

TEST_F(PanelTest, SectionResetsThatChangeNothingDoNothing) {
    const int runs = probe().runCount();
    for (int tag : {1, 2, 3, 5, 6}) {
        editor_->panel().resetSection(tag);
    }
    EXPECT_EQ(probe().runCount(), runs);
    EXPECT_EQ(editor_->panel().history().count(), 1U);

    // Section 0 after a load: the amount goes from 15 to 10 and a run without enhancement starts.
    editor_->panel().resetSection(0);
    EXPECT_EQ(probe().runCount(), runs + 1);
    EXPECT_EQ(editor_->ui()->sliderHDRAmount->floatValue(), 10.0F);
    EXPECT_EQ(editor_->panel().strength(), 10.0F);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(editor_->panel().history().count(), 2U);
}

TEST_F(PanelTest, ColourFilterResetZeroesOnlyTheShownTab) {
    Ui::MainScreenViewController& u = *editor_->ui();
    ASSERT_TRUE(moveSlider(u.sliderRedColorHue, 10));
    ASSERT_TRUE(moveSlider(u.sliderRedColorLuminance, -20));
    editor_->panel().colorFilterTabClicked(2);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(editor_->panel().values().colorFilterMode, 2);
    EXPECT_FALSE(u.boxColorFilterLuminance->isHidden());
    // The tab that is already chosen adds nothing.
    const std::size_t entries = editor_->panel().history().count();
    editor_->panel().colorFilterTabClicked(2);
    EXPECT_EQ(editor_->panel().history().count(), entries);
    editor_->panel().resetSection(4);
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(u.sliderRedColorLuminance->floatValue(), 0.0F);
    EXPECT_EQ(u.sliderRedColorHue->floatValue(), 10.0F);
    EXPECT_EQ(u.imgColorFilterMode->property("imageName").toString(),
              QStringLiteral("third_tab_sel"));
}

TEST_F(PanelTest, TypedValuesAreClampedToTheSlider) {
    Ui::MainScreenViewController& u = *editor_->ui();
    u.txtSaturation->setText(QStringLiteral("250"));
    editor_->panel().fieldEdited(u.txtSaturation);
    EXPECT_EQ(u.sliderSaturation->floatValue(), u.sliderSaturation->floatMaximum());
    EXPECT_EQ(u.txtSaturation->text(),
              QString::asprintf("%.02f", double(u.sliderSaturation->floatMaximum())));
    ASSERT_TRUE(waitForIdle());
    u.txtTemp->setText(QStringLiteral("-3.4"));
    editor_->panel().fieldEdited(u.txtTemp);
    EXPECT_EQ(u.txtTemp->text(), QStringLiteral("-3"));
    ASSERT_TRUE(waitForIdle());
    // A field keeps its number of decimals after a typed value (three for noise reduction).
    u.txtDenoise->setText(QStringLiteral("0.5"));
    editor_->panel().fieldEdited(u.txtDenoise);
    EXPECT_EQ(u.txtDenoise->text(), QStringLiteral("0.500"));
    ASSERT_TRUE(waitForIdle());
    // The number formatter refuses letters in the value fields.
    ASSERT_NE(u.txtExposure->validator(), nullptr);
    u.txtExposure->clear();
    u.txtExposure->setFocus();
    QTest::keyClicks(u.txtExposure, QStringLiteral("1a"));
    EXPECT_EQ(u.txtExposure->text(), QStringLiteral("1"));
}

// German writes "82,80": the fields show the language's decimal comma and take
// it typed, and a typed point still works.
class GermanPanelTest : public PanelTest {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        PanelTest::SetUp();
    }
    void TearDown() override {
        PanelTest::TearDown();
        QLocale::setDefault(QLocale::c());
    }
};

TEST_F(GermanPanelTest, ValueFieldsUseTheDecimalComma) {
    Ui::MainScreenViewController& u = *editor_->ui();
    EXPECT_EQ(u.txtSaturation->text(), QStringLiteral("50,00"));
    EXPECT_EQ(u.txtDenoise->text(), QStringLiteral("0,000"));
    EXPECT_EQ(u.txtTemp->text(), QStringLiteral("0"));

    struct Typed {
        const char* keys;
        float value;
        const char* shown;
    };
    for (const Typed& t : {Typed{"12,5", 12.5F, "12,50"}, Typed{"7.25", 7.25F, "7,25"},
                           Typed{"-3,5", -3.5F, "-3,50"}}) {
        u.txtShadows->clear();
        u.txtShadows->setFocus();
        QTest::keyClicks(u.txtShadows, QString::fromLatin1(t.keys));
        ASSERT_EQ(u.txtShadows->text(), QString::fromLatin1(t.keys)) << "refused while typing";
        editor_->panel().fieldEdited(u.txtShadows);
        EXPECT_FLOAT_EQ(u.sliderShadows->floatValue(), t.value) << t.keys;
        EXPECT_EQ(u.txtShadows->text(), QString::fromLatin1(t.shown)) << t.keys;
        ASSERT_TRUE(waitForIdle());
    }
    // Moving the slider writes the comma too.
    move(u.sliderShadows, 40.0F);
    EXPECT_EQ(u.txtShadows->text(), QStringLiteral("40,00"));
}

TEST_F(PanelTest, RunSettingsReachThePreview) {
    // Full brightness makes the "after" view brighter than the "before" cut.
    const PictureRef before = editor_->imgFilteredOriginal();
    move(editor_->ui()->sliderBrightness, editor_->ui()->sliderBrightness->floatMaximum());
    const PictureRef after = editor_->imgFilteredOriginal();
    ASSERT_NE(after, nullptr);
    ASSERT_NE(after, before);
    EXPECT_GT(cv::mean(after->pixels())[0], cv::mean(before->pixels())[0] + 10);
}

// Every slider of the panel must reach the enhanced result: a slider wired to
// nothing, or a field the adjustments never read, leaves it unchanged. The
// photo has every hue, from dark and vivid at the top to light and pale at the
// bottom (the glow needs light pixels), and grain, so that each colour band,
// the tone sliders and the detail filters all have something to change.
TEST_F(EditorTest, EverySliderChangesTheEnhancedResult) {
    cv::Mat hsv(64, 144, CV_8UC3);
    cv::Mat grain(hsv.size(), CV_8UC3);
    cv::randu(grain, 0, 24);
    for (int y = 0; y < hsv.rows; ++y) {
        for (int x = 0; x < hsv.cols; ++x) {
            hsv.at<cv::Vec3b>(y, x) =
                cv::Vec3b(uchar(x * 180 / hsv.cols), uchar(230 - y * 3), uchar(60 + y * 3));
        }
    }
    cv::Mat bgr;
    cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR);
    bgr += grain;
    const QString path = photos_->filePath(QStringLiteral("wheel.png"));
    ASSERT_TRUE(cv::imwrite(path.toStdString(), bgr));
    openAndWait(path);

    auto sliderOf = [this](PanelSlider which) {
        return editor_->findChild<FloatSlider*>(
            QString::fromLatin1(panelSliderRow(which).sliderName.data(),
                                qsizetype(panelSliderRow(which).sliderName.size())));
    };
    FloatSlider* vignetteAmount = sliderOf(PanelSlider::VignetteAmount);
    ASSERT_NE(vignetteAmount, nullptr);

    for (const PanelSliderRow& row : panelSliderRows()) {
        const std::string name(row.sliderName);
        SCOPED_TRACE(name);
        FloatSlider* slider = sliderOf(row.slider);
        ASSERT_NE(slider, nullptr);
        // The vignette's size shows only with some vignette.
        const bool needsVignette = row.slider == PanelSlider::VignetteSize;
        if (needsVignette) {
            ASSERT_TRUE(moveSlider(vignetteAmount, vignetteAmount->floatMaximum()));
        }
        const float start = slider->floatValue();
        const float target = slider->floatMaximum() - start > start - slider->floatMinimum()
                                 ? slider->floatMaximum()
                                 : slider->floatMinimum();
        const PictureRef before = editor_->imgFilteredOriginal();
        ASSERT_TRUE(moveSlider(slider, target));
        const PictureRef after = editor_->imgFilteredOriginal();
        ASSERT_NE(before, nullptr);
        ASSERT_NE(after, nullptr);
        ASSERT_EQ(after->pixels().size(), before->pixels().size());
        EXPECT_GT(cv::norm(after->pixels(), before->pixels(), cv::NORM_L1), 0.0)
            << "moving " << name << " to " << target << " left the result unchanged";
        ASSERT_TRUE(moveSlider(slider, start));
        if (needsVignette) {
            ASSERT_TRUE(moveSlider(vignetteAmount, 0.0F));
        }
    }
}

} // namespace
} // namespace lumivo::test
