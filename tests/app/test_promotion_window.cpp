// The recommended-applications window: its page dots, the rotation and its stop,
// the install button and the "Don't remind me again" box.
#include "app/PageDots.h"
#include "app/PromotionWindow.h"
#include "platform/qt/UrlOpener.h"
#include "platform/qt/UserDefaults.h"
#include "tests/support/QtAppEnvironment.h"
#include "ui_PromotionWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

LUMIVO_QT_TEST_APPLICATION(QApplication);

namespace lumivo {
namespace {

PromotionEntry entry(const QString& name) {
    return {QStringLiteral("icons/org.gimp.GIMP.svg"), name,
            QUrl(QStringLiteral("appstream:org.example.") + name), name + QStringLiteral(": text")};
}

class Promotion : public ::testing::Test {
protected:
    void SetUp() override {
        UserDefaults::setStandard(std::make_unique<UserDefaults>(dir.filePath("defaults.ini")));
        setURLOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    void TearDown() override {
        setURLOpener({});
        UserDefaults::setStandard(nullptr);
    }
    // The index shown after each step of the rotation.
    std::vector<int> rotate(PromotionWindow& window, int steps) {
        std::vector<int> shown{window.selectedRecommendedAppIndex()};
        int last = shown.back();
        while (static_cast<int>(shown.size()) <= steps) {
            if (!QTest::qWaitFor([&] { return window.selectedRecommendedAppIndex() != last; },
                                 1000)) {
                break;
            }
            last = window.selectedRecommendedAppIndex();
            shown.push_back(last);
        }
        return shown;
    }
    void clickDot(PromotionWindow& window, int page) {
        QTest::mouseClick(window.pageControl(), Qt::LeftButton, {},
                          window.pageControl()->dotRect(page).center());
    }

    QTemporaryDir dir;
    QList<QUrl> opened;
};

TEST_F(Promotion, TwoEntriesAlternateUntilADotIsClicked) {
    PromotionWindow window;
    window.setEntries({entry("A"), entry("B")});
    window.setRotationInterval(15);
    window.show();
    window.startRotation();
    EXPECT_EQ(rotate(window, 3), std::vector<int>({0, 1, 0, 1}));
    EXPECT_EQ(window.pageControl()->currentPage(), window.selectedRecommendedAppIndex());
    EXPECT_EQ(window.ui()->lblAppName->text(),
              window.selectedRecommendedAppIndex() == 0 ? "A" : "B");

    clickDot(window, 0);
    EXPECT_FALSE(window.isRotating());
    EXPECT_EQ(window.selectedRecommendedAppIndex(), 0);
    EXPECT_EQ(window.ui()->lblAppName->text(), "A");
    EXPECT_EQ(window.ui()->lblAppDesc->text(), "A: text");
    QTest::qWait(80);
    EXPECT_EQ(window.selectedRecommendedAppIndex(), 0);
    // For good: starting the rotation again does nothing.
    window.startRotation();
    EXPECT_FALSE(window.isRotating());
}

TEST_F(Promotion, RotationWrapsAfterTheLastEntry) {
    PromotionWindow window;
    window.setEntries({entry("A"), entry("B"), entry("C")});
    window.changeAppDetail();
    window.changeAppDetail();
    EXPECT_EQ(window.selectedRecommendedAppIndex(), 2);
    window.changeAppDetail();
    EXPECT_EQ(window.selectedRecommendedAppIndex(), 0);
    EXPECT_EQ(window.ui()->lblAppName->text(), "A");
    // A new list starts at its first entry.
    window.changeAppDetail();
    window.setEntries({entry("X"), entry("Y")});
    EXPECT_EQ(window.selectedRecommendedAppIndex(), 0);
    EXPECT_EQ(window.pageControl()->numberOfPages(), 2);
    EXPECT_EQ(window.ui()->lblAppName->text(), "X");
}

TEST_F(Promotion, PageDotsSizeAndPlace) {
    PromotionWindow window;
    window.setEntries({entry("A"), entry("B"), entry("C"), entry("D")});
    window.show();
    PageDots* dots = window.pageControl();
    // Four 25-pixel dots, 5 apart, centred, 50 pixels above the bottom.
    EXPECT_EQ(dots->size(), QSize(4 * 25 + 3 * 5, 25));
    EXPECT_EQ(dots->x(), (window.width() - dots->width()) / 2);
    EXPECT_EQ(dots->geometry().bottom() + 1, window.height() - 50);
    EXPECT_EQ(dots->dotRect(2), QRect(60, 0, 25, 25));
    EXPECT_EQ(dots->pageAt({62, 12}), 2);
    EXPECT_EQ(dots->pageAt({57, 12}), -1); // between two dots
    EXPECT_TRUE(dots->isVisible());

    // The current page is drawn darker (115) than the others (217).
    const QImage image = dots->grab().toImage();
    const auto greyAt = [&](int page) {
        const QPoint centre = dots->dotRect(page).center() * image.devicePixelRatio();
        return qGray(image.pixel(centre));
    };
    EXPECT_NEAR(greyAt(0), 115, 2);
    EXPECT_NEAR(greyAt(1), 217, 2);
}

TEST_F(Promotion, ADotClickWhilePressedElsewhereSelectsNothing) {
    PromotionWindow window;
    window.setEntries({entry("A"), entry("B"), entry("C")});
    window.show();
    QSignalSpy selected(window.pageControl(), &PageDots::pageSelected);
    // Pressed on one dot, released on another: no click.
    QTest::mousePress(window.pageControl(), Qt::LeftButton, {},
                      window.pageControl()->dotRect(0).center());
    QTest::mouseRelease(window.pageControl(), Qt::LeftButton, {},
                        window.pageControl()->dotRect(2).center());
    EXPECT_EQ(selected.count(), 0);
    clickDot(window, 2);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 2);
    EXPECT_EQ(window.ui()->lblAppName->text(), "C");
}

TEST_F(Promotion, InstallOpensTheShownEntrysAddress) {
    PromotionWindow window;
    window.setEntries({entry("A"), entry("B")});
    window.changeAppDetail();
    window.ui()->btnOpenSuggestedApp->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl("appstream:org.example.B"));
    // The icon is drawn from the resources.
    EXPECT_FALSE(window.ui()->imgViewAppLogo->pixmap().isNull());

