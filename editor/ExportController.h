// ExportController: save, export and share.
//
// A save or share first makes the full-resolution result: the photo is
// enhanced once more at full resolution (unless the kept result is still
// valid) through the editor's export run, then written by the image writer
// with the source's pixel size, orientation and metadata, or shared. A photo
// of more than 8 bits saved into a format that holds them takes the high-bit
// path off the main thread instead. The editing extension's full-resolution
// render goes through the same run. The controller is the editor's own part:
// it reaches the editor's run state, hooks and widgets through its
// back-reference.
#pragma once

#include "editor/EnhanceRun.h"
#include "editor/ExportSession.h"
#include "editor/MainScreenViewController.h"

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QMenu;

namespace lumivo {

class ExportController : public QObject {
    Q_OBJECT
public:
    explicit ExportController(MainScreenViewController& editor);

    // The Export button and the Save menu item (`sender` is unchecked when the
    // panel has been answered): the save panel, then the save.
    void save(QAbstractButton* sender);
    // The Share button: the share menu for the full-resolution result.
    void share();
    // Renders the loaded photo at full resolution with the panel's current values,
    // through the export run, and calls `done` once on the main thread with the
    // picture, or with null when no render could be made (no photo, the editor is
    // busy, or the run yielded nothing). The result is kept as the session's result.
    void renderFullResolution(std::function<void(const PictureRef& image)> done);
    // The export run has delivered its full-resolution picture (null: none).
    void resultDelivered(const PictureRef& image);
    // A full-resolution render for the extension waits for the export run.
    bool renderWaiting() const { return static_cast<bool>(renderDone_); }

    // The save that is asked for keeps more than 8 bits per sample: the photo
    // has them, the chosen format holds them, and it is a save (not a share or
    // the extension's render).
    bool nextSaveIsDeep() const;
    // Runs the high-bit save off the main thread; its end is reported as a
    // save's end.
    void saveDeepInBackground(const PhotoFileRef& source, const RunSwitches& switches,
                              const SettingObject& preset);

    ExportSession& session() { return session_; }
    // The share menu's entries, titled in the string table's language.
    void buildShareMenu();
    // Removes the temporary files the editor made (copies written for sharing).
    void removeTemporaryFiles();

    // The dialogs behind the editor's save panel and share picker hooks.
    std::optional<MainScreenViewController::Hooks::SaveChoice>
    runSavePanel(const std::vector<std::string>& types, const QString& baseName);
    void runShareMenu(const PictureRef& image);

private:
    bool sourceChecksPass(const char* titleKey);
    void startExportRun();
    void saveResult(const QString& path, const PictureRef& image);
    // What follows a save: the progress bar, an alert when it failed, the
    // editor's saveFinished signal, and the rating prompt after a good one.
    void reportSave(const WriteResult& result, const std::string& type);
    void showSharePicker(const PictureRef& image);
    QString writeSharedCopy(const PictureRef& image);

    MainScreenViewController& editor_;
    // The formats, path and quality of a save, the kept result, the shared copies.
    ExportSession session_;
    QMenu* shareMenu_ = nullptr; // "shareMenu"; each entry's data is its ShareService
    // Waits for the full-resolution render asked for by renderFullResolution().
    std::function<void(const PictureRef& image)> renderDone_;
};

} // namespace lumivo
