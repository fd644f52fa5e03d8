// The editing extension driven as a host drives it, in-process and offscreen:
// start, load, finish and cancel, and how its editor differs from the application's.
#include "editor/DocumentsController.h"
#include "editor/EditorProbe.h"
#include "editor/ExportController.h"
#include "editor/FloatSlider.h"
#include "editor/MainScreenViewController.h"
#include "editor/PanelController.h"
#include "imagefiles/PhotoFile.h"
#include "photos_extension/AdjustmentArchive.h"
#include "photos_extension/ExtensionController.h"
#include "platform/qt/NotificationCenter.h"
#include "platform/qt/NotificationNames.h"
#include "platform/qt/UserDefaults.h"
#include "tests/support/GradientPhoto.h"
#include "ui_MainScreenViewController.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <atomic>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <thread>

namespace lumivo::extension {
namespace {

QTemporaryDir& environmentDir() {
    static QTemporaryDir dir;
    return dir;
}

struct Completion {
    int calls = 0;
    std::optional<ContentEditingOutput> output;
};

class ExtensionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const QString root = environmentDir().path();
        QDir(root).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(root + QStringLiteral("/runtime"), QFileDevice::ReadOwner |
                                                                     QFileDevice::WriteOwner |
                                                                     QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/runtime")).toLocal8Bit());
        qputenv("LANGUAGE", "en");
        UserDefaults::setStandard(
            std::make_unique<UserDefaults>(root + QStringLiteral("/defaults.ini")));
    }

    void SetUp() override {
        photos_ = std::make_unique<QTemporaryDir>();
        makeController();
    }

    void TearDown() override {
        controller_.reset();
        window_.reset();
        photos_.reset();
    }

    // A host window holding a new controller's view, as a host makes one per request.
    void makeController() {
        controller_.reset();
        window_ = std::make_unique<QWidget>();
        controller_ = std::make_unique<ExtensionController>(LUMIVO_EXTENSION_STRINGS);
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(controller_->view());
        window_->resize(1300, 810);
        window_->show();
        MainScreenViewController& editor = controller_->editor();
        EditorProbe(editor).setBenchmarkImagePath(writePhoto(QStringLiteral("bench.png"), 32, 24));
        editor.hooks().alert = [this](const QString& title, const QString&) {
            alerts_.push_back(title);
        };
        editor.hooks().openPanel = [this] {
            ++openPanels_;
            return std::optional<QString>();
        };
        // The engine, counted, and slowed down when a test needs a run to last.
        auto engine = editor.hooks().engine;
        editor.hooks().engine = [this, engine](const PictureRef& image,
                                               const RunSwitches& switches) {
            if (image && image->pixelWidth() == 32 && image->pixelHeight() == 24) {
                ++benchmarkRuns_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(engineDelayMs_.load()));
            return engine(image, switches);
        };
        QTest::qWait(10);
    }

    QString writePhoto(const QString& name, int width = 96, int height = 64) {
        const QString path = photos_->filePath(name);
        cv::imwrite(path.toStdString(), test::gradientPhoto(width, height));
        return path;
    }

    ContentEditingInput inputFor(const QString& photo) const {
        return {photo.toStdString(),
                photos_->filePath(QStringLiteral("rendered.jpg")).toStdString()};
    }

    // Starts editing and waits until the photo is loaded (or could not be).
    void startAndLoad(const ContentEditingInput& input) {
        controller_->startContentEditing(input);
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                return controller_->editingState() == EditingState::Editing ||
                       controller_->editingState() == EditingState::Failed;
            },
            20000));
    }

    void finish(Completion& completion) {
        controller_->finishContentEditing([&completion](std::optional<ContentEditingOutput> out) {
            ++completion.calls;
            completion.output = std::move(out);
        });
    }

    // Waits for the completion and a little longer, so that a second call would show.
    static bool waitForCompletion(const Completion& completion) {
        const bool called = QTest::qWaitFor([&] { return completion.calls > 0; }, 30000);
        QTest::qWait(300);
        return called;
    }

    std::unique_ptr<QTemporaryDir> photos_;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<ExtensionController> controller_;
    std::vector<QString> alerts_;
    int openPanels_ = 0;
    std::atomic<int> benchmarkRuns_{0};
    std::atomic<int> engineDelayMs_{0};
};

