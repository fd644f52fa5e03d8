// The application shell's rules without a window: first window frame, menu titles,
// the Help menu's addresses and help page, the rating prompt's launch counter and
// the list of recommended applications.
#include "app/AppLinks.h"
#include "app/MenuTitles.h"
#include "app/RatingPrompt.h"
#include "app/RecommendedApps.h"
#include "app/WindowFrame.h"
#include "editor/EditorShortcuts.h"
#include "platform/LocalizedStrings.h"
#include "platform/qt/BundleResources.h"
#include "platform/qt/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace lumivo {
namespace {

TEST(WindowFrame, EightyPercentOfTheUsableAreaButAtLeast1000By700) {
    const struct {
        QSize usable;
        QRect frame;
    } cases[] = {
        {{2000, 1200}, {200, 120, 1600, 960}},
        {{1250, 875}, {125, 88, 1000, 700}},
        {{1249, 874}, {125, 87, 1000, 700}},
        {{1440, 900}, {144, 90, 1152, 720}},
        {{800, 600}, {80, 60, 1000, 700}},
        {{0, 0}, {0, 0, 1000, 700}}, // no screen
        {{}, {0, 0, 1000, 700}},     // an invalid size counts as none
    };
    for (const auto& c : cases) {
        EXPECT_EQ(initialMainWindowFrame(c.usable), c.frame)
            << c.usable.width() << "x" << c.usable.height();
    }
}

TEST(MenuTitles, FromTheStringTable) {
    const MenuTitles t =
        menuTitles([](const char* key) { return QString("<%1>").arg(key); }, "Lumivo");
    EXPECT_EQ(t.open, "<OPEN>");
    EXPECT_EQ(t.deleteItem, "<DELETE>");
    EXPECT_EQ(t.save, "<SAVE>...");
    EXPECT_EQ(t.saveAs, "<SAVE_AS>...");
    EXPECT_EQ(t.rateUs, "<RATEUS_TITLE>");
    EXPECT_EQ(t.close, "<CLOSE>");
    EXPECT_EQ(t.file, "<FILE>");
    EXPECT_EQ(t.help, "<HELP>");
    EXPECT_EQ(t.about, "<ABOUT> Lumivo");
    EXPECT_EQ(t.quit, "<QUIT>"); // without the application's name
    EXPECT_EQ(t.helpItem, "Lumivo <HELP>");
    EXPECT_EQ(t.recommendedApps, "<RECOMMENDED_APPS>");
    EXPECT_EQ(t.edit, "<EDIT>");
    EXPECT_EQ(t.undo, "<UNDO>");
    EXPECT_EQ(t.redo, "<REDO>");
}

TEST(HelpMenu, EachTagOpensItsAddress) {
    const QUrl help("file:///usr/share/lumivo/help/index.html");
    const QUrl store("appstream:com.quillfen.lumivo");
    std::vector<QUrl> apps;
    for (int i = 0; i < 8; ++i) {
        apps.emplace_back(QString("appstream:org.example.App%1").arg(i));
    }
    EXPECT_EQ(helpMenuTarget(0, help, store, apps), help);
    EXPECT_EQ(helpMenuTarget(5, help, store, apps), store);
    const int tags[] = {1, 2, 3, 4, 6, 7, 8, 9};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(helpMenuTarget(tags[i], help, store, apps), apps[static_cast<size_t>(i)])
            << "tag " << tags[i];
    }
    for (int tag : {-1, 10, 42}) {
        EXPECT_EQ(helpMenuTarget(tag, help, store, apps), std::nullopt) << "tag " << tag;
    }
}

TEST(HelpMenu, MissingAddressesOpenNothing) {
    const std::vector<QUrl> two = {QUrl("appstream:a.example.A"), QUrl("appstream:b.example.B")};
    EXPECT_EQ(helpMenuTarget(2, QUrl(), QUrl(), two), QUrl("appstream:b.example.B"));
    EXPECT_EQ(helpMenuTarget(3, QUrl(), QUrl(), two), std::nullopt);
    EXPECT_EQ(helpMenuTarget(0, QUrl(), QUrl(), two), std::nullopt); // no help page found
    EXPECT_EQ(helpMenuTarget(5, QUrl(), QUrl(), {}), std::nullopt);
}

