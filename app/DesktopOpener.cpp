#include "app/DesktopOpener.h"

#include "platform/qt/UrlOpener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace lumivo {

namespace {

bool alwaysHandled(const QString& scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("file") || scheme == QLatin1String("mailto");
}

} // namespace

QString schemeHandler(const QString& scheme) {
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) {
        return {};
    }
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                          QStringLiteral("x-scheme-handler/") + scheme});
    if (!query.waitForFinished(3000) || query.exitStatus() != QProcess::NormalExit ||
        query.exitCode() != 0) {
        query.kill();
        return {};
    }
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

bool openWithDesktop(const QUrl& url, const std::function<QString(const QString&)>& handlerFor,
                     const std::function<bool(const QUrl&)>& open) {
    if (!url.isValid() || url.isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (!alwaysHandled(scheme) && (!handlerFor || handlerFor(scheme).isEmpty())) {
        return false;
    }
    return open && open(url);
}

void useDesktopOpener() {
    setURLOpener([](const QUrl& url) {
        return openWithDesktop(url, schemeHandler,
                               [](const QUrl& u) { return QDesktopServices::openUrl(u); });
    });
}

} // namespace lumivo
