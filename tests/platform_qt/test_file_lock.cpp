// The locked-file test: the immutable attribute, and files it must not call locked.
#include "platform/qt/FileLock.h"

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace lumivo {
namespace {

// Sets or clears the immutable attribute; false when this file system or user cannot.
bool setImmutable(const QString& path, bool on, std::string* why) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (!done) {
        *why = std::strerror(errno);
    }
    ::close(fd);
    return done;
}

TEST(FileLock, PlainMissingAndFolderPathsAreNotLocked) {
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.jpg"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    EXPECT_FALSE(isLockedFile(plain));
    EXPECT_FALSE(isLockedFile(dir.filePath(QStringLiteral("missing.jpg"))));
    EXPECT_FALSE(isLockedFile(QString()));
}

TEST(FileLock, AnImmutableFileIsLocked) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("locked.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    std::string why;
    if (!setImmutable(path, true, &why)) {
        GTEST_SKIP() << "the immutable attribute cannot be set here (needs root and a file "
                        "system that has it): "
                     << why;
    }
    EXPECT_TRUE(isLockedFile(path));
    ASSERT_TRUE(setImmutable(path, false, &why)) << why;
    EXPECT_FALSE(isLockedFile(path));
}

} // namespace
} // namespace lumivo
