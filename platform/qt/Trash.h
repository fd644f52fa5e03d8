// The trash test: is a file inside the user's trash?
//
// The user's trash is the XDG trash, $XDG_DATA_HOME/Trash (by default
// ~/.local/share/Trash). Trash folders that the desktop keeps on other volumes
// ($topdir/.Trash/$uid and $topdir/.Trash-$uid) count too. Symbolic links are
// resolved, so a link into the trash is in the trash.
#pragma once

#include <QString>

namespace lumivo {

// The user's XDG trash folder (it need not exist).
QString userTrashDirectory();

// True when the path lies inside a trash folder of the user (the folder itself
// included).
bool isInUserTrash(const QString& path);

} // namespace lumivo
