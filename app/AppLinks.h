// The web and store addresses of the application (build settings), and which one
// each Help menu entry opens.
#pragma once

#include <QString>
#include <QUrl>
#include <array>
#include <optional>
#include <vector>

namespace lumivo {

struct RecommendedApp {
    QString name;
    QUrl storePage;
};

// The addresses the build was configured with.
QUrl makerWebPage();
QUrl appStorePage();
// The maker's other applications, in menu order; the Help menu gives them the
// tags 1, 2, 3, 4, 6, 7, 8 and 9. Unconfigured entries are left out.
std::vector<RecommendedApp> recommendedApps();

// The tags that the recommended applications take, in order.
inline constexpr std::array<int, 8> kRecommendedAppTags = {1, 2, 3, 4, 6, 7, 8, 9};

// The address that the Help menu entry with this tag opens: 0 the maker's web page,
// 5 this application's store page, the other tags up to 9 the recommended
// applications; nothing for any other tag or an entry without an address.
std::optional<QUrl> helpMenuTarget(int tag, const QUrl& webPage, const QUrl& storePage,
                                   const std::vector<RecommendedApp>& apps);

} // namespace lumivo
