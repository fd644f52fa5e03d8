// The application delegate and the main window, driven as the user would.
#include "app/AppDelegate.h"
#include "app/MainWinController.h"
#include "app/MainWindow.h"
#include "app/PromotionWindow.h"
#include "app/RecommendedApps.h"
#include "editor/DocumentsController.h"
#include "editor/EditorProbe.h"
#include "editor/ExportController.h"
#include "editor/MainScreenViewController.h"
#include "imagefiles/PhotoFile.h"
#include "platform/qt/BundleResources.h"
#include "platform/qt/NotificationCenter.h"
#include "platform/qt/NotificationNames.h"
#include "platform/qt/UrlOpener.h"
#include "platform/qt/UserDefaults.h"
#include "tests/support/QtAppEnvironment.h"
#include "ui_MainScreenViewController.h"
#include "ui_MainWindow.h"
#include "ui_PromotionWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <memory>

LUMIVO_QT_TEST_APPLICATION(QApplication);

namespace lumivo {
namespace {

// Counts the notifications of the shell while it lives.
class NotificationLog {
public:
    NotificationLog() {
        for (const char* name :
             {notifications::kOpenPhotoFromMenuTapped, notifications::kClosePhotoFromMenuTapped,
              notifications::kSavePhotoFromMenuTapped, notifications::kSetupHeader,
              notifications::kWindowResized, notifications::kWindowEndResizing}) {
            NotificationCenter::defaultCenter().addObserver(name, &context_,
                                                            [this](const Notification& n) {
                                                                ++counts_[n.name];
                                                                last_[n.name] = n;
                                                            });
        }
    }
    int count(const char* name) const {
        const auto it = counts_.find(name);
        return it == counts_.end() ? 0 : it->second;
    }
    Notification last(const char* name) const {
        const auto it = last_.find(name);
        return it == last_.end() ? Notification{} : it->second;
    }

private:
    QObject context_;
    std::map<QString, int> counts_;
    std::map<QString, Notification> last_;
};

// Each test process gets its own runtime directory (temporary files) and data
// home (trash): processes running side by side must never share the editor's
// fixed temporary file names.
void usePrivateRuntimeDirectory() {
    static QTemporaryDir root;
    static const bool prepared = [] {
        QDir(root.path()).mkpath(QStringLiteral("runtime"));
        QDir(root.path()).mkpath(QStringLiteral("data"));
        QFile::setPermissions(root.path() + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", (root.path() + QStringLiteral("/runtime")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (root.path() + QStringLiteral("/data")).toLocal8Bit());
        return true;
    }();
    (void)prepared;
}

// Runs `act` on the next modal dialog or pop-up menu that shows (the dialogs run
// their own event loops, so the test cannot act on them after the call).
// Acts on the next popup or modal window of type Widget once it shows. Other
// windows are passed over: a file dialog's completer popup is no file dialog.
template <typename Widget> void onNextModal(std::function<void(Widget*)> act) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    // A file dialog may turn an accept down while its folder is still being
    // read in the background: the act is repeated until the window has gone.
    struct Acted {
        bool once = false;
        QPointer<Widget> widget;
    };
    auto acted = std::make_shared<Acted>();
    QObject::connect(timer, &QTimer::timeout, [timer, act, acted] {
        if (acted->once) {
            if (acted->widget && acted->widget->isVisible()) {
                act(acted->widget.data());
                return;
            }
            timer->stop();
            timer->deleteLater();
            return;
        }
        for (QWidget* candidate :
             {QApplication::activePopupWidget(), QApplication::activeModalWidget()}) {
            auto* widget = qobject_cast<Widget*>(candidate);
            if (widget != nullptr && widget->isVisible()) {
                acted->once = true;
                acted->widget = widget;
                act(widget);
                return;
            }
        }
    });
    timer->start();
}

class Application : public ::testing::Test {
protected:
    void SetUp() override {
        usePrivateRuntimeDirectory();
        // The system's applications folders of this test: nothing installed yet.
        ASSERT_TRUE(QDir(dir.path()).mkpath("share/applications"));
        qputenv("XDG_DATA_DIRS", dir.filePath("share").toLocal8Bit());
        UserDefaults::setStandard(std::make_unique<UserDefaults>(dir.filePath("defaults.ini")));
        setURLOpener([this](const QUrl& url) {
            opened << url;
            return openerAnswer;
        });
        delegate = std::make_unique<AppDelegate>();
        delegate->setTerminateHandler([this] { ++terminations; });
    }
    void TearDown() override {
        delegate.reset();
        setURLOpener({});
        UserDefaults::setStandard(nullptr);
    }
    void launch() {
        delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
        // The editor's questions are answered here instead of in a modal box.
        editor()->hooks().ask = [this](const QString&, const QString& message, const QString&) {
            questions << message;
            return askAnswer;
        };
    }
    // Installs desktop entries for every recommended application.
    void installEveryRecommendedApplication() {
        for (const RecommendedProduct& product : recommendedProducts()) {
            QFile entry(dir.filePath("share/applications/" + product.appStreamId + ".desktop"));
            ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
            entry.write("[Desktop Entry]\nType=Application\nName=App\nExec=true\n");
        }
    }
    MainWindow* window() const { return delegate->windowController()->windowMain(); }
    PromotionWindow* promotion() const { return delegate->windowPromotion(); }
    Ui::MainWindow* ui() const { return delegate->windowController()->ui(); }
    MainScreenViewController* editor() const {
        return delegate->windowController()->mainScreenViewController();
    }

