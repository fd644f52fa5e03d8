// Opening, loading and closing photos through the editor's messages.
#include "EditorFixture.h"
#include "editor/FloatSlider.h"
#include "imagefiles/PhotoFile.h"
#include "platform/TempDirectory.h"
#include "ui_LoadProgressSheet.h"
#include "ui_MainScreenViewController.h"
#include "ui_SaveChangesSheet.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <utility>
#include <vector>

namespace lumivo::test {
namespace {

TEST_F(EditorTest, LoadRunsTheFirstEnhancementAndComposesTheSplitPreview) {
    const QString path = writePhoto(QStringLiteral("beach.jpg"), 120, 80);
    QElapsedTimer clock;
    clock.start();
    editor_->photoDraggedWithPath(path);
    EXPECT_TRUE(editor_->loadProgressSheet()->isVisible());
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return editor_->imgFilteredOriginal() != nullptr; }, 10000));
    ASSERT_TRUE(waitForIdle());

    // The state owner holds the photo and the record of its visible part, a cut in memory.
    ASSERT_NE(owner_->selectedImageFile(), nullptr);
    EXPECT_EQ(owner_->selectedImageFile()->fileName, "beach.jpg");
    ASSERT_EQ(owner_->arraySelectedImagesToProcess().size(), 1U);
    const PhotoFileRef processing = owner_->previewCutFile();
    ASSERT_NE(processing, nullptr);
    EXPECT_EQ(processing->fileName, "beach.jpg");
    EXPECT_TRUE(processing->filePath.empty());
    ASSERT_NE(probe().previewCut(), nullptr);
    EXPECT_EQ(processing->width, probe().previewCut()->pixelWidth());
    EXPECT_EQ(processing->height, probe().previewCut()->pixelHeight());
    // The cut is at preview size: the photo is fitted into the preview area.
    EXPECT_GT(processing->width, 120);

    // Split style, the "after" and "before" views filled, the history's first entry.
    EXPECT_EQ(probe().previewStyle(), 1);
    EXPECT_FALSE(editor_->ui()->imgFilteredImgVWRight->pixmap().isNull());
    EXPECT_FALSE(editor_->ui()->imgFilteredImgVWLeft->pixmap().isNull());
    EXPECT_FALSE(editor_->ui()->splitView->isHidden());
    EXPECT_EQ(editor_->panel().history().count(), 1U);
    EXPECT_EQ(editor_->panel().strength(), 15.0F);
    EXPECT_TRUE(editor_->ui()->btnShareService->isEnabled());
    EXPECT_EQ(editor_->ui()->txtFileInfo->text().left(11), QStringLiteral("beach.jpg  "));
    EXPECT_TRUE(editor_->ui()->txtFileInfo->text().endsWith(QStringLiteral("  |  120 x 80 ")));

    // The load sheet stays up for two seconds even though the run took far less.
    ASSERT_TRUE(waitForLoadSheetClosed(5000));
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_TRUE(runTemporaryFiles().filter(QStringLiteral("HDRAlgo")).isEmpty());
    EXPECT_TRUE(alerts_.empty());
}

struct BadOpenCase {
    const char* name;
    enum { Text, Photo } content;
    const char* message;
};

TEST_F(EditorTest, DamagedAndUnsupportedFilesAreRefusedWithTheirAlerts) {
    // The photo is read off the main thread while the load sheet shows; the
    // alert comes when the sheet has closed. A damaged file is reported as
    // damaged whatever its extension says.
    const BadOpenCase cases[] = {
        {"a.jpg", BadOpenCase::Text, "ERROR_DAMAGED_FILE"},
        {"damaged.notanimage", BadOpenCase::Text, "ERROR_DAMAGED_FILE"},
        {"picture.notanimage", BadOpenCase::Photo, "ERROR_FORMAT_NOT_SUPPORTED"},
    };
    for (const BadOpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        alerts_.clear();
        QString path;
        if (c.content == BadOpenCase::Text) {
            path = photos_->filePath(QString::fromLatin1(c.name));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("this is plain text, not a photo");
        } else {
            path = writePhoto(QString::fromLatin1(c.name));
        }
        editor_->photoDraggedWithPath(path);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !alerts_.empty(); }, 5000));
        ASSERT_EQ(alerts_.size(), 1U);
        EXPECT_EQ(alerts_[0].title, QStringLiteral("ERROR_CANT_OPEN"));
        EXPECT_EQ(alerts_[0].message, QString::fromLatin1(c.message));
        // Nothing of the (empty) document changed.
        EXPECT_EQ(owner_->selectedImageFile(), nullptr);
        EXPECT_FALSE(editor_->loadProgressSheet()->isVisible());
        EXPECT_TRUE(waitForSettled());
    }
}

