// The styled controls' rules: title fitting, image-button clicks, the progress
// fill, the highlight looks and the slider's drawn track and knob.
#include "tests/support/QtAppEnvironment.h"
#include "widgets/AYProgressIndicator.h"
#include "widgets/CollapsingBar.h"
#include "widgets/CustomButton.h"
#include "widgets/CustomScroll.h"
#include "widgets/CustomSlider.h"
#include "widgets/ELGRoundWindow.h"
#include "widgets/HighlightButton.h"
#include "widgets/IMGButton.h"
#include "widgets/LookResources.h"
#include "widgets/PictureLabel.h"
#include "widgets/TitleFitting.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

LUMIVO_QT_TEST_APPLICATION(QApplication);

namespace lumivo {
namespace {

// A machine-independent measure: every character is 0.6 em wide, every line 1.25 em high.
QSizeF fakeMeasure(const QString& text, const QFont& font) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    qsizetype longest = 0;
    for (const QString& line : lines) {
        longest = std::max(longest, line.size());
    }
    const qreal em = font.pointSizeF();
    return {longest * em * 0.6, lines.size() * em * 1.25};
}

TEST(TitleFitting, SizeIsOnePointBelowTheFirstOverflowingSize) {
    struct Case {
        const char* title;
        QSizeF bounds;
        bool makeBold;
        std::optional<qreal> size; // nothing: fits at 50, no fitted form
        bool bold;
    };
    // Available area = bounds less 5 on each side.
    const Case cases[] = {
        // Height-bound: 1.25 em ≤ 20 up to 16 points; 17 overflows → 16.
        {"Save", {100, 30}, false, 16, false},
        // Width-bound: 10 chars × 0.6 = 6 em ≤ 90 up to 15; 16 overflows → 15.
        {"Speichern!", {100, 200}, false, 15, false},
        // Already too big at the smallest size: overflow at 5 gives size 4.
        {"A very long title indeed", {40, 30}, false, 4, false},
        // Fits even at 50 points: no fitted form.
        {"OK", {400, 400}, false, std::nullopt, false},
        // Bold rule: 21 chars × 0.6 em ≤ 190 up to 15; the overflowing width at 16 is
        // 201.6, strictly between 200 and 245.
        {"Twenty-one characters", {200, 400}, true, 20, true},
        // Same title without the rule: system font one below the overflow (16 → 15).
        {"Twenty-one characters", {200, 400}, false, 15, false},
        // 25 chars fit 240 up to 16; the overflow width at 17 is 255: outside the bold window.
        {"Twenty-five characters...", {250, 400}, true, 16, false},
    };
    for (const Case& c : cases) {
        TitleFitRules rules;
        rules.makeBoldFont = c.makeBold;
        const auto fitted = fitTitle(QString::fromLatin1(c.title), c.bounds, rules, fakeMeasure);
        ASSERT_EQ(fitted.has_value(), c.size.has_value()) << c.title;
        if (!fitted) {
            continue;
        }
        EXPECT_DOUBLE_EQ(fitted->font.pointSizeF(), *c.size) << c.title;
        EXPECT_EQ(fitted->font.bold(), c.bold) << c.title;
        // The rectangle starts at the left margin, spans the available width and
        // is centred vertically in the available height.
        EXPECT_DOUBLE_EQ(fitted->rect.x(), 5.0) << c.title;
        EXPECT_DOUBLE_EQ(fitted->rect.width(), c.bounds.width() - 10) << c.title;
        EXPECT_NEAR(fitted->rect.center().y(), 5 + (c.bounds.height() - 10) / 2, 1e-9) << c.title;
    }
}

TEST(TitleFitting, TwoLineFormSplitsHalfAndHalf) {
    const struct {
        const char* title;
        const char* split;
    } cases[] = {
        {"Save", "Save"},
        {"Save picture", "Save\npicture"},
        {"Save the picture", "Save the\npicture"},
        {"one two three four", "one two\nthree four"},
        {"already\nsplit", "already\nsplit"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(twoLineTitle(QString::fromLatin1(c.title), QStringLiteral(" ")),
                  QString::fromLatin1(c.split))
            << c.title;
    }
}

TEST(TitleFitting, MultiLineButtonDrawsTheFormCoveringMoreArea) {
    TitleFitRules rules;
    rules.isMultiLine = true;
    // A wide, short button: one line is larger.
    auto wide = fitTitle(QStringLiteral("Save picture"), {300, 30}, rules, fakeMeasure);
    ASSERT_TRUE(wide);
    EXPECT_FALSE(wide->text.contains(QLatin1Char('\n')));
    // A narrow, tall button: two lines are larger; their margins are the two-line ones.
    auto tall = fitTitle(QStringLiteral("Save picture"), {80, 120}, rules, fakeMeasure);
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->text, QStringLiteral("Save\npicture"));
    EXPECT_NEAR(tall->rect.center().y(), 2 + (120 - 4) / 2.0, 1e-9);
}

class ImageButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        button_.resize(80, 30);
        button_.setCheckable(true);
        button_.setButtonsImages(
            {QStringLiteral("bar-off_St"), QStringLiteral("bar-off_Md"),
             QStringLiteral("bar-off_En"), QStringLiteral("bar-off-press_St"),
             QStringLiteral("bar-off-press_Md"), QStringLiteral("bar-off-press_En"),
             QStringLiteral("bar-off-dis_St"), QStringLiteral("bar-off-dis_Md"),
             QStringLiteral("bar-off-dis_En")});
        button_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&button_));
    }

    IMGButton button_;
};

