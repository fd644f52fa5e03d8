// An address counts as opened only when a program on the desktop takes it: an
// appstream: address without a software centre is not opened, whatever
// xdg-open's start reports.
#include "app/DesktopOpener.h"

#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>

namespace lumivo {
namespace {

TEST(DesktopOpener, SchemesWithoutAHandlerAreNotOpened) {
    struct Case {
        const char* url;
        const char* handler; // what the desktop names for the scheme
        bool opened;
        bool asked; // the desktop was asked about the scheme
    };
    const Case cases[] = {
        {"appstream:com.quillfen.lumivo", "", false, true},
        {"appstream:com.quillfen.lumivo", "org.gnome.Software.desktop", true, true},
        {"https://example.org/", "", true, false},
        {"file:///usr/share/lumivo/help/index.html", "", true, false},
        {"mailto:someone@example.org", "", true, false},
        {"", "anything.desktop", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        QStringList askedAbout;
        int opens = 0;
        const bool opened = openWithDesktop(
            QUrl(QString::fromLatin1(c.url)),
            [&](const QString& scheme) {
                askedAbout << scheme;
                return QString::fromLatin1(c.handler);
            },
            [&](const QUrl&) {
                ++opens;
                return true;
            });
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(opens, c.opened ? 1 : 0);
        EXPECT_EQ(!askedAbout.isEmpty(), c.asked);
    }
}

TEST(DesktopOpener, AProgramThatFailsToStartIsNotOpened) {
    EXPECT_FALSE(openWithDesktop(
        QUrl(QStringLiteral("https://example.org/")), [](const QString&) { return QString(); },
        [](const QUrl&) { return false; }));
}

} // namespace
} // namespace lumivo
