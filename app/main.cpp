// Lumivo: one-photo enhancement for the Linux desktop.
#include "app/AppDelegate.h"
#include "app/AppLook.h"
#include "app/DesktopOpener.h"
#include "platform/LocalizedStrings.h"
#include "platform/qt/BundleResources.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(lumivo::bundleName());
    QCoreApplication::setApplicationName(lumivo::bundleName());
    QCoreApplication::setApplicationVersion(lumivo::bundleVersion());
    QGuiApplication::setApplicationDisplayName(lumivo::bundleName());
    QGuiApplication::setDesktopFileName(QStringLiteral(LUMIVO_APP_ID));
    // The program ends when its main window has closed, not on the platform's
    // last-window rule.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Enhance one photo."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("photo"), QStringLiteral("The photo to open."),
                                 QStringLiteral("[photo]"));
    parser.process(app);

    // An address counts as opened only when a program on the desktop takes it.
    lumivo::useDesktopOpener();
    lumivo::applyDarkLook(app);
    // Qt's own texts (file dialogs, standard buttons) in the string table's language.
    lumivo::installQtTranslations(
        app, QString::fromStdString(lumivo::LocalizedStrings::languageCode(
                 lumivo::LocalizedStrings::preferredLanguageFromEnvironment())));
    lumivo::AppDelegate delegate;
    delegate.applicationDidFinishLaunching(parser.positionalArguments());
    return QApplication::exec();
}
