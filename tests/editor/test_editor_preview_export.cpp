// Zoom, the preview styles, saving and sharing, driven through the editor's messages.
#include "EditorFixture.h"
#include "editor/BackgroundTasks.h"
#include "editor/PreviewView.h"
#include "imagefiles/PhotoFile.h"
#include "platform/TempDirectory.h"
#include "platform/qt/UserDefaults.h"
#include "ui_MainScreenViewController.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace lumivo::test {
namespace {

// Exercises zoom, pan, styles, saving, sharing and the rating prompt by calling the editor's parts
// directly and then reading widgets, alerts and the probe's counters. Most tests start from this
// fixture, which has a 120 by 90 photo already open. The usual pattern is to note a run counter,
// act, poll until the counter moves, wait for idle and only then compare exact numbers, since zoom
// runs start after a delay. Saves take their answer from nextSaveChoice_, and refusals arrive in
// alerts_, which grows through a test unless it is cleared.
class LoadedTest : public EditorTest {
protected:
    void SetUp() override {
        // Goes first because the helpers used next belong to the base fixture and rely on its
        // editor and photo folder.
        EditorTest::SetUp();
        source_ = writePhoto(QStringLiteral("photo.JPG"), 120, 90);
        openAndWait(source_);
        // The load sheet stays up for its two seconds meanwhile; the editor's
        // messages are sent directly, so the tests need not wait for it.
    }

    // Returns when the editor is idle, so callers that need the file itself still poll for it. A
    // failed ASSERT in here ends only this helper, and the calling test carries on.
    void save(const QString& path) {
        nextSaveChoice_ = MainScreenViewController::Hooks::SaveChoice{path, std::nullopt, 0.8F};
        editor_->exports().save(editor_->ui()->btnExport);
        ASSERT_TRUE(waitForIdle());
    }

    // Path of the open photo. Tests lock it, delete it or try to save over it, so it has to be a
    // file of the test's own.
    QString source_;
};

TEST_F(LoadedTest, ZoomButtonsStopAtTheLimitsAndQuickClicksMakeOneRun) {
    Ui::MainScreenViewController& u = *editor_->ui();
    EXPECT_EQ(u.txtZoomLevel->text(), QStringLiteral("ZOOM: 100 %"));
    // Taken after the opening run, so the differences below count only what the clicks cause.
    const int runs = probe().runCount();
    // From 100 % in steps of 10, ten clicks reach 200 %; the last two must change nothing.
    for (int i = 0; i < 12; ++i) {
        editor_->view().btnZoomInTapped();
    }
    EXPECT_EQ(u.txtZoomLevel->text(), QStringLiteral("ZOOM: 200 %"));
    EXPECT_FALSE(u.btnZoomIn->isEnabled());
    // Button steps end above 2.0 although the label reads 200 %. The wheel test further down ends
    // on 2.0 exactly, so the two routes do not share one final value.
    EXPECT_GT(probe().currentZoomFactor(), 2.0F);
    // The clicks came within half a second: one re-cut and one run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe().runCount() > runs; }, 3000));
    // The wait above ends with the first new run. Letting the editor go idle before the exact
    // count gives a surplus run the chance to show up.
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(probe().runCount(), runs + 1);
    // The zoomed photo overflows the preview: the cut is the visible part.
    const PhotoFileRef processing = owner_->previewCutFile();
    EXPECT_LE(processing->width, u.vwPreviewContainer->width());

    // 200 % down to 50 % is fifteen steps, so five of these clicks fall past the lower limit.
    for (int i = 0; i < 20; ++i) {
        editor_->view().btnZoomOutTapped();
    }
    EXPECT_EQ(u.txtZoomLevel->text(), QStringLiteral("ZOOM: 50 %"));
    EXPECT_FALSE(u.btnZoomOut->isEnabled());
    EXPECT_TRUE(u.btnZoomIn->isEnabled());
    ASSERT_TRUE(waitForIdle());
    // Two bursts of 32 clicks in all may cost two runs, one for each burst.
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe().runCount() == runs + 2; }, 3000));
    ASSERT_TRUE(waitForIdle());
}