cv::Mat readColour(const std::string& path) {
    return cv::imread(path, cv::IMREAD_COLOR);
}

double maxDifference(const cv::Mat& a, const cv::Mat& b) {
    double most = 0.0;
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    cv::minMaxLoc(diff.reshape(1), nullptr, &most);
    return most;
}

TEST_F(ExtensionTest, TheContractsFixedAnswers) {
    EXPECT_FALSE(controller_->canHandleAdjustmentData(adjustmentDataForPhoto("/p.jpg")));
    EXPECT_FALSE(controller_->canHandleAdjustmentData({}));
    EXPECT_FALSE(controller_->shouldShowCancelConfirmation());
    EXPECT_EQ(controller_->view(), &controller_->editor());
    EXPECT_EQ(StateOwner::shared(), controller_.get());
    controller_.reset();
    EXPECT_EQ(StateOwner::shared(), nullptr);
}

// Finish hands back the full-resolution render as a JPEG, the same picture the
// application's export writes for the same photo and values, and the path of
// the photo in the adjustment data.
TEST_F(ExtensionTest, FinishHandsBackTheApplicationsExport) {
    const QString photo = writePhoto(QStringLiteral("photo.png"), 150, 100);
    const ContentEditingInput input = inputFor(photo);
    startAndLoad(input);
    ASSERT_EQ(controller_->editingState(), EditingState::Editing);
    // A value moved by the user goes into the render.
    MainScreenViewController& editor = controller_->editor();
    editor.ui()->sliderExposure->setFloatValue(0.6F);
    emit editor.ui()->sliderExposure->floatValueChanged(editor.ui()->sliderExposure->floatValue());
    const PanelValues values = editor.panel().values();

    Completion completion;
    finish(completion);
    ASSERT_TRUE(waitForCompletion(completion));
    EXPECT_EQ(completion.calls, 1);
    ASSERT_TRUE(completion.output);
    EXPECT_EQ(completion.output->renderedContentPath, input.renderedContentPath);
    EXPECT_EQ(completion.output->adjustmentData.formatIdentifier,
              "com.quillfen.Lumivo.Lumivo-Extension");
    EXPECT_EQ(completion.output->adjustmentData.formatVersion, "1.0");
    EXPECT_EQ(unarchivedRootString(completion.output->adjustmentData.data), photo.toStdString());
    const cv::Mat handed = readColour(input.renderedContentPath);
    ASSERT_EQ(handed.cols, 150);
    ASSERT_EQ(handed.rows, 100);
    EXPECT_TRUE(alerts_.empty());
    controller_.reset();

    // The application's editor, same photo, same values, exported as JPEG.
    BasicStateOwner owner;
    StateOwner::setShared(&owner);
    {
        MainScreenViewController app;
        EditorProbe(app).setBenchmarkImagePath(writePhoto(QStringLiteral("bench2.png"), 32, 24));
        app.hooks().alert = [](const QString&, const QString&) {};
        const QString exported = photos_->filePath(QStringLiteral("exported.jpg"));
        app.hooks().savePanel = [&](const std::vector<std::string>&, const QString&) {
            return std::optional<MainScreenViewController::Hooks::SaveChoice>(
                MainScreenViewController::Hooks::SaveChoice{exported, std::nullopt, 0.9F});
        };
        app.resize(1300, 810);
        app.show();
        app.photoDraggedWithPath(photo);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return app.imgFilteredOriginal() && app.isSettled(); }, 20000));
        app.ui()->sliderExposure->setFloatValue(0.6F);
        emit app.ui()->sliderExposure->floatValueChanged(app.ui()->sliderExposure->floatValue());
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.isSettled(); }, 20000));
        ASSERT_TRUE(app.panel().values() == values);
        app.exports().save(nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(exported); }, 20000));
        const cv::Mat reference = readColour(exported.toStdString());
        ASSERT_EQ(reference.size, handed.size);
        EXPECT_EQ(maxDifference(reference, handed), 0.0);
    }
    StateOwner::setShared(nullptr);
}

