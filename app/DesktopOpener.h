// Opening addresses with the desktop's programs, knowing whether one opened.
//
// Qt hands every address to xdg-open and reports success once xdg-open has
// started, even when xdg-open then finds no program for the address (exit
// code 3 for an appstream: address on a desktop without a software centre).
// For schemes other than the web's, files and mail, the desktop is first asked
// whether a program handles the scheme.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace lumivo {

// The desktop file of the program that handles `scheme` (xdg-mime's default
// for x-scheme-handler/<scheme>), or an empty string for none.
QString schemeHandler(const QString& scheme);

// Opens `url` with `open` unless its scheme needs a handler and `handlerFor`
// names none; true when it was handed to a program.
bool openWithDesktop(const QUrl& url, const std::function<QString(const QString&)>& handlerFor,
                     const std::function<bool(const QUrl&)>& open);

// The process's URL opener (platform/qt/UrlOpener): the desktop's, with the
// scheme check above.
void useDesktopOpener();

} // namespace lumivo