TEST_F(LoadedTest, PanMovesTheZoomedPhotoWithinItsEdgesAndReprocessesOnRelease) {
    Ui::MainScreenViewController& u = *editor_->ui();
    for (int i = 0; i < 10; ++i) {
        editor_->view().btnZoomInTapped();
    }
    // The run from opening counts as the first, so the second is the one for the zoomed view.
    // Panning before it is done would mix its result with the drag.
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe().runCount() >= 2; }, 3000));
    ASSERT_TRUE(waitForIdle());
    QWidget* overlay = u.vwDragging;
    const QRect before = u.imgPreviewPhoto->geometry();
    // Panning needs a photo wider than its container; without this overflow the moves below would
    // prove nothing.
    ASSERT_GT(before.width(), u.vwImageContainer->width());
    const QPoint centre = overlay->rect().center();
    const int runs = probe().runCount();

    QTest::mousePress(overlay, Qt::LeftButton, {}, centre);
    QTest::mouseMove(overlay, centre + QPoint(-40, 0));
    // Checked without waiting: the photo follows the mouse at once and does not depend on a run.
    EXPECT_EQ(u.imgPreviewPhoto->geometry().x(), before.x() - 40);
    // Far past the right edge of the photo: it stops at its edge.
    QTest::mouseMove(overlay, centre + QPoint(-40 - 5 * before.width(), 0));
    // The overshooting move leaves x where the 40 pixel move put it; the photo is not dragged on
    // to the edge. Its right side must still reach the container's right side, so no gap opens.
    const QRect stopped = u.imgPreviewPhoto->geometry();
    EXPECT_EQ(stopped.x(), before.x() - 40);
    EXPECT_LE(u.vwImageContainer->width(), stopped.x() + stopped.width());
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, centre + QPoint(-40, 0));
    // The end of a pan re-processes at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe().runCount() > runs; }, 2000));
    ASSERT_TRUE(waitForIdle());
}

// Every file under the editor's temporary directory with its size and time of
// last change, one a line: a file written, rewritten or left there shows as a difference.
std::string temporaryDirectoryContents() {
    QStringList entries;
    const QString root = QString::fromStdString(temporaryDirectory());
    // Hidden and system files are included so that a dot file left behind shows as well.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries << QStringLiteral("%1 %2 bytes, changed %3")
                       .arg(QDir(root).relativeFilePath(info.filePath()))
                       .arg(info.size())
                       .arg(info.lastModified().toMSecsSinceEpoch());
    }
    // QDirIterator promises no order, so without sorting two equal directories could give
    // different text.
    entries.sort();
    return entries.join(QLatin1Char('\n')).toStdString();
}

// The preview works on the cut in memory: opening, zooming, panning and
// switching styles write nothing to the temporary directory.
TEST_F(EditorTest, ThePreviewWritesNoFileWhileItIsMade) {
    // Taken before anything is opened, which is why this test uses EditorTest and not the loaded
    // fixture. The photo is written after it, so writePhoto must put it outside
    // temporaryDirectory().
    const std::string before = temporaryDirectoryContents();
    // Each step is compared with the same first snapshot, so a file left by an early step keeps
    // failing the later ones.
    const auto expectNothingWritten = [&](const char* step) {
        EXPECT_EQ(temporaryDirectoryContents(), before) << "after " << step;
    };
    openAndWait(writePhoto(QStringLiteral("memory.jpg"), 240, 160));
    ASSERT_TRUE(waitForSettled());
    expectNothingWritten("opening");

    Ui::MainScreenViewController& u = *editor_->ui();
    // Six steps lead to 160 %, enough for the photo to overflow its container, as the pan below
    // needs.
    for (int i = 0; i < 6; ++i) {
        editor_->view().btnZoomInTapped();
    }
    // Settling comes before the comparison so that a delayed run has finished and whatever it
    // wrote would be seen.
    ASSERT_TRUE(waitForSettled());
    expectNothingWritten("zooming in");
    ASSERT_GT(u.imgPreviewPhoto->width(), u.vwImageContainer->width());

    QWidget* overlay = u.vwDragging;
    const QPoint centre = overlay->rect().center();
    QTest::mousePress(overlay, Qt::LeftButton, {}, centre);
    QTest::mouseMove(overlay, centre + QPoint(-30, 10));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, centre + QPoint(-30, 10));
    ASSERT_TRUE(waitForSettled());
    expectNothingWritten("panning");

    // Goes to the single style and back to the split one, waiting in between because a change may
    // be refused while a zoom is pending.
    editor_->view().btnSingleSplitDualModeTapped(0);
    ASSERT_TRUE(waitForSettled());
    editor_->view().btnSingleSplitDualModeTapped(1);
    ASSERT_TRUE(waitForSettled());
    expectNothingWritten("switching styles");

    // Eight steps take 160 % down to 80 %. Opening, zooming in, panning and zooming out make the
    // four runs expected below; the style changes add none.
    for (int i = 0; i < 8; ++i) {
        editor_->view().btnZoomOutTapped();
    }
    ASSERT_TRUE(waitForSettled());
    expectNothingWritten("zooming out");
    // The runs worked all along, and the last one shows the view as it is now.
    EXPECT_GE(probe().runCount(), 4);
    expectPreviewIsFresh("after zooming out");
}