TEST(AppLinks, NoPlaceholderAddresses) {
    // The ID keeps its case on its way to the software centre.
    EXPECT_EQ(appStorePage().toEncoded(), "appstream:com.quillfen.lumivo");
    // Built without a help address: the help page among the resources.
    const QUrl help = helpPage();
    ASSERT_TRUE(help.isLocalFile()) << help.toString().toStdString();
    EXPECT_TRUE(QFileInfo(help.toLocalFile()).isFile());
    const std::vector<QUrl> apps = recommendedAppAddresses();
    ASSERT_EQ(apps.size(), kRecommendedAppTags.size());
    for (const QUrl& url : apps) {
        EXPECT_EQ(url.scheme(), "appstream");
        EXPECT_FALSE(url.toString().contains("example")) << url.toString().toStdString();
    }
}

TEST(HelpPage, EachLanguageHasAPageThatListsEveryShortcut) {
    // The shortcuts of the main menu, as the interface file gives them, and the editor's own.
    QFile ui(QStringLiteral(LUMIVO_TEST_RESOURCES "/MainWindow.ui"));
    ASSERT_TRUE(ui.open(QIODevice::ReadOnly));
    const QString form = QString::fromUtf8(ui.readAll());
    const QRegularExpression shortcut(
        QStringLiteral(R"(<property name="shortcut">\s*<string[^>]*>([^<]+)</string>)"));
    QStringList keys;
    for (auto it = shortcut.globalMatch(form); it.hasNext();) {
        keys << it.next().captured(1);
    }
    EXPECT_GE(keys.size(), 8);
    for (EditorShortcut s :
         {EditorShortcut::ZoomIn, EditorShortcut::ZoomOut, EditorShortcut::ActualSize,
          EditorShortcut::Undo, EditorShortcut::Redo}) {
        for (const QKeySequence& k : editorShortcutKeys(s)) {
            keys << k.toString(QKeySequence::PortableText);
        }
    }
    const QUrl english = helpPage(QStringLiteral("en"));
    for (const char* code : {"en", "de", "fr", "es", "pt"}) {
        SCOPED_TRACE(code);
        const QUrl url = helpPage(QString::fromLatin1(code));
        ASSERT_TRUE(url.isLocalFile());
        // Every language has a page of its own.
        EXPECT_EQ(url == english, QLatin1String(code) == QLatin1String("en"));
        QFile page(url.toLocalFile());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        EXPECT_TRUE(html.contains(QStringLiteral("<html lang=\"%1\">").arg(code)));
        for (const QString& k : keys) {
            EXPECT_TRUE(html.contains("<kbd>" + k + "</kbd>")) << k.toStdString();
        }
        for (const char* section : {"id=\"open\"", "id=\"enhance\"", "id=\"adjust\"",
                                    "id=\"compare\"", "id=\"save\"", "id=\"keys\"", "id=\"cli\""}) {
            EXPECT_TRUE(html.contains(section)) << section;
        }
    }
    // A language without a page of its own gets the English one.
    EXPECT_EQ(helpPage(QStringLiteral("ja")), english);
}

// ---- Rating prompt -----------------------------------------------------------------------

class RatingPrompt : public ::testing::Test {
protected:
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("defaults.ini")};
};

TEST_F(RatingPrompt, LaunchTable) {
    // Each case: the stored state, then a run of launches; after every prompt the
    // user answers as the case says. Expected: the launches that prompted and the
    // stored count at the end.
    enum class Answer { None, No, YesOpened, YesFailed };
    const struct {
        const char* name;
        std::optional<int> storedCount;
        std::optional<QString> storedVersion;
        int launches;
        Answer answer;
        std::vector<int> prompts;
        int countAfter;
    } cases[] = {
        {"first launch", {}, {}, 1, Answer::None, {}, 1},
        {"sixth launch", {}, {}, 6, Answer::None, {}, 6},
        {"seventh launch", {}, {}, 7, Answer::None, {7}, 0},
        {"unanswered comes back every seventh", {}, {}, 21, Answer::None, {7, 14, 21}, 0},
        {"after No", {}, {}, 21, Answer::No, {7}, 0},
        {"after Yes and the store opened", {}, {}, 21, Answer::YesOpened, {7}, 0},
        {"after Yes and the store failed", {}, {}, 15, Answer::YesFailed, {7, 14}, 1},
        {"answered for this version", 6, "1.0.0", 10, Answer::None, {}, 0},
        {"a new version counts on", 3, "0.9.0", 5, Answer::None, {4}, 1},
    };
    const QString version = "1.0.0";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.removeKey(UserDefaults::kAppOpenedCount);
        defaults.removeKey(UserDefaults::kAppVersion);
        if (c.storedCount) {
            defaults.setInteger(UserDefaults::kAppOpenedCount, *c.storedCount);
        }
        if (c.storedVersion) {
            defaults.setString(UserDefaults::kAppVersion, *c.storedVersion);
        }
        int storeOpens = 0;
        std::vector<int> prompts;
        for (int launch = 1; launch <= c.launches; ++launch) {
            if (!checkForRateupPopup(defaults, version)) {
                continue;
            }
            prompts.push_back(launch);
            if (c.answer == Answer::None) {
                continue;
            }
            alertDidEndClose(c.answer == Answer::No ? RateAnswer::No : RateAnswer::Yes, defaults,
                             version, [&] {
                                 ++storeOpens;
                                 return c.answer == Answer::YesOpened;
                             });
        }
        EXPECT_EQ(prompts, c.prompts);
        EXPECT_EQ(defaults.integerForKey(UserDefaults::kAppOpenedCount), c.countAfter);
        if (c.answer == Answer::No) {
            EXPECT_EQ(storeOpens, 0);
        }
    }
}