    QTemporaryDir dir;
    QList<QUrl> opened;
    bool openerAnswer = true;
    QStringList questions;
    bool askAnswer = false;
    int terminations = 0;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(Application, TheDelegateIsTheProcesssStateOwner) {
    EXPECT_EQ(StateOwner::shared(), delegate.get());
    EXPECT_EQ(delegate->pixelsProcessRate(), 0);
    EXPECT_TRUE(delegate->arraySelectedImagesToProcess().empty());
    EXPECT_EQ(delegate->selectedImageFile(), nullptr);
    delegate->setPixelsProcessRate(1234);
    EXPECT_EQ(delegate->pixelsProcessRate(), 1234);
    EXPECT_EQ(delegate->getLocalizedStringForKey("NO_SUCH_KEY_ANYWHERE"), "(null)");
    EXPECT_NE(delegate->getLocalizedStringForKey("OPEN"), "(null)");
    delegate.reset();
    EXPECT_EQ(StateOwner::shared(), nullptr);
}

TEST_F(Application, LaunchShowsTheEditorInAFramelessWindow) {
    NotificationLog log;
    launch();
    EXPECT_TRUE(window()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window()->minimumSize(), QSize(1000, 700));
    EXPECT_GE(window()->width(), 1000);
    EXPECT_GE(window()->height(), 700);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(delegate->windowController()->viewController(), editor());
    EXPECT_EQ(editor()->parentWidget(), delegate->windowController()->mainScreenView());
    EXPECT_TRUE(editor()->isVisible());
    EXPECT_EQ(editor()->windowTitle(), "MainScreenViewController");
    // Placing the editor announced the window to it.
    EXPECT_EQ(log.count(notifications::kSetupHeader), 1);
    EXPECT_EQ(windowFromUserInfo(log.last(notifications::kSetupHeader).userInfo), window());
}

TEST_F(Application, MenusAreTitledFromTheStringTable) {
    launch();
    const auto text = [this](const char* key) {
        return QString::fromStdString(delegate->getLocalizedStringForKey(key));
    };
    EXPECT_EQ(ui()->btnOpenOnMenu->text(), text("OPEN"));
    EXPECT_EQ(ui()->btnSaveOnMenu->text(), text("SAVE") + "...");
    EXPECT_EQ(ui()->btnAboutApp->text(), text("ABOUT") + " Lumivo");
    EXPECT_EQ(ui()->btnHelpApp->text(), "Lumivo " + text("HELP"));
    EXPECT_EQ(ui()->btnQuitApp->text(), text("QUIT"));
    EXPECT_EQ(ui()->menuFile->title(), text("FILE"));
    // The entry kept under its old key closes the window, and says so.
    EXPECT_EQ(ui()->btnDeleteOnMenu->text(), text("DELETE"));
    EXPECT_EQ(text("DELETE"), QStringLiteral("Close Window"));
    // The menu is reachable in the window.
    QMenuBar* bar = delegate->windowController()->visibleMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->actions().contains(ui()->menuFile->menuAction()));
}

TEST_F(Application, TheUsualShortcuts) {
    launch();
    const struct {
        QAction* action;
        const char* keys;
    } cases[] = {
        {ui()->btnOpenOnMenu, "Ctrl+O"},       {ui()->btnCloseApp, "Ctrl+W"},
        {ui()->btnSaveOnMenu, "Ctrl+S"},       {ui()->btnSaveAsApp, "Ctrl+Shift+S"},
        {ui()->btnQuitApp, "Ctrl+Q"},          {ui()->btnUndoOnMenu, "Ctrl+Z"},
        {ui()->btnRedoOnMenu, "Ctrl+Shift+Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.action->shortcut(), QKeySequence(c.keys)) << c.keys;
        EXPECT_TRUE(window()->actions().contains(c.action)) << c.keys << " works in the window";
    }
}

TEST_F(Application, MenuCommandsReachTheEditorAsNotifications) {
    launch();
    NotificationLog log;
    ui()->btnSaveOnMenu->trigger();
    ui()->btnSaveAsApp->trigger(); // the same as Save
    ui()->btnCloseApp->trigger();
    ui()->btnDeleteOnMenu->trigger(); // Close Window: closes like Close
    // Nothing is loaded: closing the photo closes the window, and the program ends.
    EXPECT_EQ(log.count(notifications::kSavePhotoFromMenuTapped), 2);
    EXPECT_EQ(log.count(notifications::kClosePhotoFromMenuTapped), 2);
}

TEST_F(Application, ClosingTheMainWindowShowsTheRecommendationsOneTurnLater) {
    launch();
    ASSERT_NE(promotion(), nullptr);
    EXPECT_EQ(promotion()->entries().size(), 8U);
    EXPECT_FALSE(promotion()->isVisible());
    // Installed since the start: left out when the window is shown.
    QFile entry(dir.filePath("share/applications/org.gimp.GIMP.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.close();

    window()->close();
    EXPECT_FALSE(window()->isVisible());
    EXPECT_FALSE(promotion()->isVisible()); // decided after the close has completed
    ASSERT_TRUE(QTest::qWaitFor([this] { return promotion()->isVisible(); }, 2000));
    EXPECT_EQ(terminations, 0);
    EXPECT_TRUE(promotion()->isRotating());
    EXPECT_LE((promotion()->geometry().center() - window()->geometry().center()).manhattanLength(),
              10); // where the main window was
    EXPECT_EQ(promotion()->entries().size(), 7U);
    for (const PromotionEntry& e : promotion()->entries()) {
        EXPECT_NE(e.appName, "GIMP");
    }
    EXPECT_EQ(promotion()->ui()->lblRecommendedTitle->text(),
              QString::fromStdString(delegate->getLocalizedStringForKey("RECOMMENDED_APPS")));

    // Its Quit button ends the program.
    promotion()->ui()->btnQuitAppPromotion->click();
    EXPECT_EQ(terminations, 1);
    EXPECT_FALSE(UserDefaults::standard().boolForKey(UserDefaults::kNotShowPromotionWindow));
}

TEST_F(Application, ClosingTheMainWindowQuitsWhenThereIsNothingToRecommend) {
    installEveryRecommendedApplication();
    launch();
    EXPECT_TRUE(promotion()->entries().empty());
    window()->close();
    EXPECT_EQ(terminations, 0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return terminations == 1; }, 2000));
    EXPECT_FALSE(promotion()->isVisible());
}

TEST_F(Application, ClosingTheMainWindowQuitsWhenTheUserTurnedTheWindowOff) {
    UserDefaults::standard().setBool(UserDefaults::kNotShowPromotionWindow, true);
    launch();
    EXPECT_FALSE(promotion()->entries().empty());
    window()->close();
    EXPECT_TRUE(QTest::qWaitFor([this] { return terminations == 1; }, 2000));
    EXPECT_FALSE(promotion()->isVisible());
}

TEST_F(Application, EverythingInstalledWhileTheMainWindowWasOpenQuits) {
    launch();
    EXPECT_EQ(promotion()->entries().size(), 8U);
    installEveryRecommendedApplication();
    window()->close();
    EXPECT_TRUE(QTest::qWaitFor([this] { return terminations == 1; }, 2000));
    EXPECT_FALSE(promotion()->isVisible());
}

TEST_F(Application, ClosingTheRecommendationsWithTheBoxTickedTurnsThemOff) {
    launch();
    window()->close();
    ASSERT_TRUE(QTest::qWaitFor([this] { return promotion()->isVisible(); }, 2000));
    promotion()->ui()->btnCheckDontShow->setChecked(true);
    promotion()->close();
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(UserDefaults::standard().boolForKey(UserDefaults::kNotShowPromotionWindow));
}

// ---- The rating prompt ------------------------------------------------------------------

TEST_F(Application, TheSeventhLaunchAsksForARatingOnTheMainWindow) {
    UserDefaults::standard().setInteger(UserDefaults::kAppOpenedCount, 6);
    launch();
    EXPECT_EQ(delegate->rateAlert(), nullptr); // 0.2 s after the start
    EXPECT_EQ(UserDefaults::standard().integerForKey(UserDefaults::kAppOpenedCount), 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return delegate->rateAlert() != nullptr; }, 2000));
    QMessageBox* alert = delegate->rateAlert();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
    EXPECT_EQ(alert->parentWidget(), window());
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    const auto text = [this](const char* key) {
        return QString::fromStdString(delegate->getLocalizedStringForKey(key));
    };
    EXPECT_EQ(alert->text(), text("RATE_US_TITLE"));
    EXPECT_TRUE(alert->informativeText().isEmpty());
    ASSERT_EQ(alert->buttons().size(), 2);
    EXPECT_EQ(alert->defaultButton()->text(), text("YES"));

