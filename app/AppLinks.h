// The help and store addresses of the application, and which one each Help menu
// entry opens.
#pragma once

#include <QUrl>
#include <array>
#include <optional>
#include <vector>

namespace lumivo {

// Lumivo's help: the address the build was configured with, or else the help
// page installed among the resources in the language with this code ("de"),
// English when there is none for it (empty when no page can be found).
QUrl helpPage(const QString& languageCode = QStringLiteral("en"));
// This application's page in the desktop's software centre (appstream:<id>).
QUrl appStorePage();
// The install addresses of the recommended applications, in their fixed order.
std::vector<QUrl> recommendedAppAddresses();

// The tags that the recommended applications take in the Help menu, in order.
inline constexpr std::array<int, 8> kRecommendedAppTags = {1, 2, 3, 4, 6, 7, 8, 9};

// The address that the Help menu entry with this tag opens: 0 the help page,
// 5 this application's store page, the other tags up to 9 the recommended
// applications; nothing for any other tag or an entry without an address.
std::optional<QUrl> helpMenuTarget(int tag, const QUrl& helpPage, const QUrl& storePage,
                                   const std::vector<QUrl>& recommended);

} // namespace lumivo