TEST_F(ImageButtonTest, ReleaseInsideActsFlipsAndFreesAtOnce) {
    QSignalSpy clicks(&button_, &QAbstractButton::clicked);
    QTest::mousePress(&button_, Qt::LeftButton, {}, QPoint(40, 15));
    EXPECT_TRUE(button_.isPressedFlag());
    EXPECT_EQ(button_.currentLook(), IMGButton::Look::Pressed);
    EXPECT_FALSE(button_.acceptsPress());
    QTest::mouseRelease(&button_, Qt::LeftButton, {}, QPoint(40, 15));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(button_.isChecked());
    EXPECT_TRUE(button_.isEnabled());
    EXPECT_TRUE(button_.acceptsPress());
    EXPECT_EQ(button_.currentLook(), IMGButton::Look::Normal);
}

TEST_F(ImageButtonTest, ReleaseOutsideFreesWithoutActionOrFlip) {
    QSignalSpy clicks(&button_, &QAbstractButton::clicked);
    QTest::mousePress(&button_, Qt::LeftButton, {}, QPoint(40, 15));
    QTest::mouseRelease(&button_, Qt::LeftButton, {}, QPoint(120, 15));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(button_.isChecked());
    EXPECT_TRUE(button_.isEnabled());
    EXPECT_TRUE(button_.acceptsPress());
}

TEST_F(ImageButtonTest, WithoutEnableImmediatelyStaysDisabledUntilTheOwnerEnablesIt) {
    button_.setEnableImmediately(false);
    QSignalSpy clicks(&button_, &QAbstractButton::clicked);
    QTest::mouseClick(&button_, Qt::LeftButton, {}, QPoint(40, 15));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(button_.isEnabled());
    EXPECT_EQ(button_.currentLook(), IMGButton::Look::Disabled);
    // A disabled button ignores presses.
    QTest::mouseClick(&button_, Qt::LeftButton, {}, QPoint(40, 15));
    EXPECT_EQ(clicks.count(), 1);
    button_.setEnabled(true);
    QTest::mouseClick(&button_, Qt::LeftButton, {}, QPoint(40, 15));
    EXPECT_EQ(clicks.count(), 2);
}

