// The application shell's rules without a window: first window frame, menu titles
// and the Help menu's addresses.
#include "app/AppLinks.h"
#include "app/MenuTitles.h"
#include "app/WindowFrame.h"

#include <gtest/gtest.h>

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
}

TEST(HelpMenu, EachTagOpensItsAddress) {
    const QUrl web("https://maker.example/");
    const QUrl store("https://store.example/lumivo");
    std::vector<RecommendedApp> apps;
    for (int i = 0; i < 8; ++i) {
        apps.push_back(
            {QString("App %1").arg(i), QUrl(QString("https://store.example/app%1").arg(i))});
    }
    EXPECT_EQ(helpMenuTarget(0, web, store, apps), web);
    EXPECT_EQ(helpMenuTarget(5, web, store, apps), store);
    const int tags[] = {1, 2, 3, 4, 6, 7, 8, 9};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(helpMenuTarget(tags[i], web, store, apps), apps[static_cast<size_t>(i)].storePage)
            << "tag " << tags[i];
    }
    for (int tag : {-1, 10, 42}) {
        EXPECT_EQ(helpMenuTarget(tag, web, store, apps), std::nullopt) << "tag " << tag;
    }
}

TEST(HelpMenu, UnconfiguredAddressesOpenNothing) {
    const std::vector<RecommendedApp> two = {{"A", QUrl("https://a.example")},
                                             {"B", QUrl("https://b.example")}};
    EXPECT_EQ(helpMenuTarget(2, QUrl(), QUrl(), two), QUrl("https://b.example"));
    EXPECT_EQ(helpMenuTarget(3, QUrl(), QUrl(), two), std::nullopt);
    EXPECT_EQ(helpMenuTarget(0, QUrl(), QUrl(), two), std::nullopt);
    EXPECT_EQ(helpMenuTarget(5, QUrl(), QUrl(), {}), std::nullopt);
}

TEST(AppLinks, TheBuildsAddressesAreValid) {
    EXPECT_TRUE(makerWebPage().isValid());
    EXPECT_FALSE(makerWebPage().isEmpty());
    EXPECT_TRUE(appStorePage().isValid());
    EXPECT_FALSE(appStorePage().isEmpty());
    EXPECT_LE(recommendedApps().size(), 8U);
}

} // namespace
} // namespace lumivo
