// A fixture that builds the editor offscreen with a plain state owner, a
// private temporary directory and user defaults, small photos made on the
// spot, and hooks that record alerts instead of showing them.
#pragma once

#include "editor/DocumentsController.h"
#include "editor/EditorProbe.h"
#include "editor/ExportController.h"
#include "editor/MainScreenViewController.h"
#include "editor/PanelController.h"
#include "editor/RatingPrompt.h"
#include "editor/StateOwner.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumivo {
class FloatSlider;
}

namespace lumivo::test {

struct Alert {
    QString title;
    QString message;
};

class EditorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();

    void SetUp() override;
    void TearDown() override;

    // Writes a small photo (a colour gradient) and returns its path.
    QString writePhoto(const QString& name, int width = 96, int height = 64);
    // Opens a photo as a drop does, and waits until its first run has been composed.
    void openAndWait(const QString& path);
    // Waits until no run is going on and the editor is back in default mode.
    bool waitForIdle(int timeoutMs = 10000);
    // Moves a slider as the user does and waits for the run it starts.
    // The user releases the slider's handle at the value; moveSlider also waits for the editor.
    void userMovesSlider(FloatSlider* slider, float value);
    bool moveSlider(FloatSlider* slider, float value);
    // Waits until the load sheet has closed.
    bool waitForLoadSheetClosed(int timeoutMs = 10000);
    // Waits until the editor has nothing pending (no run, cut, scaling or re-cut timer).
    bool waitForSettled(int timeoutMs = 20000);
    // The preview made from scratch for the editor's current photo, view and
    // panel values: the photo decoded anew, scaled for the zoom, cut as the
    // view shows it, and run without any cache. `before` is the cut itself.
    struct FreshPreview {
        QImage before;
        QImage after;
    };
    FreshPreview freshPreview() const;
    // The "after" side the editor shows, and the left ("before") label's image.
    QImage shownAfter() const;
    QImage shownBefore() const;
    // Checks that the shown preview equals the fresh one, sample for sample.
    void expectPreviewIsFresh(const std::string& context = {}) const;

    // Files of the editor's temporary directory whose names start with one of the run's prefixes.
    QStringList runTemporaryFiles() const;

    static QString dataDir();

    std::unique_ptr<BasicStateOwner> owner_;
    std::unique_ptr<MainScreenViewController> editor_;
    // The editor's inner state, as tests read it.
    EditorProbe probe() const { return EditorProbe(*editor_); }
    std::vector<Alert> alerts_;
    std::optional<MainScreenViewController::Hooks::SaveChoice> nextSaveChoice_;
    int savePanels_ = 0;
    std::vector<std::string> lastSaveTypes_;
    int sharePickers_ = 0;
    int closes_ = 0;
    std::optional<QString> nextOpenPanelPath_;
    std::unique_ptr<QTemporaryDir> photos_;
};

} // namespace lumivo::test