TEST_F(ImageButtonTest, TitleColourFollowsStateAndEnabling) {
    button_.setColorOnState(Qt::green);
    button_.setColorOffState(Qt::white);
    EXPECT_EQ(button_.currentTitleColor(), QColor(Qt::white));
    button_.setChecked(true);
    EXPECT_EQ(button_.currentTitleColor(), QColor(Qt::green));
    button_.setEnabled(false);
    EXPECT_EQ(button_.currentTitleColor(), QColor(96, 96, 96));
}

TEST_F(ImageButtonTest, DrawsItsSlicesAcrossTheBounds) {
    const QImage normal = button_.grab().toImage();
    // The middle slice's fill, stretched over the centre.
    EXPECT_EQ(normal.pixelColor(40, 15), QColor(58, 58, 58));
    button_.setEnabled(false);
    EXPECT_EQ(button_.grab().toImage().pixelColor(40, 15), QColor(48, 48, 48));
}

TEST_F(ImageButtonTest, ACollapsingTitleGivesWayToTheIconWhenNarrow) {
    button_.setText(QStringLiteral("Open a photo"));
    button_.setIcon(lookIcon(QStringLiteral("icon-add")));
    button_.setIconSize(QSize(18, 18));
    button_.setFixedHeight(30);
    const int needed = button_.sizeHint().width();
    button_.setFixedWidth(needed);
    EXPECT_TRUE(button_.showsTitle());
    button_.setFixedWidth(needed - 10);
    // Without collapsing, the title shrinks to fit.
    EXPECT_TRUE(button_.showsTitle());
    button_.setTitleCollapses(true);
    EXPECT_FALSE(button_.showsTitle());
    button_.grab();
    EXPECT_TRUE(button_.mTitle().isEmpty());
    button_.setFixedWidth(needed);
    EXPECT_TRUE(button_.showsTitle());
    button_.grab();
    EXPECT_EQ(button_.mTitle(), QStringLiteral("Open a photo"));
}

// A bar of two titled buttons and one icon button: the titled ones keep or
// give up their titles together, never one wide and empty beside a compact one.
TEST(CollapsingBar, TitledButtonsCollapseTogetherWhenTheRowIsTooNarrow) {
    QWidget bar;
    auto* layout = new QHBoxLayout(&bar);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(6);
    std::vector<IMGButton*> titled;
    for (const char* title : {"Open a photo", "Save"}) {
        auto* button = new IMGButton(&bar);
        button->setText(QString::fromLatin1(title));
        button->setIcon(lookIcon(QStringLiteral("icon-add")));
        button->setIconSize(QSize(18, 18));
        button->setFixedHeight(30);
        button->setTitleCollapses(true);
        button->setMinimumWidth(36);
        layout->addWidget(button);
        titled.push_back(button);
    }
    auto* iconOnly = new IMGButton(&bar);
    iconOnly->setIcon(lookIcon(QStringLiteral("icon-split")));
    iconOnly->setFixedSize(36, 30);
    layout->addStretch();
    layout->addWidget(iconOnly);
    const auto* fitter = new CollapsingBar(&bar);
    const int roomy = titled[0]->sizeHint().width() + titled[1]->sizeHint().width() + 36 + 20;

    struct Case {
        int width;
        bool collapsed;
    };
    // Wide, narrow, and wide again: the decision follows the bar both ways.
    for (const Case c :
         {Case{roomy + 40, false}, Case{roomy - 40, true}, Case{roomy + 40, false}}) {
        bar.resize(c.width, 30);
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
        QCoreApplication::processEvents();
        EXPECT_EQ(fitter->collapsed(), c.collapsed) << c.width;
        for (IMGButton* button : titled) {
            EXPECT_EQ(button->showsTitle(), !c.collapsed) << button->text().toStdString();
            if (c.collapsed) {
                EXPECT_EQ(button->width(), 36) << button->text().toStdString();
            }
        }
    }
}

