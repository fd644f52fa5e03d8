#include "widgets/DropPaths.h"

#include <QMimeData>
#include <QUrl>
#include <algorithm>

namespace lumivo {

std::optional<QStringList> filePathsOfDrag(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return std::nullopt;
    }
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    if (paths.isEmpty()) {
        return std::nullopt;
    }
    return paths;
}

bool acceptsDraggedPaths(const std::optional<QStringList>& paths, const ImageTest& isImage) {
    return !paths || std::all_of(paths->begin(), paths->end(), isImage);
}

std::optional<QString> imagePathToOpen(const std::optional<QStringList>& paths,
                                       const ImageTest& isImage) {
    if (!paths) {
        return std::nullopt;
    }
    const auto it = std::find_if(paths->begin(), paths->end(), isImage);
    if (it == paths->end()) {
        return std::nullopt;
    }
    return *it;
}

} // namespace lumivo
