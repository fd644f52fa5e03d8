#include "platform/qt/UrlOpener.h"

#include <QDesktopServices>
#include <mutex>

namespace lumivo {

namespace {
std::mutex gOpenerMutex;
std::function<bool(const QUrl&)> gOpener;
} // namespace

bool openURL(const QUrl& url) {
    if (!url.isValid() || url.isEmpty()) {
        return false;
    }
    std::function<bool(const QUrl&)> opener;
    {
        std::lock_guard lock(gOpenerMutex);
        opener = gOpener;
    }
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

void setURLOpener(std::function<bool(const QUrl&)> opener) {
    std::lock_guard lock(gOpenerMutex);
    gOpener = std::move(opener);
}

} // namespace lumivo
