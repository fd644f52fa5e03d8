#include "editor/EditorText.h"

#include <gtest/gtest.h>

namespace lumivo {
namespace {

struct SizeCase {
    std::uint64_t bytes;
    const char* text;
};

TEST(EditorText, FileSizeSwitchesFromKilobytesToMegabytesAtOneMillionBytes) {
    const SizeCase cases[] = {
        {0, "0 KB"},
        {512, "1 KB"},
        {999'999, "1000 KB"},
        {1'000'000, "1.00 MB"},
        {2'345'678, "2.35 MB"},
        {123'456'789'012, "123456.79 MB"},
    };
    for (const SizeCase& c : cases) {
        EXPECT_EQ(fileSizeText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
    }
}

TEST(EditorText, FileSizeOfRecordTextReadsDigitsAndTreatsGarbageAsZero) {
    EXPECT_EQ(fileSizeText(std::string("2345678")), QStringLiteral("2.35 MB"));
    EXPECT_EQ(fileSizeText(std::string("")), QStringLiteral("0 KB"));
    EXPECT_EQ(fileSizeText(std::string("abc")), QStringLiteral("0 KB"));
}

TEST(EditorText, InfoLineHasTwoBlanksABarAndOneTrailingBlank) {
    EXPECT_EQ(fileInfoLine(QStringLiteral("beach.jpg"), fileSizeText(2'345'678), 4000, 3000),
              QStringLiteral("beach.jpg  2.35 MB  |  4000 x 3000 "));
}

TEST(EditorText, ZoomLabelRoundsTheFactorTimesHundred) {
    EXPECT_EQ(zoomLabelText(QStringLiteral("Zoom"), 1.0F), QStringLiteral("Zoom: 100 %"));
    // The button steps stop just beyond the limits but read as the limits.
    EXPECT_EQ(zoomLabelText(QStringLiteral("Zoom"), 0.4999999F), QStringLiteral("Zoom: 50 %"));
    EXPECT_EQ(zoomLabelText(QStringLiteral("Zoom"), 2.0000002F), QStringLiteral("Zoom: 200 %"));
    EXPECT_EQ(zoomLabelText(QStringLiteral("Zoom"), 1.1F), QStringLiteral("Zoom: 110 %"));
}

TEST(EditorText, LocalDecimalTextUsesTheLanguagesSeparator) {
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(localDecimalText("82.80", german), QStringLiteral("82,80"));
    EXPECT_EQ(localDecimalText("-0.125", german), QStringLiteral("-0,125"));
    EXPECT_EQ(localDecimalText("15", german), QStringLiteral("15"));
    EXPECT_EQ(localDecimalText("82.80", QLocale::c()), QStringLiteral("82.80"));
}

} // namespace
} // namespace lumivo