TEST(PictureLabel, StretchesItsPixmapOverTheContentsLikeAScaledLabel) {
    QImage twoColours(2, 1, QImage::Format_RGB32);
    twoColours.setPixelColor(0, 0, Qt::red);
    twoColours.setPixelColor(1, 0, Qt::blue);
    PictureLabel label;
    label.setPixmap(QPixmap::fromImage(twoColours));
    label.setScaledContents(true);
    label.resize(200, 40);
    const QImage shown = label.grab().toImage();
    EXPECT_EQ(shown.pixelColor(10, 20), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(190, 20), QColor(Qt::blue));
    // The same as Qt's own scaled label, away from the blend in the middle.
    QLabel reference;
    reference.setPixmap(QPixmap::fromImage(twoColours));
    reference.setScaledContents(true);
    reference.resize(200, 40);
    const QImage expected = reference.grab().toImage();
    for (const int x : {0, 10, 40, 160, 190, 199}) {
        EXPECT_EQ(shown.pixelColor(x, 20), expected.pixelColor(x, 20)) << x;
    }
}

TEST(LookResources, EveryImageTheEditorNamesExists) {
    for (const char* name :
         {"close-normal",  "close-press",  "close-hover",  "min-normal",    "min-press",
          "min-hover",     "max-normal",   "max-press",    "max-hover",     "bar-off_St",
          "bar-on-dis_En", "bar-hover_Md", "icon-add",     "icon-save",     "icon-share",
          "icon-single",   "icon-split",   "icon-zoom-in", "icon-zoom-out", "icon-undo",
          "icon-redo",     "icon-reset",   "check-mark"}) {
        EXPECT_FALSE(lookImageSize(QString::fromLatin1(name)).isEmpty()) << name;
    }
    EXPECT_TRUE(lookImage(QStringLiteral("no-such-image"), {10, 10}).isNull());
    EXPECT_FALSE(lookStyleSheet().isEmpty());
}

TEST(AYProgressIndicator, FilledWidthIsTheFloorOfTheShare) {
    const struct {
        double value, maximum;
        int width, filled;
    } cases[] = {
        {50, 100, 101, 50}, {50, 100, 100, 50}, {1, 3, 100, 33},  {0, 100, 80, 0},
        {100, 100, 80, 80}, {150, 100, 80, 80}, {-5, 100, 80, 0}, {10, 0, 80, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AYProgressIndicator::filledWidth(c.value, c.maximum, c.width), c.filled)
            << c.value << "/" << c.maximum << " of " << c.width;
    }
}

TEST(AYProgressIndicator, HalfTheMaximumFillsHalfTheWidthInTheProgressColour) {
    AYProgressIndicator bar(QRect(0, 0, 101, 3), Qt::red, Qt::blue, 10, 50, 25);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    const QImage image = bar.grab().toImage();
    // floor(25 / 50 × width) columns of progress; the minimum (10) plays no part.
    const int half = bar.width() / 2;
    ASSERT_GT(half, 1);
    EXPECT_EQ(image.pixelColor(0, 1), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(half - 1, 1), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(half, 1), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(bar.width() - 1, 1), QColor(Qt::blue));
}

TEST(HighlightButton, OtherTagsNeverChangeTheirLook) {
    HighlightButton button;
    button.setTag(102);
    button.setText(QStringLiteral("Rate"));
    button.resize(80, 24);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    const QImage before = button.grab().toImage();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    button.click();
    EXPECT_FALSE(button.isHighlighted());
    EXPECT_FALSE(button.currentBackground().isValid());
    EXPECT_EQ(button.grab().toImage(), before);
}

TEST(HighlightButton, BlueLookHighlightsOnHoverAndFlashesBackAfterAClick) {
    HighlightButton button;
    button.setTag(HighlightButton::kBlueTag);
    button.resize(80, 24);
    EXPECT_EQ(button.currentBackground(), HighlightButton::blueNormal());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(button.currentBackground(), HighlightButton::blueHover());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.isHighlighted());

    button.click();
    EXPECT_TRUE(button.isHighlighted());
    QTest::qWait(HighlightButton::kFlashMilliseconds + 60);
    EXPECT_FALSE(button.isHighlighted());
}

