// The free photo applications that the recommended-applications window and the
// Help menu point to, and which of them are installed.
//
// Each product is known by its AppStream ID; its install address appstream:<id>
// opens the desktop's software centre on its page. A product counts as installed
// when a desktop entry of its (the AppStream ID's, or one of the names that
// distributions install it under) is found in an applications/ folder of the XDG
// data directories, unless the entry that takes precedence is marked Hidden.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <vector>

namespace lumivo {

struct RecommendedProduct {
    QString appStreamId;
    QString appName;
    // Leads the product's description, in every language.
    QString title;
    // The description's key in the string table.
    const char* descKey;
    // Desktop-entry ids besides the AppStream ID that distributions install.
    QStringList otherDesktopIds;
};

// The eight products in their fixed order, this application among them.
const std::vector<RecommendedProduct>& recommendedProducts();

// The product's page in the desktop's software centre.
QUrl installAddress(const QString& appStreamId);
// The product's icon among the resources (our own drawing).
QString iconResourceName(const RecommendedProduct& product);

// The applications/ folders of the XDG data directories, most important first:
// $XDG_DATA_HOME (or ~/.local/share), then each of $XDG_DATA_DIRS (or
// /usr/local/share and /usr/share).
QStringList applicationDirectories();

bool isApplicationInstalled(const RecommendedProduct& product, const QStringList& applicationDirs);

// One entry of the recommended-applications window.
struct PromotionEntry {
    QString imageName; // iconResourceName
    QString appName;
    QUrl url;     // installAddress
    QString desc; // the title, one space, the description's text
};

// The products that are not installed, in their fixed order; `lookup` gives the
// text for a string-table key.
std::vector<PromotionEntry> promotionEntries(const std::function<QString(const char* key)>& lookup,
                                             const QStringList& applicationDirs);

} // namespace lumivo
