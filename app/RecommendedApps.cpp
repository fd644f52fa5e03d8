#include "app/RecommendedApps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace lumivo {

const std::vector<RecommendedProduct>& recommendedProducts() {
    // Free applications that complement a one-photo enhancer: raw development,
    // retouching and painting, cataloguing, vector work. Lumivo itself comes last,
    // for the systems where it runs without being installed.
    static const std::vector<RecommendedProduct> products = {
        {QStringLiteral("org.darktable.Darktable"),
         QStringLiteral("darktable"),
         QStringLiteral("darktable:"),
         "APP_DESC_DARKTABLE",
         {QStringLiteral("org.darktable.darktable"), QStringLiteral("darktable")}},
        {QStringLiteral("com.rawtherapee.RawTherapee"),
         QStringLiteral("RawTherapee"),
         QStringLiteral("RawTherapee:"),
         "APP_DESC_RAWTHERAPEE",
         {QStringLiteral("rawtherapee")}},
        {QStringLiteral("org.gimp.GIMP"),
         QStringLiteral("GIMP"),
         QStringLiteral("GNU Image Manipulation Program:"),
         "APP_DESC_GIMP",
         {QStringLiteral("gimp")}},
        {QStringLiteral("org.kde.digikam"),
         QStringLiteral("digiKam"),
         QStringLiteral("digiKam:"),
         "APP_DESC_DIGIKAM",
         {QStringLiteral("digikam")}},
        {QStringLiteral("org.gnome.Shotwell"),
         QStringLiteral("Shotwell"),
         QStringLiteral("Shotwell:"),
         "APP_DESC_SHOTWELL",
         {QStringLiteral("shotwell")}},
        {QStringLiteral("org.kde.krita"),
         QStringLiteral("Krita"),
         QStringLiteral("Krita:"),
         "APP_DESC_KRITA",
         {QStringLiteral("krita")}},
        {QStringLiteral("org.inkscape.Inkscape"),
         QStringLiteral("Inkscape"),
         QStringLiteral("Inkscape:"),
         "APP_DESC_INKSCAPE",
         {QStringLiteral("inkscape")}},
        {QStringLiteral(LUMIVO_APP_ID),
         QStringLiteral("Lumivo"),
         QStringLiteral("Lumivo:"),
         "APP_DESC_LUMIVO",
         {}},
    };
    return products;
}

QUrl installAddress(const QString& appStreamId) {
    // appstream:<id>, not appstream://<id>: a host name would lose the ID's case.
    return QUrl(QStringLiteral("appstream:") + appStreamId);
}

QString iconResourceName(const RecommendedProduct& product) {
    return QStringLiteral("icons/") + product.appStreamId + QStringLiteral(".svg");
}

QStringList applicationDirectories() {
    // The XDG base directory rules; an unset or relative value takes the default.
    const auto absolute = [](const QString& dir) { return QDir::isAbsolutePath(dir); };
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (!absolute(home)) {
        home = QDir::homePath() + QStringLiteral("/.local/share");
    }
    QStringList dirs;
    for (const QString& dir :
         qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (absolute(dir)) {
            dirs << dir;
        }
    }
    if (dirs.isEmpty()) {
        dirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    }
    dirs.prepend(home);
    QStringList applications;
    for (const QString& dir : dirs) {
        applications << QDir::cleanPath(dir + QStringLiteral("/applications"));
    }
    return applications;
}

namespace {

// A desktop entry with Hidden=true counts as removed.
bool isHidden(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    QTextStream in(&file);
    bool inMainGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
        } else if (inMainGroup &&
                   line.section(QLatin1Char('='), 0, 0).trimmed() == QStringLiteral("Hidden")) {
            return line.section(QLatin1Char('='), 1).trimmed() == QStringLiteral("true");
        }
    }
    return false;
}

// The entry that takes precedence is the first one found, in folder order.
bool desktopEntryInstalled(const QString& desktopId, const QStringList& applicationDirs) {
    for (const QString& dir : applicationDirs) {
        const QString path = dir + QLatin1Char('/') + desktopId + QStringLiteral(".desktop");
        if (QFileInfo(path).isFile()) {
            return !isHidden(path);
        }
    }
    return false;
}

} // namespace

bool isApplicationInstalled(const RecommendedProduct& product, const QStringList& applicationDirs) {
    if (desktopEntryInstalled(product.appStreamId, applicationDirs)) {
        return true;
    }
    for (const QString& id : product.otherDesktopIds) {
        if (desktopEntryInstalled(id, applicationDirs)) {
            return true;
        }
    }
    return false;
}

std::vector<PromotionEntry> promotionEntries(const std::function<QString(const char* key)>& lookup,
                                             const QStringList& applicationDirs) {
    std::vector<PromotionEntry> entries;
    for (const RecommendedProduct& product : recommendedProducts()) {
        if (isApplicationInstalled(product, applicationDirs)) {
            continue;
        }
        entries.push_back({iconResourceName(product), product.appName,
                           installAddress(product.appStreamId),
                           product.title + QLatin1Char(' ') + lookup(product.descKey)});
    }
    return entries;
}

} // namespace lumivo
