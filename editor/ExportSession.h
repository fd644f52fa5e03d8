// ExportSession: what a save or a share is about to write, and the kept
// full-resolution result.
//
// The save panel offers the formats of the loaded photo; the user's answer
// fixes the path, the type and the JPEG quality. A save or share first makes
// the full-resolution result, which is kept until the photo or its values
// change, so a second save or share reuses it. Copies written for sharing are
// remembered and removed when the editor goes. Widget-free.
#pragma once

#include "editor/ExportFormats.h"
#include "platform/Picture.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace lumivo {

// What the full-resolution result is made for: a file the user chose, or the share menu.
enum class ExportPurpose { Save, Share };

class ExportSession {
public:
    // The formats offered for a photo with this extension, its own first.
    void offerFormatsFor(const std::string& sourceExtension);
    const std::vector<std::string>& types() const { return formats_.types; }
    const std::vector<std::string>& titles() const { return formats_.titles; }

    // The save panel's answer. A chosen type (an index into types()) makes
    // sure the name ends with that type; an index out of range counts as none.
    void choose(const QString& path, std::optional<int> formatIndex, float quality);
    const QString& path() const { return path_; }
    // The type to write: the path's extension, or the photo's when it has none.
    std::string type(const std::string& sourceExtension) const;
    float quality() const { return quality_; }
    // Why the chosen path may not be written for the photo at `photoPath`, or
    // "": it is that photo (however spelled or linked), a folder or a special
    // file (files/OutputTarget.h, the rule every writer follows).
    std::string pathProblem(const std::string& photoPath) const;

    // A share, not a save, waits for the result.
    void requestShare() { purpose_ = ExportPurpose::Share; }
    bool shareRequested() const { return purpose_ == ExportPurpose::Share; }
    // Whether a share was waiting; the next result is for a save again.
    bool takeShareRequest();

    PictureRef result() const { return result_; }
    void keepResult(PictureRef result) { result_ = std::move(result); }
    void forgetResult() { result_.reset(); }

    void addSharedCopy(std::string path) { sharedCopies_.push_back(std::move(path)); }
    // The shared copies written so far; the list is empty afterwards.
    std::vector<std::string> takeSharedCopies();

private:
    ExportFormatList formats_;
    QString path_;
    float quality_ = 0.9F;
    ExportPurpose purpose_ = ExportPurpose::Save;
    PictureRef result_;
    std::vector<std::string> sharedCopies_;
};

} // namespace lumivo