    openerAnswer = false; // the software centre did not open
    askAnswer = true;     // and the user takes the web page instead
    alert->defaultButton()->click();
    ASSERT_GE(opened.size(), 1);
    EXPECT_EQ(opened[0].toString(), "appstream:com.quillfen.lumivo");
    EXPECT_FALSE(UserDefaults::standard().hasKey(UserDefaults::kAppVersion));
    EXPECT_TRUE(QTest::qWaitFor([this] { return delegate->rateAlert() == nullptr; }, 1000));
    // The user is told, and offered the project's web page.
    ASSERT_TRUE(QTest::qWaitFor([this] { return questions.size() == 1; }, 1000));
    EXPECT_EQ(questions[0], text("STORE_PAGE_NOT_OPENED"));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].scheme(), QStringLiteral("https"));
    EXPECT_FALSE(UserDefaults::standard().hasKey(UserDefaults::kAppVersion));
}

TEST_F(Application, AnsweringNoSilencesThePromptForThisVersion) {
    UserDefaults::standard().setInteger(UserDefaults::kAppOpenedCount, 6);
    launch();
    ASSERT_TRUE(QTest::qWaitFor([this] { return delegate->rateAlert() != nullptr; }, 2000));
    QMessageBox* alert = delegate->rateAlert();
    for (QAbstractButton* button : alert->buttons()) {
        if (button != alert->defaultButton()) {
            button->click();
        }
    }
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(UserDefaults::standard().stringForKey(UserDefaults::kAppVersion), bundleVersion());
}