TEST_F(LoadedTest, StyleChangeStartsNoRunAndIsRefusedRightAfterAZoom) {
    Ui::MainScreenViewController& u = *editor_->ui();
    const int runs = probe().runCount();
    editor_->view().btnSingleSplitDualModeTapped(0);
    EXPECT_EQ(probe().previewStyle(), 0);
    EXPECT_TRUE(u.splitView->isHidden());
    EXPECT_TRUE(u.imgFilteredImgVWLeft->isHidden());
    // Read straight after the switch, before the zoom that does start a run.
    EXPECT_EQ(probe().runCount(), runs);
    editor_->view().btnZoomInTapped();
    // The zoom's re-cut is still pending, so this request is dropped: style 0 stays and the split
    // button must not look pressed.
    editor_->view().btnSingleSplitDualModeTapped(1);
    EXPECT_EQ(probe().previewStyle(), 0);
    EXPECT_FALSE(u.btnSplitMode->isChecked());
    // Waits for the zoom's delayed run so that it does not fire while the fixture is being taken
    // down.
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe().runCount() > runs; }, 3000));
    ASSERT_TRUE(waitForIdle());
}

TEST_F(LoadedTest, SavingTwiceReusesTheKeptResultAndKeepsSizeAndFormat) {
    EXPECT_EQ(probe().exportRunCount(), 0);
    const QString first = photos_->filePath(QStringLiteral("out1.jpg"));
    save(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(first); }, 5000));
    EXPECT_EQ(probe().exportRunCount(), 1);
    // This kept full-resolution result is what the second save and the first share draw on; the
    // count staying at 1 shows that.
    ASSERT_NE(probe().lastExportedImage(), nullptr);
    // The source photo.JPG offers jpg first.
    EXPECT_EQ(lastSaveTypes_, (std::vector<std::string>{"jpg", "tiff", "bmp", "gif", "png", "webp",
                                                        "heic", "avif", "jxl"}));
    // The name typed decides the format while the pop-up is untouched.
    const QString second = photos_->filePath(QStringLiteral("out2.png"));
    save(second);
    EXPECT_EQ(probe().exportRunCount(), 1);
    // Reads the file back to show that the photo's full 120 by 90 is written, not the size of the
    // preview.
    const PhotoFile written(second.toStdString());
    EXPECT_EQ(written.width, 120);
    EXPECT_EQ(written.height, 90);
    QFile png(second);
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    EXPECT_EQ(png.read(4), QByteArray("\x89PNG"));
    // Sharing after saving uses the kept result too.
    editor_->exports().share();
    // Checked without polling, since a share from the kept result has nothing to render. The share
    // after the change has to be waited for.
    EXPECT_EQ(sharePickers_, 1);
    EXPECT_EQ(probe().exportRunCount(), 1);
    // After a change, a share makes a new full-resolution run.
    editor_->panel().contrastEnhanceClicked();
    ASSERT_TRUE(waitForIdle());
    editor_->exports().share();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sharePickers_ == 2; }, 10000));
    EXPECT_EQ(probe().exportRunCount(), 2);
    EXPECT_FALSE(probe().isExportingPhoto());
}