TEST_F(EditorTest, TheEmptyEditorsHintCoversTheWholeMainContainer) {
    // Without a photo the panel is hidden and the main container takes its room;
    // the hint must follow the container, not the size it had before.
    Ui::MainScreenViewController& u = *editor_->ui();
    for (const QSize size : {QSize(1300, 810), QSize(900, 640), QSize(1500, 900)}) {
        editor_->resize(size);
        QCoreApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitFor(
            [&u] { return u.txtAddPhoto->geometry() == u.vwMainContainer->rect(); }, 2000))
            << "hint " << u.txtAddPhoto->width() << " x " << u.txtAddPhoto->height()
            << ", container " << u.vwMainContainer->width() << " x " << u.vwMainContainer->height();
        EXPECT_TRUE(u.txtAddPhoto->isVisible());
    }
}

TEST_F(EditorTest, OnlyOpeningAndRatingWorkWithoutAPhoto) {
    // Every photo control is off until a photo is loaded; zoom included, since
    // it has nothing to magnify.
    Ui::MainScreenViewController& u = *editor_->ui();
    const std::vector<std::pair<const char*, QWidget*>> photoControls = {
        {"save", u.btnExport},      {"share", u.btnShareService}, {"single", u.btnSingleMode},
        {"split", u.btnSplitMode},  {"zoom in", u.btnZoomIn},     {"zoom out", u.btnZoomOut},
        {"undo", u.btnPreviousStep}};
    for (const auto& [name, control] : photoControls) {
        EXPECT_FALSE(control->isEnabled()) << name;
    }
    EXPECT_TRUE(u.btnAddPhoto->isEnabled());
    EXPECT_TRUE(u.btnRateUs->isEnabled());

    openAndWait(writePhoto(QStringLiteral("photo.jpg")));
    for (const auto& [name, control] : photoControls) {
        // At 100 % both zoom directions are open; undo waits for a change.
        EXPECT_EQ(control->isEnabled(), control != u.btnPreviousStep) << name;
    }
}

// A JPEG stored sideways with an EXIF orientation: its header states the size
// as the photo is shown.
TEST_F(EditorTest, TheHeaderShowsTheUprightSize) {
    const QString path = writePhoto(QStringLiteral("sideways.jpg"), 160, 120);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    // An APP1 segment after the start marker: Exif, a little-endian TIFF header
    // and one IFD entry, Orientation (0x0112) as one SHORT: 6, turned a quarter.
    const char app1[] = {'\xFF', '\xE1', 0, 34, 'E', 'x', 'i', 'f', 0,    0,    'I', 'I',
                         42,     0,      8, 0,  0,   0,   1,   0,   0x12, 0x01, 3,   0,
                         1,      0,      0, 0,  6,   0,   0,   0,   0,    0,    0,   0};
    bytes.insert(2, app1, sizeof(app1));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    openAndWait(path);
    // The picture is upright (portrait), and so is the size the header states.
    ASSERT_NE(editor_->imgFilteredOriginal(), nullptr);
    EXPECT_EQ(owner_->selectedImageFile()->width, 160);
    EXPECT_TRUE(editor_->ui()->txtFileInfo->text().contains(QLatin1String("120 x 160")))
        << editor_->ui()->txtFileInfo->text().toStdString();
}

