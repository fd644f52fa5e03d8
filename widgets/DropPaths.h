// The decisions of the drop targets, without widgets.
//
// A drag "offers file paths" when it carries URLs of local files. Entering is
// refused at the first path that is not an image; a drag without file paths (or
// with an empty list) is accepted, and dropping it opens nothing. A drop opens the
// first image path in list order and ignores the rest.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QMimeData;

namespace lumivo {

using ImageTest = std::function<bool(const QString& path)>;

// The local file paths of the dragged data, in order; nullopt when it offers none.
std::optional<QStringList> filePathsOfDrag(const QMimeData* data);

// Whether a drag with these paths may enter.
bool acceptsDraggedPaths(const std::optional<QStringList>& paths, const ImageTest& isImage);

// The path that a drop opens, if any.
std::optional<QString> imagePathToOpen(const std::optional<QStringList>& paths,
                                       const ImageTest& isImage);

} // namespace lumivo