TEST(HighlightButton, ImageLookShowsTheSelectedImageWhileThePointerIsOver) {
    const auto solid = [](const QColor& colour) {
        QPixmap pixmap(16, 16);
        pixmap.fill(colour);
        return QIcon(pixmap);
    };
    HighlightButton button;
    button.setTag(HighlightButton::kImageTag);
    button.setImgNormalState(solid(Qt::red));
    button.setImgSelectedState(solid(Qt::green));
    button.resize(40, 40);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    // The window system may have placed the pointer over the new window: start outside.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    const QPoint centre(20, 20);
    EXPECT_EQ(button.grab().toImage().pixelColor(centre), QColor(Qt::red));

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.isHighlighted());
    EXPECT_EQ(button.grab().toImage().pixelColor(centre), QColor(Qt::green));
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(button.grab().toImage().pixelColor(centre), QColor(Qt::red));
}

TEST(HighlightButton, SetEnabledRecordsTheFlag) {
    HighlightButton button;
    button.setEnabled(false);
    EXPECT_FALSE(button.isEnabledFlag());
    EXPECT_FALSE(button.isEnabled());
    button.setEnabled(true);
    EXPECT_TRUE(button.isEnabledFlag());
    EXPECT_TRUE(button.isEnabled());
}

TEST(CustomButton, TitleIsWhiteWhenOnAndGreyWhenOff) {
    CustomButton button;
    EXPECT_EQ(button.titleColor(), QColor(136, 137, 135));
    button.setChecked(true);
    EXPECT_EQ(button.titleColor(), QColor(Qt::white));
}

// The colour of the track at a share of its length (0 = left end, 1 = right end).
QColor trackColourAt(const QImage& image, const CustomSlider& slider, double share) {
    const QRectF track = slider.trackRect();
    const int x = int(track.left() + 1 + share * (track.width() - 3));
    return image.pixelColor(x, int(track.center().y()));
}

TEST(CustomSlider, TracksAreDrawnWithTheirTagsGradient) {
    struct Case {
        int tag;
        double share;
        QColor expected;
    };
    const Case cases[] = {
        {0, 0.0, QColor(60, 60, 60)},   {0, 1.0, QColor(200, 200, 200)},
        {1, 0.0, QColor(255, 149, 0)},  {1, 1.0, QColor(10, 132, 255)},
        {2, 0.0, QColor(191, 90, 242)}, {2, 1.0, QColor(48, 209, 88)},
        {5, 0.0, QColor(255, 0, 0)},    {6, 0.0, QColor(0, 0, 0)},
        {6, 1.0, QColor(255, 69, 58)},  {8, 1.0, QColor(250, 0, 0)},
        {12, 1.0, QColor(0, 250, 250)}, {13, 0.0, QColor(0, 0, 0)},
        {99, 0.5, QColor(14, 23, 47)},
    };
    for (const Case& c : cases) {
        CustomSlider slider;
        slider.setRange(0, 100);
        // The knob sits at the far end from the sampled point.
        slider.setValue(c.share < 0.5 ? 100 : 0);
        slider.setTrackTag(c.tag);
        slider.resize(200, 20);
        const QImage image = slider.grab().toImage();
        const QColor got = trackColourAt(image, slider, c.share);
        // One pixel in from the end: steep gradients (the hue circle) have moved on a little.
        constexpr int kTolerance = 16;
        EXPECT_NEAR(got.red(), c.expected.red(), kTolerance)
            << "tag " << c.tag << " at " << c.share << ": " << got.name().toStdString();
        EXPECT_NEAR(got.green(), c.expected.green(), kTolerance)
            << "tag " << c.tag << " at " << c.share;
        EXPECT_NEAR(got.blue(), c.expected.blue(), kTolerance)
            << "tag " << c.tag << " at " << c.share;
    }
}