TEST_F(ExtensionTest, CancelWritesNothingAndCallsNoHandler) {
    const ContentEditingInput input = inputFor(writePhoto(QStringLiteral("photo.png")));
    startAndLoad(input);
    controller_->cancelContentEditing();
    QTest::qWait(300);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(input.renderedContentPath)));
    // Cancel removed the editor's registrations: the split view's notification reaches it no more.
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(
                  QString::fromLatin1(notifications::kSpliviewPositionMoved)),
              0);
}

// Whenever no render can be made the handler is called once, with nothing.
TEST_F(ExtensionTest, FinishWithoutAPhotoEndsInOneEmptyCompletion) {
    struct Case {
        const char* what;
        QString photo; // empty: finish before the photo is loaded
        bool start;
    };
    const QString damaged = photos_->filePath(QStringLiteral("damaged.jpg"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xFF\xD8 not really a JPEG");
    file.close();
    const std::vector<Case> cases = {
        {"never started", QString(), false},
        {"damaged photo", damaged, true},
        {"missing photo", photos_->filePath(QStringLiteral("gone.png")), true},
    };
    for (const Case& c : cases) {
        makeController();
        alerts_.clear();
        const ContentEditingInput input = inputFor(c.photo);
        if (c.start) {
            startAndLoad(input);
            EXPECT_EQ(controller_->editingState(), EditingState::Failed) << c.what;
            EXPECT_FALSE(alerts_.empty()) << c.what;
        }
        Completion completion;
        finish(completion);
        ASSERT_TRUE(waitForCompletion(completion)) << c.what;
        EXPECT_EQ(completion.calls, 1) << c.what;
        EXPECT_FALSE(completion.output) << c.what;
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(input.renderedContentPath)))
            << c.what;
    }
}

TEST_F(ExtensionTest, AJpegThatCannotBeWrittenEndsInOneEmptyCompletion) {
    ContentEditingInput input = inputFor(writePhoto(QStringLiteral("photo.png")));
    input.renderedContentPath =
        photos_->filePath(QStringLiteral("no/such/folder/out.jpg")).toStdString();
    startAndLoad(input);
    Completion completion;
    finish(completion);
    ASSERT_TRUE(waitForCompletion(completion));
    EXPECT_EQ(completion.calls, 1);
    EXPECT_FALSE(completion.output);
    // The editor is usable again.
    EXPECT_TRUE(QTest::qWaitFor([this] { return controller_->editor().isSettled(); }, 5000));
}

// A finish that comes while a preview run works: one completion, with the
// full-resolution render, never the preview's result.
TEST_F(ExtensionTest, FinishDuringAPreviewRunHandsBackOneFullResolutionRender) {
    const QString photo = writePhoto(QStringLiteral("big.png"), 1800, 1200);
    const ContentEditingInput input = inputFor(photo);
    startAndLoad(input);
    ASSERT_EQ(controller_->editingState(), EditingState::Editing);
    MainScreenViewController& editor = controller_->editor();
    engineDelayMs_ = 300;
    const int runs = EditorProbe(editor).runCount();
    editor.ui()->sliderContrast->setFloatValue(0.3F);
    emit editor.ui()->sliderContrast->floatValueChanged(editor.ui()->sliderContrast->floatValue());
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isRunningAlgorithm(); }, 5000));
    ASSERT_EQ(EditorProbe(editor).exportRunCount(), 0);
    Completion completion;
    finish(completion);
    Completion second;
    controller_->finishContentEditing([&second](std::optional<ContentEditingOutput> out) {
        ++second.calls;
        second.output = std::move(out);
    });
    ASSERT_TRUE(waitForCompletion(completion));
    EXPECT_EQ(completion.calls, 1);
    EXPECT_GT(EditorProbe(editor).runCount(), runs + 1);
    EXPECT_EQ(EditorProbe(editor).exportRunCount(), 1);
    ASSERT_TRUE(completion.output);
    const cv::Mat handed = readColour(input.renderedContentPath);
    EXPECT_EQ(handed.cols, 1800);
    EXPECT_EQ(handed.rows, 1200);
    // A second finish while the first is under way hears back at once, with nothing.
    EXPECT_EQ(second.calls, 1);
    EXPECT_FALSE(second.output);
}

