// The share menu and the desktop services behind its entries.
//
// The desktop has no single sharing service; the menu offers what a Linux
// desktop can do with a picture: copy it, open it with the default image
// application, attach it to a new e-mail, or save a copy somewhere else.
#pragma once

#include <QString>
#include <optional>

class QImage;
class QWidget;

namespace lumivo {

enum class ShareService { Copy, OpenWithDefaultApp, Mail, SaveCopy };

// Shows the menu below `anchor` and returns the chosen entry, or nothing.
std::optional<ShareService> chooseShareService(QWidget* anchor);

// Puts the picture on the clipboard.
void copyImageToClipboard(const QImage& image);

// Starts the desktop's mail composer with the file attached. False when no
// composer could be started.
bool composeMailWithAttachment(const QString& file);

// Copies `from` to `to`. An existing file at `to` is replaced only once the
// whole copy is written; on failure it is left as it was.
bool copyFileReplacing(const QString& from, const QString& to);

} // namespace lumivo
