#include "app/AppLinks.h"

#include <algorithm>

namespace lumivo {

QUrl makerWebPage() {
    return QUrl(QStringLiteral(LUMIVO_WEB_URL));
}

QUrl appStorePage() {
    return QUrl(QStringLiteral(LUMIVO_STORE_URL));
}

std::vector<RecommendedApp> recommendedApps() {
    // LUMIVO_RECOMMENDED_APPS: "name|address;name|address;...", at most eight entries.
    std::vector<RecommendedApp> apps;
    const QStringList entries =
        QStringLiteral(LUMIVO_RECOMMENDED_APPS).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        const QStringList parts = entry.split(QLatin1Char('|'));
        const QUrl url(parts.value(1).trimmed());
        if (parts.size() == 2 && url.isValid() && !parts[0].trimmed().isEmpty()) {
            apps.push_back({parts[0].trimmed(), url});
        }
        if (apps.size() == kRecommendedAppTags.size()) {
            break;
        }
    }
    return apps;
}

std::optional<QUrl> helpMenuTarget(int tag, const QUrl& webPage, const QUrl& storePage,
                                   const std::vector<RecommendedApp>& apps) {
    std::optional<QUrl> target;
    if (tag == 0) {
        target = webPage;
    } else if (tag == 5) {
        target = storePage;
    } else {
        const auto it = std::find(kRecommendedAppTags.begin(), kRecommendedAppTags.end(), tag);
        const auto index = static_cast<size_t>(it - kRecommendedAppTags.begin());
        if (it != kRecommendedAppTags.end() && index < apps.size()) {
            target = apps[index].storePage;
        }
    }
    if (target && (target->isEmpty() || !target->isValid())) {
        return std::nullopt;
    }
    return target;
}

} // namespace lumivo