// Each request measures the engine's rate afresh: the rate starts at 0.
TEST_F(ExtensionTest, OpeningTwiceMeasuresTheRateAgain) {
    const QString photo = writePhoto(QStringLiteral("photo.png"));
    for (int request = 0; request < 2; ++request) {
        makeController();
        benchmarkRuns_ = 0;
        EXPECT_EQ(controller_->pixelsProcessRate(), 0) << request;
        startAndLoad(inputFor(photo));
        EXPECT_EQ(benchmarkRuns_.load(), 1) << request;
        EXPECT_GT(controller_->pixelsProcessRate(), 0) << request;
    }
}

// An unattended start (a host run from a script) loads the photo on the next
// turn of the event loop, and not into the editor; an ordinary start still
// waits before loading, so that the host's window shows the editor first.
TEST_F(ExtensionTest, OnlyAnUnattendedStartLoadsWithoutTheDelay) {
    const QString photo = writePhoto(QStringLiteral("photo.png"));
    for (const bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "unattended" : "interactive");
        makeController();
        ContentEditingInput input = inputFor(photo);
        input.unattended = unattended;
        controller_->startContentEditing(input);
        QCoreApplication::processEvents();
        EXPECT_EQ(controller_->editingState() == EditingState::Starting, !unattended);
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return controller_->editingState() == EditingState::Editing; }, 20000));
        ASSERT_TRUE(controller_->selectedImageFile());
        EXPECT_EQ(controller_->selectedImageFile()->filePath, photo.toStdString());
        EXPECT_EQ(controller_->selectedImageFile()->width, 96);
        EXPECT_EQ(controller_->editor().imgFilteredOriginal() == nullptr, unattended);
    }
}

// Unattended, the photo is rendered without the editor: the request makes no
// widget at all, not even when the host finishes before the load's turn.
TEST_F(ExtensionTest, AnUnattendedRequestMakesNoWidget) {
    const QString photo = writePhoto(QStringLiteral("photo.png"), 150, 100);
    controller_.reset();
    window_.reset();
    for (const bool waitForLoad : {true, false}) {
        SCOPED_TRACE(waitForLoad ? "finish once loaded" : "finish at once");
        const qsizetype widgets = QApplication::allWidgets().size();
        ExtensionController controller(LUMIVO_EXTENSION_STRINGS);
        ContentEditingInput input = inputFor(photo);
        input.unattended = true;
        controller.startContentEditing(input);
        if (waitForLoad) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return controller.editingState() == EditingState::Editing; }, 20000));
        }
        Completion completion;
        controller.finishContentEditing([&completion](std::optional<ContentEditingOutput> out) {
            ++completion.calls;
            completion.output = std::move(out);
        });
        ASSERT_TRUE(waitForCompletion(completion));
        EXPECT_EQ(completion.calls, 1);
        ASSERT_TRUE(completion.output);
        EXPECT_EQ(unarchivedRootString(completion.output->adjustmentData.data),
                  photo.toStdString());
        const cv::Mat handed = readColour(input.renderedContentPath);
        EXPECT_EQ(handed.cols, 150);
        EXPECT_EQ(handed.rows, 100);
        EXPECT_EQ(QApplication::allWidgets().size(), widgets);
        QFile::remove(QString::fromStdString(input.renderedContentPath));
    }
}

// A cancel that comes while an unattended render works: nothing is written,
// and the finish hears back once, with nothing.
TEST_F(ExtensionTest, CancellingAnUnattendedRenderWritesNothing) {
    const QString photo = writePhoto(QStringLiteral("big.png"), 2400, 1600);
    makeController();
    ContentEditingInput input = inputFor(photo);
    input.unattended = true;
    startAndLoad(input);
    ASSERT_EQ(controller_->editingState(), EditingState::Editing);
    Completion completion;
    finish(completion);
    controller_->cancelContentEditing();
    ASSERT_TRUE(waitForCompletion(completion));
    EXPECT_EQ(completion.calls, 1);
    EXPECT_FALSE(completion.output);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(input.renderedContentPath)));
}