TEST_F(Application, EarlierLaunchesDoNotAsk) {
    UserDefaults::standard().setInteger(UserDefaults::kAppOpenedCount, 5);
    launch();
    QTest::qWait(400);
    EXPECT_EQ(delegate->rateAlert(), nullptr);
    EXPECT_EQ(UserDefaults::standard().integerForKey(UserDefaults::kAppOpenedCount), 6);
}

TEST_F(Application, QuitGoesThroughTheWindowsClose) {
    launch();
    ui()->btnQuitApp->trigger();
    EXPECT_TRUE(QTest::qWaitFor([this] { return terminations == 1; }, 2000));
    EXPECT_FALSE(window()->isVisible());
    EXPECT_FALSE(promotion()->isVisible()); // Quit means quit
}

TEST_F(Application, WindowSizeChangesAreAnnounced) {
    launch();
    window()->setLiveResizeSettleInterval(20);
    NotificationLog log;
    window()->resize(window()->width() + 40, window()->height() + 30);
    EXPECT_GE(log.count(notifications::kWindowResized), 1);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return log.count(notifications::kWindowEndResizing) == 1; }, 2000));
}

TEST_F(Application, RateUsRecordsTheVersionOnlyWhenTheStorePageOpened) {
    launch();
    openerAnswer = false;
    ui()->btnRateMeApp->trigger(); // the offer of the web page declined
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_FALSE(UserDefaults::standard().hasKey(UserDefaults::kAppVersion));
    openerAnswer = true;
    ui()->btnRateMeApp->trigger();
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], opened[1]);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(UserDefaults::standard().stringForKey(UserDefaults::kAppVersion), bundleVersion());
}

