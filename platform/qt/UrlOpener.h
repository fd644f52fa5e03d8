// Opening web addresses with the desktop's default handler.
#pragma once

#include <QUrl>
#include <functional>

namespace lumivo {

// Opens the address with the desktop's default application (QDesktopServices).
// Returns true when the desktop reports that it was opened; an empty or invalid
// address is not opened.
bool openURL(const QUrl& url);

// Replaces the opener for the rest of the process (tests); an empty function
// restores the desktop's.
void setURLOpener(std::function<bool(const QUrl&)> opener);

} // namespace lumivo