TEST_F(RatingPrompt, OnlyAnAnswerThatWorkedRecordsTheVersion) {
    alertDidEndClose(RateAnswer::Yes, defaults, "2.0", [] { return false; });
    EXPECT_FALSE(defaults.hasKey(UserDefaults::kAppVersion));
    alertDidEndClose(RateAnswer::Yes, defaults, "2.0", {}); // nothing to open with
    EXPECT_FALSE(defaults.hasKey(UserDefaults::kAppVersion));
    alertDidEndClose(RateAnswer::Yes, defaults, "2.0", [] { return true; });
    EXPECT_EQ(defaults.stringForKey(UserDefaults::kAppVersion), "2.0");
    alertDidEndClose(RateAnswer::No, defaults, "2.1", [] { return true; });
    EXPECT_EQ(defaults.stringForKey(UserDefaults::kAppVersion), "2.1");
    // What was counted is on disk at once.
    defaults.setInteger(UserDefaults::kAppOpenedCount, 2);
    checkForRateupPopup(defaults, "9");
    EXPECT_EQ(
        UserDefaults(dir.filePath("defaults.ini")).integerForKey(UserDefaults::kAppOpenedCount), 3);
}

// ---- Recommended applications ----------------------------------------------------------

// A temporary XDG data layout: a data home and two system data folders.
class RecommendedApps : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* sub : {"home/applications", "sys1/applications", "sys2/applications"}) {
            ASSERT_TRUE(QDir(root.path()).mkpath(sub));
        }
        dirs = {root.filePath("home/applications"), root.filePath("sys1/applications"),
                root.filePath("sys2/applications")};
    }
    void install(const QString& folder, const QString& desktopId, const QString& extra = {}) {
        QFile entry(root.filePath(folder + "/applications/" + desktopId + ".desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(
            ("[Desktop Entry]\nType=Application\nName=" + desktopId + "\nExec=true\n" + extra)
                .toUtf8());
    }
    QStringList names(const std::vector<PromotionEntry>& entries) const {
        QStringList out;
        for (const PromotionEntry& e : entries) {
            out << e.appName;
        }
        return out;
    }
    static QString lookup(const char* key) { return QString("<%1>").arg(key); }

    QTemporaryDir root;
    QStringList dirs;
};

TEST_F(RecommendedApps, EightHonestEntriesWithThisApplicationAmongThem) {
    const auto& products = recommendedProducts();
    ASSERT_EQ(products.size(), 8U);
    QSet<QString> ids;
    bool lumivo = false;
    for (const RecommendedProduct& p : products) {
        ids.insert(p.appStreamId);
        lumivo = lumivo || p.appStreamId == "com.quillfen.lumivo";
        // Reverse-DNS AppStream IDs, each with its own icon among the resources.
        EXPECT_GE(p.appStreamId.count('.'), 2) << p.appStreamId.toStdString();
        EXPECT_FALSE(pathForResource(iconResourceName(p), {}).isEmpty())
            << iconResourceName(p).toStdString();
        EXPECT_EQ(installAddress(p.appStreamId).toEncoded(), "appstream:" + p.appStreamId.toUtf8());
    }
    EXPECT_EQ(ids.size(), 8);
    EXPECT_TRUE(lumivo);
}