TEST(CustomSlider, KnobIsAWhiteCircleWithATealRingWhereTheHandleIs) {
    CustomSlider slider;
    slider.setRange(0, 100);
    slider.setValue(50);
    slider.resize(200, 20);
    const QRectF knob = slider.knobRect();
    EXPECT_DOUBLE_EQ(knob.width(), CustomSlider::kKnobDiameter);
    EXPECT_NEAR(knob.center().x(), 100, 2);
    const QImage image = slider.grab().toImage();
    EXPECT_EQ(image.pixelColor(knob.center().toPoint()), QColor(Qt::white));
    const QColor ring = image.pixelColor(int(knob.center().x()), int(knob.top() + 1));
    EXPECT_NEAR(ring.red(), 97, 30);
    EXPECT_NEAR(ring.green(), 195, 30);
    EXPECT_NEAR(ring.blue(), 167, 30);
    // The knob follows the value.
    slider.setValue(0);
    EXPECT_LT(slider.knobRect().center().x(), 20);
}

TEST(CustomSlider, WheelNeverMovesTheSliderFocusedOrNot) {
    QWidget panel;
    auto* slider = new CustomSlider(&panel);
    auto* other = new CustomSlider(&panel);
    slider->setRange(0, 100);
    slider->setValue(50);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const auto wheel = [slider] {
        const QPointF at(5, 5);
        QWheelEvent event(at, slider->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(slider, &event);
        return event.isAccepted();
    };
    for (QWidget* focused : {static_cast<QWidget*>(other), static_cast<QWidget*>(slider)}) {
        focused->setFocus();
        EXPECT_FALSE(wheel()) << "the wheel must go on to the parent";
        EXPECT_EQ(slider->value(), 50);
    }
}

TEST(CustomScroll, TrackIsClearForTag101AndDarkOtherwise) {
    EXPECT_EQ(CustomScroll::trackColor(CustomScroll::kClearTrackTag).alpha(), 0);
    const QColor dark = CustomScroll::trackColor(0);
    EXPECT_EQ(dark.red(), 9);
    EXPECT_NEAR(dark.alphaF(), 0.7, 0.01);

    for (const int tag : {0, CustomScroll::kClearTrackTag}) {
        CustomScroll bar(Qt::Vertical);
        bar.setTag(tag);
        bar.setRange(0, 100);
        bar.setPageStep(50);
        bar.setValue(100);
        bar.resize(12, 200);
        QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // At the end of the range the knob sits at the bottom; the top shows the track.
        const QRect knob = bar.knobRect();
        EXPECT_GT(knob.top(), 50) << tag;
        EXPECT_NEAR(image.pixelColor(6, 3).alpha(), tag == CustomScroll::kClearTrackTag ? 0 : 178,
                    1)
            << tag;
        EXPECT_GT(image.pixelColor(knob.center()).alpha(), 0) << tag;
    }
}

TEST(ELGRoundWindow, RoundsItsContentOnlyWhereTheWindowSystemComposes) {
    // The offscreen test platform composes nothing: square and opaque.
    EXPECT_FALSE(ELGRoundWindow::compositorIsRunning());
    ELGRoundWindow plain;
    EXPECT_FALSE(plain.isTranslucent());
    EXPECT_FALSE(plain.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(plain.windowFlags().testFlag(Qt::FramelessWindowHint));

    ELGRoundWindow round(nullptr, true);
    EXPECT_TRUE(round.testAttribute(Qt::WA_TranslucentBackground));
    QPointer<QWidget> first = new QWidget;
    round.setContentView(first);
    round.resize(200, 120);
    round.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&round));
    ASSERT_EQ(first->size(), QSize(200, 120));
    const QRegion clip = first->mask();
    EXPECT_FALSE(clip.contains(QPoint(1, 1)));     // a cut corner
    EXPECT_FALSE(clip.contains(QPoint(198, 118))); // the opposite one
    EXPECT_TRUE(clip.contains(QPoint(100, 60)));
    EXPECT_TRUE(clip.contains(QPoint(100, 1))); // the straight edges stay
    EXPECT_TRUE(clip.contains(QPoint(1, 60)));

    // A new content replaces the old one, which is deleted.
    auto* second = new QWidget;
    round.setContentView(second);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(round.contentView(), second);
}

} // namespace
} // namespace lumivo
