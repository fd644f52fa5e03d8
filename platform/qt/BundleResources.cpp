/*
 * Locates the resources folder and resolves resource names to files inside it. Candidate folders
 * are tried in order and the first one holding the marker file wins. The search runs anew on each
 * lookup, so nothing is cached.
 */
#include "platform/qt/BundleResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace lumivo {

namespace {

const QString kMarker = QStringLiteral("testImage.png");

bool holdsResources(const QString& dir) {
    return !dir.isEmpty() && QFileInfo(QDir(dir).filePath(kMarker)).isFile();
}

// Order is priority: the environment variable overrides the folder relative to the program, then
// come the source and installed folders.
QStringList candidates() {
    QStringList dirs;
    const QString fromEnv = qEnvironmentVariable("LUMIVO_RESOURCES_DIR");
    if (!fromEnv.isEmpty()) {
        dirs << fromEnv;
    }
    // applicationDirPath() needs an application object, so this candidate is left out before one
    // exists.
    if (QCoreApplication::instance() != nullptr) {
        dirs << QDir(QCoreApplication::applicationDirPath())
                    .filePath(QStringLiteral(LUMIVO_RESOURCES_FROM_BINDIR));
    }
    dirs << QStringLiteral(LUMIVO_SOURCE_RESOURCES_DIR)
         << QStringLiteral(LUMIVO_INSTALLED_RESOURCES_DIR);
    return dirs;
}

} // namespace

QString resourcesDirectory() {
    for (const QString& dir : candidates()) {
        if (holdsResources(dir)) {
            return QDir::cleanPath(QDir(dir).absolutePath());
        }
    }
    return {};
}

QString pathForResource(const QString& name, const QString& type) {
    const QString dir = resourcesDirectory();
    if (dir.isEmpty() || name.isEmpty()) {
        return {};
    }
    const QString fileName = type.isEmpty() ? name : name + QLatin1Char('.') + type;
    // A name may reach into a subfolder, but never out of the resources folder.
    if (QDir::isAbsolutePath(fileName) ||
        fileName.split(QLatin1Char('/')).contains(QStringLiteral(".."))) {
        // Only a whole ".." component is refused: "icons/../a.png" fails, while "a..b.png" passes.
        return {};
    }
    const QString path = QDir(dir).filePath(fileName);
    // A folder of that name also gives an empty string.
    return QFileInfo(path).isFile() ? path : QString();
}

QString bundleName() {
    return QStringLiteral("Lumivo");
}

QString bundleVersion() {
    return QStringLiteral(LUMIVO_VERSION);
}

} // namespace lumivo
