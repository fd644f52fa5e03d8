#include "tests/support/QtAppEnvironment.h"
#include "widgets/CustomTextField.h"
#include "widgets/CustomTextFormatter.h"
#include "widgets/FormatterValidators.h"
#include "widgets/OnlyDecimalNumberFormatter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

LUMIVO_QT_TEST_APPLICATION(QApplication);

namespace lumivo {
namespace {

TEST(OnlyDecimalNumberFormatter, AcceptsOnlyOneDecimalNumberOrNothing) {
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"", true},    {"5", true},      {"-5", true},  {"+5", true},   {"12.5", true},
        {"5.", true},  {".5", true},     {" 7 ", true}, {"1e5", true},  {"-1.5E-3", true},
        {"-", false},  {"+", false},     {".", false},  {"--1", false}, {"abc", false},
        {"1a", false}, {"1 2", false},   {"1e", false}, {"1,5", false}, {"   ", false},
        {"5-", false}, {"1.2.3", false},
    };
    const OnlyDecimalNumberFormatter formatter;
    for (const Case& c : cases) {
        EXPECT_EQ(formatter.isPartialStringValid(c.text), c.accepted) << '"' << c.text << '"';
    }
}

TEST(OnlyDecimalNumberFormatter, TakesTheLanguagesDecimalSeparatorBesideThePoint) {
    OnlyDecimalNumberFormatter formatter;
    formatter.setDecimalPoint(QLatin1Char(','));
    const std::vector<std::pair<const char*, bool>> cases = {
        {"12,5", true},   {",5", true},     {"12.5", true}, {"-1,5e3", true},
        {"1,2,3", false}, {"1,2.3", false}, {",", false},   {"1;5", false}};
    for (const auto& [text, accepted] : cases) {
        EXPECT_EQ(formatter.isPartialStringValid(text), accepted) << '"' << text << '"';
    }
}

TEST(OnlyDecimalNumberFormatter, LengthLimit) {
    OnlyDecimalNumberFormatter formatter;
    EXPECT_EQ(formatter.maximumLength(), 2147483647);
    formatter.setMaximumLength(3);
    EXPECT_TRUE(formatter.isPartialStringValid("123"));
    EXPECT_FALSE(formatter.isPartialStringValid("1234"));
    EXPECT_TRUE(formatter.isPartialStringValid(""));
}

TEST(CustomTextFormatter, PassesTextThroughWithinItsLength) {
    CustomTextFormatter formatter;
    EXPECT_TRUE(formatter.isPartialStringValid(QString(1000, 'x')));
    formatter.setMaximumLength(4);
    EXPECT_TRUE(formatter.isPartialStringValid("abcd"));
    EXPECT_FALSE(formatter.isPartialStringValid("abcde"));
    EXPECT_EQ(formatter.stringForObjectValue("ab c"), "ab c");
    EXPECT_EQ(formatter.getObjectValue("x y"), "x y");
}

TEST(NumericField, RefusedKeystrokesLeaveTheTextAsItWas) {
    OnlyDecimalNumberValidator validator;
    QLineEdit field;
    field.setValidator(&validator);

    QTest::keyClicks(&field, "x");
    EXPECT_EQ(field.text(), "");
    // A negative number is typed from its sign: the sign alone shows, but is
    // not yet a value the field hands on.
    QTest::keyClicks(&field, "-");
    EXPECT_EQ(field.text(), "-");
    EXPECT_FALSE(field.hasAcceptableInput());
    QTest::keyClicks(&field, "-");
    EXPECT_EQ(field.text(), "-"); // a second sign completes nothing
    QTest::keyClicks(&field, "12");
    EXPECT_TRUE(field.hasAcceptableInput());
    QTest::keyClick(&field, Qt::Key_Home);
    QTest::keyClicks(&field, "+");
    EXPECT_EQ(field.text(), "-12");
    QTest::keyClick(&field, Qt::Key_End);
    QTest::keyClicks(&field, "x 3");
    EXPECT_EQ(field.text(), "-12 "); // trailing space is fine, a second number is not
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), ""); // clearing is accepted
}

TEST(NumericField, OneValidatorServesManyFields) {
    OnlyDecimalNumberValidator validator;
    validator.formatter().setMaximumLength(4);
    QLineEdit first;
    QLineEdit second;
    first.setValidator(&validator);
    second.setValidator(&validator);
    QTest::keyClicks(&first, "12345");
    QTest::keyClicks(&second, "9.99a");
    EXPECT_EQ(first.text(), "1234");
    EXPECT_EQ(second.text(), "9.99");
}

struct ArrowRecorder {
    std::vector<int> reports; // +1 up, -1 down
    void listenTo(CustomTextField& field) {
        QObject::connect(&field, &CustomTextField::upArrowReleased,
                         [this] { reports.push_back(1); });
        QObject::connect(&field, &CustomTextField::downArrowReleased,
                         [this] { reports.push_back(-1); });
    }
};

void sendKey(QWidget& w, QEvent::Type type, int key, bool autoRepeat = false) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(&w, &event);
}

TEST(CustomTextField, ArrowReleasesAreReportedOncePerRelease) {
    CustomTextField field;
    ArrowRecorder recorder;
    recorder.listenTo(field);
    const struct {
        int key;
        std::vector<int> reports;
    } cases[] = {
        {Qt::Key_Up, {1}},    {Qt::Key_Right, {1}}, {Qt::Key_Down, {-1}},
        {Qt::Key_Left, {-1}}, {Qt::Key_A, {}},      {Qt::Key_Return, {}},
    };
    for (const auto& c : cases) {
        recorder.reports.clear();
        sendKey(field, QEvent::KeyPress, c.key);
        EXPECT_TRUE(recorder.reports.empty()) << "a press reports nothing, key " << c.key;
        sendKey(field, QEvent::KeyRelease, c.key);
        EXPECT_EQ(recorder.reports, c.reports) << "key " << c.key;
    }
}

TEST(CustomTextField, AutoRepeatReleasesReportNothing) {
    CustomTextField field;
    ArrowRecorder recorder;
    recorder.listenTo(field);
    sendKey(field, QEvent::KeyRelease, Qt::Key_Up, /*autoRepeat=*/true);
    sendKey(field, QEvent::KeyRelease, Qt::Key_Down, /*autoRepeat=*/true);
    EXPECT_TRUE(recorder.reports.empty());
}

TEST(CustomTextField, SelectedTextShowsOnDarkGrey) {
    CustomTextField field;
    EXPECT_EQ(field.palette().color(QPalette::Highlight), QColor(85, 85, 85));
}

} // namespace
} // namespace lumivo