TEST_F(EditorTest, UpperCaseExtensionIsAccepted) {
    openAndWait(writePhoto(QStringLiteral("PHOTO.JPG")));
    EXPECT_TRUE(alerts_.empty());
    EXPECT_EQ(owner_->selectedImageFile()->fileName, "PHOTO.JPG");
}

TEST_F(EditorTest, OpenPanelRefusesPhotosInTheTrash) {
    const QString trash = dataDir() + QStringLiteral("/data/Trash/files");
    QDir().mkpath(trash);
    const QString inTrash = trash + QStringLiteral("/x.jpg");
    QFile::copy(writePhoto(QStringLiteral("x.jpg")), inTrash);
    nextOpenPanelPath_ = inTrash;
    editor_->documents().addPhoto();
    ASSERT_EQ(alerts_.size(), 1U);
    EXPECT_EQ(alerts_[0].title, QStringLiteral("CANT_PROCESS"));
    EXPECT_EQ(owner_->selectedImageFile(), nullptr);
    // The same photo dropped is not tested for the trash.
    openAndWait(inTrash);
    EXPECT_EQ(owner_->selectedImageFile()->fileName, "x.jpg");
    QFile::remove(inTrash);
}

TEST_F(EditorTest, SaveChangesSheetAnswers) {
    const QString first = writePhoto(QStringLiteral("first.jpg"));
    const QString second = writePhoto(QStringLiteral("second.png"));
    openAndWait(first);
    ASSERT_TRUE(waitForLoadSheetClosed());
    QDialog* sheet = probe().saveChangesSheet();

    // Cancel: the old photo, its settings and its history stay.
    editor_->photoDraggedWithPath(second);
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_TRUE(probe().hasReplacementWaiting());
    editor_->documents().cancelChanges();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(probe().hasReplacementWaiting());
    EXPECT_EQ(owner_->selectedImageFile()->fileName, "first.jpg");

    // Don't Save: the waiting photo is loaded at once.
    editor_->photoDraggedWithPath(second);
    ASSERT_TRUE(sheet->isVisible());
    editor_->documents().dontSave();
    EXPECT_FALSE(sheet->isVisible());
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return owner_->selectedImageFile() &&
                   owner_->selectedImageFile()->fileName == "second.png";
        },
        5000));
    ASSERT_TRUE(waitForLoadSheetClosed());
    ASSERT_TRUE(waitForIdle());

    // Save: the photo is saved, then the waiting photo is loaded.
    const QString saved = photos_->filePath(QStringLiteral("second-saved.png"));
    nextSaveChoice_ = MainScreenViewController::Hooks::SaveChoice{saved, std::nullopt, 0.9F};
    editor_->photoDraggedWithPath(first);
    ASSERT_TRUE(sheet->isVisible());
    editor_->documents().saveChanges();
    EXPECT_FALSE(sheet->isVisible());
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return owner_->selectedImageFile() &&
                   owner_->selectedImageFile()->fileName == "first.jpg";
        },
        10000));
    EXPECT_TRUE(QFile::exists(saved));
    ASSERT_TRUE(waitForLoadSheetClosed());
    ASSERT_TRUE(waitForIdle());
}

TEST_F(EditorTest, ClosingAsksAfterLoadButNotAfterASave) {
    // Empty: closes at once.
    editor_->documents().closeWindow();
    EXPECT_EQ(closes_, 1);

    openAndWait(writePhoto(QStringLiteral("close.jpg")));
    ASSERT_TRUE(waitForLoadSheetClosed());
    // The automatic first run counts as a change.
    editor_->documents().closeWindow();
    EXPECT_TRUE(probe().saveChangesSheet()->isVisible());
    EXPECT_EQ(closes_, 1);
    // Save from the sheet reached by closing: saved, the window stays open.
    const QString saved = photos_->filePath(QStringLiteral("close-saved.jpg"));
    nextSaveChoice_ = MainScreenViewController::Hooks::SaveChoice{saved, std::nullopt, 0.9F};
    editor_->documents().saveChanges();
    ASSERT_TRUE(QTest::qWaitFor([this] { return probe().lastExportedImage() != nullptr; }, 10000));
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(closes_, 1);
    EXPECT_TRUE(QFile::exists(saved));
    // Exported: the next close does not ask.
    editor_->documents().closeWindow();
    EXPECT_EQ(closes_, 2);
    EXPECT_FALSE(probe().saveChangesSheet()->isVisible());
}