// While a save renders, zoom clicks would go unanswered: the buttons are off
// with the others and come back as the zoom level allows.
TEST_F(LoadedTest, ZoomIsOffWhileASaveRendersAndBackAfterIt) {
    Ui::MainScreenViewController& u = *editor_->ui();
    for (int i = 0; i < 12; ++i) {
        editor_->view().btnZoomInTapped(); // to the limit: only − stays on afterwards
    }
    // The zoom's own run must be over first, otherwise the buttons could be off because of it and
    // not because of the save.
    ASSERT_TRUE(waitForIdle());
    ASSERT_FALSE(u.btnZoomIn->isEnabled());
    ASSERT_TRUE(u.btnZoomOut->isEnabled());

    BackgroundTasks& tasks = probe().backgroundTasks();
    // Holding the tasks freezes the save halfway; a render this small could otherwise end before
    // the buttons are looked at.
    tasks.setHeld(true); // the full-resolution render waits
    nextSaveChoice_ = MainScreenViewController::Hooks::SaveChoice{
        photos_->filePath(QStringLiteral("zoomed.jpg")), std::nullopt, 0.8F};
    editor_->exports().save(u.btnExport);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !u.btnExport->isEnabled(); }, 3000));
    EXPECT_FALSE(u.btnZoomIn->isEnabled());
    EXPECT_FALSE(u.btnZoomOut->isEnabled());
    // Has to come before waitForIdle(), which cannot succeed while the render is held back.
    tasks.setHeld(false);
    ASSERT_TRUE(waitForIdle());
    // When the controls unlock, each zoom button must follow the zoom level again. Switching both
    // on would wrongly enable zooming in at 200 %.
    ASSERT_TRUE(QTest::qWaitFor([&] { return u.btnExport->isEnabled(); }, 10000));
    EXPECT_FALSE(u.btnZoomIn->isEnabled()) << "still at the limit";
    EXPECT_TRUE(u.btnZoomOut->isEnabled());
}