TEST_F(Application, HelpOpensTheHelpPageAndUnknownTagsNothing) {
    launch();
    ui()->btnHelpApp->trigger();
    delegate->helpMenuItemTapped(0);
    delegate->helpMenuItemTapped(10);
    delegate->helpMenuItemTapped(-1);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], opened[1]);
    EXPECT_TRUE(opened[0].isLocalFile());
    EXPECT_TRUE(QFileInfo(opened[0].toLocalFile()).isFile());
    delegate->helpMenuItemTapped(5);
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[2].toString(), "appstream:com.quillfen.lumivo");
    EXPECT_FALSE(UserDefaults::standard().hasKey(UserDefaults::kAppVersion)); // records nothing
}

TEST_F(Application, TheRecommendationsMenuOpensTheirSoftwareCentrePages) {
    launch();
    const QList<QAction*> items = ui()->btnRecommendedApps->actions();
    ASSERT_EQ(items.size(), 8);
    for (int i = 0; i < items.size(); ++i) {
        const RecommendedProduct& product = recommendedProducts()[static_cast<size_t>(i)];
        EXPECT_EQ(items[i]->text(), product.appName);
        items[i]->trigger();
        ASSERT_EQ(opened.size(), i + 1);
        EXPECT_EQ(opened.back().toString(), "appstream:" + product.appStreamId);
    }
}

