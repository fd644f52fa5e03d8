/*
 * Turns the save panel's answer into a path and a type, and gives up the waiting share and the
 * shared copies once each. Call offerFormatsFor() before choose(), which reads the format index
 * against the stored list.
 */
#include "editor/ExportSession.h"

#include "files/OutputTarget.h"
#include "imagefiles/PhotoFormats.h"

#include <QFileInfo>
#include <utility>

namespace lumivo {

void ExportSession::offerFormatsFor(const std::string& sourceExtension) {
    formats_ = exportFormatsForSourceExtension(sourceExtension);
}

void ExportSession::choose(const QString& path, std::optional<int> formatIndex, float quality) {
    path_ = path;
    quality_ = quality;
    if (formatIndex && *formatIndex >= 0 && *formatIndex < int(formats_.types.size())) {
        const std::string& type = formats_.types[std::size_t(*formatIndex)];
        // "photo.tif" already names the TIFF format: no second extension.
        const SaveFormat* named = saveFormatNamed(QFileInfo(path_).suffix().toStdString());
        // With "tiff" chosen, "photo.png" becomes "photo.png.tiff"; a suffix that names no format
        // is kept too, so "trip.v2" becomes "trip.v2.tiff".
        if (!named || named != saveFormatNamed(type)) {
            path_ += QLatin1Char('.') + QString::fromStdString(type);
        }
    }
}

// Both sources are lower-cased, so "A.JPG" gives "jpg".
std::string ExportSession::type(const std::string& sourceExtension) const {
    const QString suffix = QFileInfo(path_).suffix();
    return (suffix.isEmpty() ? QString::fromStdString(sourceExtension) : suffix)
        .toLower()
        .toStdString();
}

std::string ExportSession::pathProblem(const std::string& photoPath) const {
    OutputTargets targets;
    // The photo must be registered before the claim, or the claim could not recognise it as an
    // input.
    targets.addInput(photoPath);
    switch (targets.claim(path_.toStdString()).problem) {
    case OutputProblem::IsAnInput:
        return "it is the photo being edited";
    case OutputProblem::IsAFolder:
        return "it is a folder";
    case OutputProblem::NotRegular:
        return "it is not a regular file";
    default:
        return "";
    }
}

bool ExportSession::takeShareRequest() {
    // Reading and resetting are one step, so a second call returns false until requestShare() is
    // called again.
    return std::exchange(purpose_, ExportPurpose::Save) == ExportPurpose::Share;
}

std::vector<std::string> ExportSession::takeSharedCopies() {
    return std::exchange(sharedCopies_, {});
}

} // namespace lumivo