// Unattended, nothing is measured for the progress bar, and the photo the host
// gets back is byte for byte the one an interactive request hands back, with
// the starting values and with values from a settings file.
TEST_F(ExtensionTest, AnUnattendedRequestRendersWhatAnInteractiveOneDoes) {
    const QString photo = writePhoto(QStringLiteral("photo.png"), 150, 100);
    const QString settings = photos_->filePath(QStringLiteral("settings.plist"));
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>saturateAmmount</key><dict><key>int</key><integer>80</integer></dict>
<key>highlightAmmount</key><dict><key>int</key><integer>100</integer></dict>
<key>tempAmount</key><dict><key>float</key><real>-20</real></dict>
</dict></plist>
)");
    }
    for (const bool withSettings : {false, true}) {
        std::string rendered[2];
        for (const bool unattended : {false, true}) {
            SCOPED_TRACE(std::string(unattended ? "unattended" : "interactive") +
                         (withSettings ? ", settings file" : ""));
            makeController();
            benchmarkRuns_ = 0;
            if (withSettings) {
                controller_->setStartingSettingsFile(settings.toStdString());
            }
            ContentEditingInput input = inputFor(photo);
            input.unattended = unattended;
            input.renderedContentPath =
                photos_->filePath(QStringLiteral("rendered-%1.jpg").arg(int(unattended)))
                    .toStdString();
            startAndLoad(input);
            ASSERT_EQ(controller_->editingState(), EditingState::Editing);
            Completion completion;
            finish(completion);
            ASSERT_TRUE(waitForCompletion(completion));
            ASSERT_TRUE(completion.output);
            EXPECT_EQ(benchmarkRuns_.load() == 0, unattended);
            EXPECT_EQ(controller_->pixelsProcessRate() == 0, unattended);
            QFile file(QString::fromStdString(input.renderedContentPath));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            rendered[int(unattended)] = file.readAll().toStdString();
            EXPECT_TRUE(alerts_.empty());
        }
        EXPECT_FALSE(rendered[0].empty());
        EXPECT_TRUE(rendered[0] == rendered[1]) << (withSettings ? "settings file" : "defaults");
    }
}

// The host that asks to hear when the request can be finished hears once:
// loaded, or failed for a file that is no photo; asked again when that is so
// already, it hears at once.
TEST_F(ExtensionTest, ReadinessIsToldOnceWithTheOutcome) {
    const QString photo = writePhoto(QStringLiteral("photo.png"));
    const QString broken = photos_->filePath(QStringLiteral("broken.png"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    struct Case {
        const char* name;
        QString path;
        bool failed;
    };
    for (const Case& c : {Case{"photo", photo, false}, Case{"not a photo", broken, true}}) {
        SCOPED_TRACE(c.name);
        makeController();
        ContentEditingInput input = inputFor(c.path);
        input.unattended = true;
        controller_->startContentEditing(input);
        std::vector<bool> told;
        controller_->whenReadyToFinish([&told](bool failed) { told.push_back(failed); });
        ASSERT_TRUE(QTest::qWaitFor([&told] { return !told.empty(); }, 20000));
        QTest::qWait(100);
        EXPECT_EQ(told, std::vector<bool>{c.failed});
        controller_->whenReadyToFinish([&told](bool failed) { told.push_back(failed); });
        EXPECT_EQ(told.size(), 1U); // from the event loop, not inside the call
        ASSERT_TRUE(QTest::qWaitFor([&told] { return told.size() == 2; }, 1000));
        EXPECT_EQ(told.back(), c.failed);
    }
}

// A photo dropped onto the editor replaces the host's: finish hands it back.
TEST_F(ExtensionTest, ADroppedPhotoReplacesTheInput) {
    const ContentEditingInput input = inputFor(writePhoto(QStringLiteral("first.png"), 96, 64));
    startAndLoad(input);
    const QString dropped = writePhoto(QStringLiteral("dropped.png"), 70, 50);
    MainScreenViewController& editor = controller_->editor();
    editor.photoDraggedWithPath(dropped);
    // The edited photo is not exported yet: the editor asks first, as in the application.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return EditorProbe(editor).saveChangesSheet()->isVisible(); }, 5000));
    editor.documents().dontSave();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return controller_->selectedImageFile() &&
                   controller_->selectedImageFile()->filePath == dropped.toStdString() &&
                   editor.isSettled() && editor.imgFilteredOriginal();
        },
        20000));
    Completion completion;
    finish(completion);
    ASSERT_TRUE(waitForCompletion(completion));
    ASSERT_TRUE(completion.output);
    EXPECT_EQ(unarchivedRootString(completion.output->adjustmentData.data), dropped.toStdString());
    const cv::Mat handed = readColour(input.renderedContentPath);
    EXPECT_EQ(handed.cols, 70);
    EXPECT_EQ(handed.rows, 50);
}

