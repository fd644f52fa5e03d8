#include "platform/qt/Trash.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <unistd.h>

namespace lumivo {

namespace {

// The absolute path with symbolic links resolved where the file exists.
QString resolved(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool isInside(const QString& path, const QString& dir) {
    return path == dir || path.startsWith(dir + QLatin1Char('/'));
}

bool isInVolumeTrash(const QString& path) {
    const QString uid = QString::number(::getuid());
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts[i] == QLatin1String(".Trash-") + uid) {
            return true;
        }
        if (parts[i] == QLatin1String(".Trash") && i + 1 < parts.size() && parts[i + 1] == uid) {
            return true;
        }
    }
    return false;
}

} // namespace

QString userTrashDirectory() {
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is invalid and is ignored, as the XDG rules say.
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome)) {
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    }
    return QDir::cleanPath(dataHome + QStringLiteral("/Trash"));
}

bool isInUserTrash(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    const QString file = resolved(path);
    const QString trash = userTrashDirectory();
    return isInside(file, trash) || isInside(file, resolved(trash)) || isInVolumeTrash(file);
}

} // namespace lumivo
