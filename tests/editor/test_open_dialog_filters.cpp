// The open dialog's types: all photos first, one entry per family of the format
// table, all files last; together they cover exactly what Lumivo reads.
#include "editor/OpenDialogFilters.h"
#include "imagefiles/PhotoFormats.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace lumivo {
namespace {

QStringList patternsOf(const QString& filter) {
    static const QRegularExpression inside(QStringLiteral("\\((.*)\\)$"));
    const QRegularExpressionMatch m = inside.match(filter);
    return m.hasMatch() ? m.captured(1).split(QLatin1Char(' ')) : QStringList();
}

TEST(OpenDialogFilters, AllPhotosThenOneEntryPerFamilyThenAllFiles) {
    const QStringList filters =
        openDialogNameFilters([](const char* key) { return QString::fromLatin1(key); });
    ASSERT_EQ(filters.size(), qsizetype(photoFormats().size() + 2));
    EXPECT_TRUE(filters.front().startsWith(QStringLiteral("ALL_PHOTOS (")));
    EXPECT_EQ(filters.back(), QStringLiteral("ALL_FILES (*)"));

    QSet<QString> readable;
    for (const std::string& p : readableImageNamePatterns()) {
        readable.insert(QString::fromStdString(p));
    }
    const QStringList all = patternsOf(filters.front());
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()), readable);

    // The families together are all photos, each pattern in one family only.
    QSet<QString> families;
    QSet<QString> titles;
    for (qsizetype i = 1; i + 1 < filters.size(); ++i) {
        titles.insert(filters[i].section(QStringLiteral(" ("), 0, 0));
        for (const QString& p : patternsOf(filters[i])) {
            EXPECT_FALSE(families.contains(p)) << p.toStdString();
            families.insert(p);
        }
    }
    EXPECT_EQ(families, readable);
    for (const char* title :
         {"JPEG", "PNG", "TIFF", "WebP", "HEIF/AVIF", "JPEG XL", "BMP", "GIF", "CAMERA_RAW"}) {
        EXPECT_TRUE(titles.contains(QString::fromLatin1(title))) << title;
    }
}

} // namespace
} // namespace lumivo
