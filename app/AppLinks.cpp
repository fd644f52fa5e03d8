#include "app/AppLinks.h"

#include "app/RecommendedApps.h"
#include "platform/qt/BundleResources.h"

#include <algorithm>

namespace lumivo {

QUrl helpPage(const QString& languageCode) {
    const QString configured = QStringLiteral(LUMIVO_HELP_URL);
    if (!configured.isEmpty()) {
        return QUrl(configured);
    }
    // help/index.<language>.html, the English help/index.html for any other language.
    QString page;
    if (!languageCode.isEmpty() && languageCode != QLatin1String("en")) {
        page =
            pathForResource(QStringLiteral("help/index.") + languageCode, QStringLiteral("html"));
    }
    if (page.isEmpty()) {
        page = pathForResource(QStringLiteral("help/index"), QStringLiteral("html"));
    }
    return page.isEmpty() ? QUrl() : QUrl::fromLocalFile(page);
}

QUrl appStorePage() {
    return QUrl(QStringLiteral(LUMIVO_STORE_URL));
}

std::vector<QUrl> recommendedAppAddresses() {
    std::vector<QUrl> addresses;
    for (const RecommendedProduct& product : recommendedProducts()) {
        addresses.push_back(installAddress(product.appStreamId));
    }
    return addresses;
}

std::optional<QUrl> helpMenuTarget(int tag, const QUrl& helpPage, const QUrl& storePage,
                                   const std::vector<QUrl>& recommended) {
    std::optional<QUrl> target;
    if (tag == 0) {
        target = helpPage;
    } else if (tag == 5) {
        target = storePage;
    } else {
        const auto it = std::find(kRecommendedAppTags.begin(), kRecommendedAppTags.end(), tag);
        const auto index = static_cast<size_t>(it - kRecommendedAppTags.begin());
        if (it != kRecommendedAppTags.end() && index < recommended.size()) {
            target = recommended[index];
        }
    }
    if (target && (target->isEmpty() || !target->isValid())) {
        return std::nullopt;
    }
    return target;
}

} // namespace lumivo