TEST_F(Application, TheEditMenuFollowsTheHistoryButtons) {
    launch();
    EXPECT_EQ(ui()->menuEdit->title(),
              QString::fromStdString(delegate->getLocalizedStringForKey("EDIT")));
    EXPECT_EQ(ui()->menuEdit->actions(),
              QList<QAction*>({ui()->btnUndoOnMenu, ui()->btnRedoOnMenu}));
    EXPECT_TRUE(delegate->windowController()->visibleMenuBar()->actions().contains(
        ui()->menuEdit->menuAction()));
    const struct {
        QAbstractButton* button;
        QAction* item;
    } pairs[] = {{editor()->ui()->btnPreviousStep, ui()->btnUndoOnMenu},
                 {editor()->ui()->btnNextStep, ui()->btnRedoOnMenu}};
    for (const auto& p : pairs) {
        // Nothing loaded: nothing to undo or redo.
        EXPECT_FALSE(p.button->isEnabled());
        EXPECT_FALSE(p.item->isEnabled());
        p.button->setEnabled(true);
        EXPECT_TRUE(p.item->isEnabled());
        p.button->setEnabled(false);
        EXPECT_FALSE(p.item->isEnabled());
    }
}

TEST_F(Application, UndoAndRedoPressOnlyEnabledHistoryButtons) {
    launch();
    int undos = 0;
    QObject::connect(editor()->ui()->btnPreviousStep, &QAbstractButton::clicked, [&] { ++undos; });
    editor()->ui()->btnPreviousStep->setEnabled(false);
    ui()->btnUndoOnMenu->trigger();
    EXPECT_EQ(undos, 0);
    editor()->ui()->btnPreviousStep->setEnabled(true);
    ui()->btnUndoOnMenu->trigger();
    EXPECT_EQ(undos, 1);
}

// ---- With a photo ---------------------------------------------------------------------

class ApplicationWithPhoto : public Application {
protected:
    void SetUp() override {
        Application::SetUp();
        // A measured rate already held: no benchmark run before the first enhancement.
        delegate->setPixelsProcessRate(5'000'000);
        QImage photo(48, 32, QImage::Format_RGB32);
        photo.fill(QColor(120, 90, 60));
        ASSERT_TRUE(photo.save(dir.filePath("photo.png")));
    }
    // Waits until the photo is loaded and its first run has delivered.
    bool loaded() {
        return QTest::qWaitFor(
            [this] {
                return delegate->arraySelectedImagesToProcess().size() == 1 &&
                       !editor()->isRunningAlgorithm() && editor()->imgFilteredOriginal() &&
                       !editor()->loadProgressSheet()->isVisible();
            },
            20000);
    }
};

TEST_F(ApplicationWithPhoto, ThePhotoOnTheCommandLineOpensAsADropWould) {
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    delegate->applicationDidFinishLaunching({"photo.png", "ignored.png"}); // relative, as typed
    QDir::setCurrent(previous);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    ASSERT_TRUE(loaded());
    ASSERT_NE(delegate->selectedImageFile(), nullptr);
    EXPECT_EQ(QString::fromStdString(delegate->selectedImageFile()->filePath),
              dir.filePath("photo.png"));
}

TEST_F(ApplicationWithPhoto, ClosingTheWindowAsksAboutThePhotoFirst) {
    delegate->applicationDidFinishLaunching({dir.filePath("photo.png")});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    ASSERT_TRUE(loaded());

    window()->close(); // as the window manager's close button does
    EXPECT_TRUE(window()->isVisible());
    EXPECT_TRUE(EditorProbe(*editor()).saveChangesSheet()->isVisible());
    QTest::qWait(50);
    EXPECT_EQ(terminations, 0);

    editor()->documents().cancelChanges();
    EXPECT_TRUE(window()->isVisible());
    ui()->btnQuitApp->trigger(); // Quit asks the same question
    EXPECT_TRUE(EditorProbe(*editor()).saveChangesSheet()->isVisible());
    editor()->documents().dontSave();
    EXPECT_TRUE(QTest::qWaitFor([this] { return terminations == 1; }, 2000));
    EXPECT_FALSE(window()->isVisible());
}