TEST_F(EditorTest, OpeningDuringARunGivesTheNewPhotoItsFirstRun) {
    openAndWait(writePhoto(QStringLiteral("one.jpg")));
    ASSERT_TRUE(waitForLoadSheetClosed());
    const QString next = writePhoto(QStringLiteral("two.jpg"));
    // A change starts a run; the drop arrives while it is going on.
    editor_->panel().contrastEnhanceClicked();
    ASSERT_TRUE(editor_->isRunningAlgorithm());
    editor_->photoDraggedWithPath(next);
    EXPECT_TRUE(probe().hasPendingOpen());
    // After the run the open goes on: the photo has changed, so the sheet asks first.
    ASSERT_TRUE(QTest::qWaitFor([this] { return probe().saveChangesSheet()->isVisible(); }, 10000));
    const int runsBefore = probe().runCount();
    editor_->documents().dontSave();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return owner_->selectedImageFile() &&
                   owner_->selectedImageFile()->fileName == "two.jpg";
        },
        5000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return probe().runCount() > runsBefore && editor_->imgFilteredOriginal(); }, 10000));
    ASSERT_TRUE(waitForLoadSheetClosed());
    EXPECT_EQ(owner_->previewCutFile()->fileName, "two.jpg");
}

TEST_F(EditorTest, AFirstRunThatDeliversNothingClosesTheLoadSheetWithAnAlert) {
    // The run's work gives no picture (as when the engine runs out of memory).
    editor_->hooks().engine = [](const PictureRef&, const RunSwitches&) { return PictureRef(); };
    editor_->photoDraggedWithPath(writePhoto(QStringLiteral("broken.jpg")));
    ASSERT_TRUE(waitForLoadSheetClosed(10000));
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(alerts_.size(), 1U);
    EXPECT_EQ(alerts_[0].title, QStringLiteral("ERROR_CANT_OPEN"));
    // Nothing stays locked: a new request is accepted.
    EXPECT_FALSE(editor_->isRunningAlgorithm());
    EXPECT_TRUE(editor_->ui()->btnAddPhoto->isEnabled());
    editor_->hooks().engine = runEngine;
    const int runs = probe().runCount();
    editor_->panel().colorEnhanceClicked();
    EXPECT_EQ(probe().runCount(), runs + 1);
    ASSERT_TRUE(waitForIdle());
    EXPECT_NE(editor_->imgFilteredOriginal(), nullptr);
}

TEST_F(EditorTest, NoTemporaryFilesAreLeftWhenTheEditorCloses) {
    openAndWait(writePhoto(QStringLiteral("temp.jpg")));
    ASSERT_TRUE(waitForLoadSheetClosed());
    // A run is still going on when the editor goes away.
    editor_->panel().contrastEnhanceClicked();
    editor_.reset();
    EXPECT_TRUE(runTemporaryFiles().isEmpty())
        << runTemporaryFiles().join(QLatin1Char(' ')).toStdString();
}

// The window buttons sit where Linux desktops put them: at the right end of
// the header, minimise, maximise, then close in the corner.
TEST_F(EditorTest, WindowButtonsAreAtTheRightEndWithCloseInTheCorner) {
    const Ui::MainScreenViewController& u = *editor_->ui();
    const auto right = [](const QWidget* w) { return w->mapTo(w->window(), QPoint()).x(); };
    EXPECT_LT(right(u.btnRateUs), right(u.btnMinimizeWindow));
    EXPECT_LT(right(u.btnMinimizeWindow), right(u.btnZoomWindow));
    EXPECT_LT(right(u.btnZoomWindow), right(u.btnCloseWindow));
    EXPECT_GT(right(u.btnCloseWindow) + u.btnCloseWindow->width(),
              u.headerBG->mapTo(u.headerBG->window(), QPoint()).x() + u.headerBG->width() - 16);
}

} // namespace
} // namespace lumivo::test