    PromotionWindow empty;
    empty.setEntries({});
    empty.btnOpenSuggestedAppTapped();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_FALSE(empty.pageControl()->isVisibleTo(&empty));
}

TEST_F(Promotion, AMissingIconLeavesTheLogoEmpty) {
    PromotionWindow window;
    PromotionEntry broken = entry("A");
    broken.imageName = "icons/no-such-icon.svg";
    window.setEntries({broken});
    EXPECT_TRUE(window.ui()->imgViewAppLogo->pixmap().isNull());
    EXPECT_EQ(window.ui()->lblAppName->text(), "A");
}

TEST_F(Promotion, QuitAndCloseEndTheProgramAndRememberTheBox) {
    const QString key = UserDefaults::kNotShowPromotionWindow;
    {
        PromotionWindow window;
        window.setEntries({entry("A")});
        QSignalSpy finished(&window, &PromotionWindow::finished);
        window.show();
        window.close(); // box off
        EXPECT_EQ(finished.count(), 1);
        EXPECT_FALSE(UserDefaults::standard().hasKey(key));
    }
    {
        PromotionWindow window;
        window.setEntries({entry("A")});
        QSignalSpy finished(&window, &PromotionWindow::finished);
        window.show();
        // The label ticks the box too.
        QTest::mouseClick(window.ui()->lblDontRemind, Qt::LeftButton);
        EXPECT_TRUE(window.ui()->btnCheckDontShow->isChecked());
        window.ui()->btnQuitAppPromotion->click();
        EXPECT_EQ(finished.count(), 1);
        EXPECT_TRUE(UserDefaults::standard().boolForKey(key));
        // Closing after Quit does not end the program twice.
        window.close();
        EXPECT_EQ(finished.count(), 1);
    }
}

} // namespace
} // namespace lumivo
