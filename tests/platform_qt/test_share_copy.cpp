// Saving a copy from the share menu: the old file at the target survives any failure.
#include "platform/qt/ShareMenu.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lumivo {
namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(CopyFileReplacing, ReplacesWithTheWholeCopyOrLeavesTheTargetAlone) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("shared.jpg"));
    const QString target = dir.filePath(QStringLiteral("kept.jpg"));
    QByteArray big(300 * 1024, 'x'); // more than one buffer
    big[0] = 'a';
    big[big.size() - 1] = 'z';
    writeFile(source, big);
    writeFile(target, "the user's older file");

    // A source that cannot be read: the old file stays, nothing else appears.
    EXPECT_FALSE(copyFileReplacing(dir.filePath(QStringLiteral("gone.jpg")), target));
    EXPECT_EQ(readFile(target), QByteArray("the user's older file"));
    // A folder that does not exist.
    EXPECT_FALSE(copyFileReplacing(source, dir.filePath(QStringLiteral("no/such/dir/x.jpg"))));

    ASSERT_TRUE(copyFileReplacing(source, target));
    EXPECT_EQ(readFile(target), big);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no temporary file is left";
}

} // namespace
} // namespace lumivo