// How the extension's editor differs from the application's.
TEST_F(ExtensionTest, TheEditorWorksInItsExtensionRole) {
    MainScreenViewController& editor = controller_->editor();
    EXPECT_EQ(editor.role(), EditorRole::Extension);
    startAndLoad(inputFor(writePhoto(QStringLiteral("photo.png"))));
    Ui::MainScreenViewController& u = *editor.ui();
    // No drag-and-drop hint, no title-bar controls, and none of the buttons
    // whose job the host program does (opening, saving, sharing, rating).
    for (QWidget* hostOwned :
         {static_cast<QWidget*>(u.txtAddPhoto), static_cast<QWidget*>(u.btnCloseWindow),
          static_cast<QWidget*>(u.btnMinimizeWindow), static_cast<QWidget*>(u.btnZoomWindow),
          static_cast<QWidget*>(u.btnAddPhoto), static_cast<QWidget*>(u.btnExport),
          static_cast<QWidget*>(u.btnShareService), static_cast<QWidget*>(u.btnRateUs)}) {
        EXPECT_TRUE(hostOwned->isHidden()) << hostOwned->objectName().toStdString();
    }
    // The editing controls stay.
    EXPECT_FALSE(u.btnSplitMode->isHidden());
    EXPECT_FALSE(u.btnZoomIn->isHidden());
    // The strings come from the extension's own table: without the application's keys.
    EXPECT_EQ(controller_->getLocalizedStringForKey("ZOOM"), "Zoom");
    EXPECT_EQ(controller_->getLocalizedStringForKey("DRAG_DROP_IMAGE"), "(null)");
    EXPECT_EQ(controller_->getLocalizedStringForKey("QUIT"), "(null)");
    // The File menu's notifications do not reach it.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    EXPECT_EQ(center.observerCount(QString::fromLatin1(notifications::kSpliviewPositionMoved)), 1);
    EXPECT_EQ(center.observerCount(QString::fromLatin1(notifications::kSetupHeader)), 0);
    EXPECT_EQ(center.observerCount(QString::fromLatin1(notifications::kWindowResized)), 0);
    center.post(QString::fromLatin1(notifications::kOpenPhotoFromMenuTapped));
    EXPECT_EQ(openPanels_, 0);
    // The wheel does not zoom.
    const float zoom = EditorProbe(editor).currentZoomFactor();
    QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 360), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(u.vwDragging, &wheel);
    QTest::qWait(50);
    EXPECT_EQ(EditorProbe(editor).currentZoomFactor(), zoom);
}

} // namespace
} // namespace lumivo::extension

namespace lumivo::extension {
namespace {

// The host window's least size is the editor's: with the host's strip of
// buttons (about 48 points) it fits a 1280 x 800 screen with a desktop panel.
TEST_F(ExtensionTest, TheEditorFitsA1280By800ScreenWithAPanel) {
    startAndLoad(inputFor(writePhoto(QStringLiteral("fit.png"))));
    const QSize least = controller_->view()->minimumSizeHint();
    EXPECT_LE(least.width(), 1280);
    EXPECT_LE(least.height(), 800 - 32 - 48) << least.height();
}

} // namespace
} // namespace lumivo::extension