TEST_F(RecommendedApps, EveryDescriptionIsInEveryStringTable) {
    for (const char* code : {"en", "de", "fr", "es", "pt"}) {
        const LocalizedStrings strings(
            std::filesystem::path(resourcesDirectory().toStdString()) / "strings", code);
        for (const RecommendedProduct& p : recommendedProducts()) {
            const std::string text = strings.getLocalizedStringForKey(p.descKey);
            EXPECT_NE(text, "(null)") << code << " " << p.descKey;
        }
        for (const char* key : {"EDIT", "INSTALL_APP", "ERROR_NO_IMAGE_APP"}) {
            EXPECT_NE(strings.getLocalizedStringForKey(key), "(null)") << code << " " << key;
        }
    }
}

TEST_F(RecommendedApps, NothingInstalledListsAllEightInOrder) {
    const std::vector<PromotionEntry> entries = promotionEntries(lookup, dirs);
    ASSERT_EQ(entries.size(), 8U);
    for (size_t i = 0; i < entries.size(); ++i) {
        const RecommendedProduct& p = recommendedProducts()[i];
        EXPECT_EQ(entries[i].appName, p.appName);
        EXPECT_EQ(entries[i].url, installAddress(p.appStreamId));
        EXPECT_EQ(entries[i].imageName, iconResourceName(p));
        EXPECT_EQ(entries[i].desc, p.title + " <" + p.descKey + ">");
    }
}

TEST_F(RecommendedApps, InstalledApplicationsAreLeftOut) {
    install("home", "org.gimp.GIMP");           // a user's own entry
    install("sys2", "org.darktable.darktable"); // a distribution's name for it
    install("sys1", "com.quillfen.lumivo");     // this application, installed
    install("sys1", "org.kde.krita.extra");     // not Krita's entry
    install("sys1", "inkscape.desktop.bak");    // not a desktop entry name
    const QStringList left = names(promotionEntries(lookup, dirs));
    EXPECT_EQ(left, QStringList({"RawTherapee", "digiKam", "Shotwell", "Krita", "Inkscape"}));
}

TEST_F(RecommendedApps, AHiddenEntryCountsAsRemoved) {
    // The user's Hidden entry shadows the system's: removed for this user.
    install("home", "org.kde.digikam", "Hidden=true\n");
    install("sys1", "org.kde.digikam");
    // A Hidden key of another group does not count.
    install("sys1", "org.kde.krita", "[Desktop Action New]\nHidden=true\n");
    const RecommendedProduct& digikam = recommendedProducts()[3];
    const RecommendedProduct& krita = recommendedProducts()[5];
    ASSERT_EQ(digikam.appName, "digiKam");
    ASSERT_EQ(krita.appName, "Krita");
    EXPECT_FALSE(isApplicationInstalled(digikam, dirs));
    EXPECT_TRUE(isApplicationInstalled(krita, dirs));
    // Without the user's entry the system's counts.
    QFile::remove(root.filePath("home/applications/org.kde.digikam.desktop"));
    EXPECT_TRUE(isApplicationInstalled(digikam, dirs));
}

TEST_F(RecommendedApps, EverythingInstalledLeavesAnEmptyList) {
    for (const RecommendedProduct& p : recommendedProducts()) {
        install("sys2", p.appStreamId);
    }
    EXPECT_TRUE(promotionEntries(lookup, dirs).empty());
}

TEST_F(RecommendedApps, TheFoldersComeFromTheXdgVariables) {
    const QByteArray home = qgetenv("XDG_DATA_HOME");
    const QByteArray sys = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", root.filePath("home").toLocal8Bit());
    qputenv("XDG_DATA_DIRS",
            (root.filePath("sys1") + ":relative/ignored::" + root.filePath("sys2") + "/")
                .toLocal8Bit());
    EXPECT_EQ(applicationDirectories(), dirs);
    install("sys2", "org.inkscape.Inkscape");
    EXPECT_FALSE(names(promotionEntries(lookup, applicationDirectories())).contains("Inkscape"));

    qunsetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", "not/absolute");
    EXPECT_EQ(applicationDirectories(),
              QStringList({QDir::homePath() + "/.local/share/applications",
                           "/usr/local/share/applications", "/usr/share/applications"}));
    qputenv("XDG_DATA_HOME", home);
    qputenv("XDG_DATA_DIRS", sys);
}

} // namespace
} // namespace lumivo