TEST_F(LoadedTest, AFailedWriteOverAnOlderFileIsReported) {
    // An older file stands at the path, inside a folder we may no longer write.
    const QString folder = photos_->filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/old.jpg");
    // Copied while the folder is still writable. The execute permission kept below lets the older
    // file be reached, so only writing is refused.
    QFile::copy(source_, target);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Some file systems ignore the permission change. Without a locked folder the save would
    // succeed, so the test is skipped there.
    if (QFileInfo(folder).isWritable() && ::geteuid() != 0) {
        GTEST_SKIP() << "cannot make a folder unwritable here";
    }
    // Root writes anywhere: make the target a directory the writer cannot replace instead.
    if (::geteuid() == 0) {
        // Root needs another obstacle: the folder is opened again and the file replaced by a
        // directory. The entry inside matters, because an empty directory could be removed or
        // renamed over, a filled one cannot.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        QFile::remove(target);
        QDir().mkpath(target + QStringLiteral("/occupied"));
    }
    save(target);
    // An ASSERT, because the lines below index alerts_[0]. Exactly one alert also rules out a
    // second report of the same failure.
    ASSERT_EQ(alerts_.size(), 1U);
    EXPECT_EQ(alerts_[0].title, QStringLiteral("ERROR_CANT_SAVE_IMAGE"));
    if (::geteuid() == 0) {
        // Not a permission problem: the writer's own reason follows the message.
        EXPECT_TRUE(alerts_[0].message.startsWith(QStringLiteral("ERROR_WRITE_FAILED\n\n")))
            << alerts_[0].message.toStdString();
        // The prefix "ERROR_WRITE_FAILED" with two line breaks is 20 characters, so more than 24
        // means at least five characters of reason follow.
        EXPECT_GT(alerts_[0].message.size(), 24);
    } else {
        EXPECT_EQ(alerts_[0].message, QStringLiteral("ERROR_ACCESS_DENIED_DEST_FOLDER"));
    }
    // The kept result stays: the document counts as exported.
    EXPECT_NE(probe().lastExportedImage(), nullptr);
    // A failed save is no occasion to ask for a rating.
    QTest::qWait(600);
    // A successful save brings this sheet up after a short delay, so the pause above gives it time
    // to appear wrongly.
    EXPECT_FALSE(probe().rateUsSheet()->isVisible());
    // Write permission is given back so that the folder can be deleted when the test ends.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(LoadedTest, DeletedOrLockedSourceIsRefused) {
    // Locked: the immutable attribute.
    const int fd = ::open(source_.toLocal8Bit().constData(), O_RDONLY);
    int flags = 0;
    bool locked = false;
    // The current flags are read first so that setting the attribute keeps the others and they can
    // be put back. Changing it needs privilege and support from the file system; where either is
    // lacking, locked stays false and only the deleted case runs.
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        int immutable = flags | FS_IMMUTABLE_FL;
        locked = ::ioctl(fd, FS_IOC_SETFLAGS, &immutable) == 0;
    }
    if (locked) {
        save(photos_->filePath(QStringLiteral("never.jpg")));
        ASSERT_EQ(alerts_.size(), 1U);
        EXPECT_EQ(alerts_[0].title, QStringLiteral("ERROR_CANT_SAVE_IMAGE"));
        EXPECT_EQ(alerts_[0].message, QStringLiteral("ERROR_ACCESS_DENIED_SOURCE"));
        // Sharing makes the same check on the source but reports under its own title.
        editor_->exports().share();
        ASSERT_EQ(alerts_.size(), 2U);
        EXPECT_EQ(alerts_[1].title, QStringLiteral("ERROR_CANT_SHARE_IMAGE"));
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        // The flags are back by now, which the removal below depends on, as an immutable file
        // cannot be deleted. The list is emptied so that the next save's alert is again number 0.
        alerts_.clear();
    }
    if (fd >= 0) {
        ::close(fd);
    }
    // Deleted.
    ASSERT_TRUE(QFile::remove(source_));
    save(photos_->filePath(QStringLiteral("never.jpg")));
    ASSERT_EQ(alerts_.size(), 1U);
    EXPECT_EQ(alerts_[0].message, QStringLiteral("ERROR_PHOTO_NOT_AVAILABLE"));
    EXPECT_FALSE(QFile::exists(photos_->filePath(QStringLiteral("never.jpg"))));
    // Still 0 after the refusals: the source is checked before any full-resolution run begins.
    EXPECT_EQ(probe().exportRunCount(), 0);
    EXPECT_FALSE(probe().isExportingPhoto());
}

TEST_F(LoadedTest, ASaveNeverReplacesThePhotoBeingEdited) {
    QFile photo(source_);
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    const QByteArray original = photo.readAll();
    photo.close();
    // The added "/./" makes the path differ as text while naming the same file, so comparing
    // strings alone would not catch it.
    save(QFileInfo(source_).absolutePath() + QStringLiteral("/./") + QFileInfo(source_).fileName());
    ASSERT_EQ(alerts_.size(), 1U);
    EXPECT_EQ(alerts_[0].title, QStringLiteral("ERROR_CANT_SAVE_IMAGE"));
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    // Compared as a bool so that a failure prints the short message and not the whole photo's
    // bytes.
    EXPECT_TRUE(photo.readAll() == original) << "the photo was replaced";
}

TEST_F(LoadedTest, AnExportRunThatDeliversNothingEndsWithAnAlertAndUnlocks) {
    // Replaced only now, after the photo has loaded with the real engine, so the export is the run
    // that comes back empty.
    editor_->hooks().engine = [](const PictureRef&, const RunSwitches&) { return PictureRef(); };
    const QString target = photos_->filePath(QStringLiteral("never-written.jpg"));
    save(target);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !alerts_.empty(); }, 5000));
    EXPECT_EQ(alerts_[0].title, QStringLiteral("ERROR_CANT_SAVE_IMAGE"));
    ASSERT_TRUE(waitForIdle());
    EXPECT_FALSE(probe().isExportingPhoto());
    // An empty result must not be kept, or a later save would take it for a finished export and
    // skip the render.
    EXPECT_EQ(probe().lastExportedImage(), nullptr);
    EXPECT_FALSE(QFile::exists(target));
    // The panel and the buttons are back.
    EXPECT_TRUE(editor_->ui()->btnExport->isEnabled());
    // The slider stands for the panel, which is locked along with the buttons during an export and
    // has to come back after a failed one too.
    EXPECT_TRUE(editor_->ui()->sliderExposure->isEnabled());
}