TEST_F(ApplicationWithPhoto, TheOpenDialogStartsInTheLastFolderUsed) {
    launch();
    QString startedIn;
    const auto openWith = [&](const QString& file) {
        onNextModal<QFileDialog>([&, file](QFileDialog* dialog) {
            startedIn = dialog->directory().absolutePath();
            if (file.isEmpty()) {
                dialog->reject();
            } else {
                // Typed into the name field, as a user may: the dialog's own
                // selection waits for its folder listing, read in the background.
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                name->setText(file);
                static_cast<QDialog*>(dialog)->accept(); // the dialog checks the choice
            }
        });
        ui()->btnOpenOnMenu->trigger();
    };
    openWith(dir.filePath("photo.png"));
    EXPECT_EQ(startedIn, QDir::homePath()); // nothing used yet
    ASSERT_TRUE(loaded());
    openWith({});
    EXPECT_EQ(startedIn, QDir(dir.path()).absolutePath());
    // A folder that has gone: the home folder again.
    UserDefaults::standard().setString("lastOpenFolder", dir.filePath("gone"));
    openWith({});
    EXPECT_EQ(startedIn, QDir::homePath());
}

TEST_F(ApplicationWithPhoto, TheSaveDialogStartsBesideThePhotoWithOneFormatPicker) {
    delegate->applicationDidFinishLaunching({dir.filePath("photo.png")});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    ASSERT_TRUE(loaded());
    bool checked = false;
    onNextModal<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->directory().absolutePath(), QDir(dir.path()).absolutePath());
        int visiblePickers = 0;
        for (QComboBox* box : dialog->findChildren<QComboBox*>()) {
            // The folder chooser at the top is no format picker.
            if (box->isVisible() && box->objectName() != "lookInCombo") {
                ++visiblePickers;
            }
        }
        EXPECT_EQ(visiblePickers, 1);
        checked = true;
        dialog->reject();
    });
    editor()->exports().save(nullptr);
    EXPECT_TRUE(checked);
}

TEST_F(ApplicationWithPhoto, SharingToAMissingImageApplicationSaysSo) {
    delegate->applicationDidFinishLaunching({dir.filePath("photo.png")});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    ASSERT_TRUE(loaded());
    QStringList alerts;
    editor()->hooks().alert = [&](const QString& title, const QString& message) {
        alerts << title << message;
    };
    openerAnswer = false; // no application opens pictures
    onNextModal<QMenu>([](QMenu* menu) {
        ASSERT_GE(menu->actions().size(), 2);
        menu->setActiveAction(menu->actions()[1]); // open with the default application
        QTest::keyClick(menu, Qt::Key_Return);
    });
    editor()->exports().share();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.isEmpty(); }, 20000));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].isLocalFile());
    const auto text = [this](const char* key) {
        return QString::fromStdString(delegate->getLocalizedStringForKey(key));
    };
    EXPECT_EQ(alerts, QStringList({text("ERROR_CANT_SHARE_IMAGE"), text("ERROR_NO_IMAGE_APP")}));
}

} // namespace
} // namespace lumivo

namespace lumivo {
namespace {

TEST_F(Application, AboutShowsTheIconVersionLicenceAndLinks) {
    launch();
    ui()->btnAboutApp->trigger();
    QMessageBox* box = delegate->aboutBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    const auto text = [this](const char* key) {
        return QString::fromStdString(delegate->getLocalizedStringForKey(key));
    };
    EXPECT_FALSE(box->iconPixmap().isNull()) << "no icon";
    EXPECT_TRUE(box->text().contains(bundleVersion()));
    const QString details = box->informativeText();
    EXPECT_TRUE(details.contains(text("ABOUT_LICENCE").toHtmlEscaped()));
    EXPECT_TRUE(details.contains(QStringLiteral("<a href=\"https://")));
    EXPECT_TRUE(details.contains(QStringLiteral("<a href=\"file://")));
    // A second About raises the open box instead of stacking another.
    ui()->btnAboutApp->trigger();
    EXPECT_EQ(delegate->aboutBox(), box);
    box->close();
}

} // namespace
} // namespace lumivo
