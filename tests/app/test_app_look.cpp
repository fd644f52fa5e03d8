// The application's look: Qt's own texts follow the string table's language,
// and the look's style sheet reaches every window.
#include "app/AppLook.h"
#include "tests/support/QtAppEnvironment.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPalette>
#include <gtest/gtest.h>

LUMIVO_QT_TEST_APPLICATION(QApplication);

namespace lumivo {
namespace {

TEST(AppLook, QtTranslationsFollowTheLanguageCode) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    // English needs none; an unknown code finds none.
    EXPECT_FALSE(installQtTranslations(*app, QStringLiteral("en")));
    EXPECT_FALSE(installQtTranslations(*app, QStringLiteral("xx")));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"),
              QStringLiteral("File &name:"));

    struct Case {
        const char* code;
        const char* cancel; // the standard Cancel button
    };
    for (const Case& c : {Case{"de", "Abbrechen"}, Case{"pt", "Cancelar"}}) {
        ASSERT_TRUE(installQtTranslations(*app, QString::fromLatin1(c.code))) << c.code;
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                  QString::fromUtf8(c.cancel))
            << c.code;
    }
}

TEST(AppLook, DarkLookSetsTheStyleSheet) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    applyDarkLook(*app);
    EXPECT_TRUE(app->styleSheet().contains(QLatin1String("QFrame#mainBG")));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(40, 40, 40));
}

} // namespace
} // namespace lumivo