TEST_F(LoadedTest, WheelOverThePreviewZoomsToTheExactLimits) {
    Ui::MainScreenViewController& u = *editor_->ui();
    QWidget* overlay = u.vwDragging;
    // Sends one wheel event straight to the overlay. A delta of 120 is one notch in Qt's units;
    // the pixel delta stays null, so only the angle counts.
    auto wheel = [overlay](int delta) {
        const QPointF at = overlay->rect().center();
        QWheelEvent event(at, overlay->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(overlay, &event);
    };
    for (int i = 0; i < 15; ++i) {
        wheel(120);
    }
    // Exact equality of floats is meant: the factor must be set to the limit itself, not to a sum
    // of steps close to it.
    EXPECT_EQ(probe().currentZoomFactor(), 2.0F);
    EXPECT_EQ(u.txtZoomLevel->text(), QStringLiteral("ZOOM: 200 %"));
    for (int i = 0; i < 25; ++i) {
        wheel(-120);
    }
    EXPECT_EQ(probe().currentZoomFactor(), 0.5F);
    EXPECT_EQ(u.txtZoomLevel->text(), QStringLiteral("ZOOM: 50 %"));
    // Read before the event loop gets a turn, so the delayed run for all forty notches is still to
    // come.
    const int runs = probe().runCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe().runCount() > runs; }, 3000));
    ASSERT_TRUE(waitForIdle());
}

TEST_F(LoadedTest, SavePromptsForARatingUntilTheVersionIsStored) {
    save(photos_->filePath(QStringLiteral("rated.jpg")));
    // The sheet comes up some time after the save has gone idle, so it is polled for.
    ASSERT_TRUE(QTest::qWaitFor([this] { return probe().rateUsSheet()->isVisible(); }, 2000));
    editor_->rating().decline();
    EXPECT_FALSE(probe().rateUsSheet()->isVisible());
}

TEST_F(LoadedTest, YesCountsAsRatedOnlyWhenTheStorePageOpened) {
    QStringList opened;
    bool storeOpens = false;
    // Store addresses answer with storeOpens, captured by reference so that the test can flip it
    // later; other addresses count as opened.
    editor_->hooks().openUrl = [&](const QString& url) {
        opened << url;
        return url.startsWith(QLatin1String("appstream:")) ? storeOpens : true;
    };
    QStringList questions;
    editor_->hooks().ask = [&](const QString&, const QString& message, const QString&) {
        questions << message;
        return true; // the user takes the web page
    };
    const QString versionKey = QString::fromLatin1(UserDefaults::kAppVersion);

    save(photos_->filePath(QStringLiteral("rated.jpg")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return probe().rateUsSheet()->isVisible(); }, 2000));
    editor_->rating().accept();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("STORE_PAGE_NOT_OPENED"));
    // The failed store page is tried first, then the web page the user agreed to.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[1].startsWith(QLatin1String("https://"))) << opened[1].toStdString();
    // The web page did open, yet no version is stored: only the store page counts, so the prompt
    // can return after a later save.
    EXPECT_FALSE(UserDefaults::standard().hasKey(versionKey));

    storeOpens = true;
    editor_->rating().rate();
    // Still one question: with the store page open there is no fallback to offer.
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(UserDefaults::standard().hasKey(versionKey));
    // The defaults are shared through standard(), so a key left here would keep the rating sheet
    // from showing in tests that expect it.
    UserDefaults::standard().removeKey(versionKey);
}

} // namespace
} // namespace lumivo::test
