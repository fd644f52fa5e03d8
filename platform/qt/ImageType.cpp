#include "platform/qt/ImageType.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <algorithm>

namespace lumivo {

namespace {
bool isImageName(const QString& name) {
    return name.startsWith(QLatin1String("image/"));
}
} // namespace

bool isImageMimeType(const QMimeType& type) {
    if (!type.isValid() || type.isDefault()) {
        return false;
    }
    const QStringList ancestors = type.allAncestors();
    return isImageName(type.name()) || std::any_of(ancestors.begin(), ancestors.end(), isImageName);
}

bool isImageFile(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    const QMimeDatabase db;
    return isImageMimeType(db.mimeTypeForFile(path, QMimeDatabase::MatchExtension));
}

} // namespace lumivo
