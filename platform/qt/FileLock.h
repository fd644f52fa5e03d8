// Whether a file is locked against changes: on Linux, the immutable attribute
// (chattr +i), which even its owner must clear before the file can be written,
// renamed or deleted.
#pragma once

#include <QString>

namespace lumivo {

// True when the file at `path` carries the immutable attribute. False for a
// file that cannot be opened or a file system without the attribute.
bool isLockedFile(const QString& path);

} // namespace lumivo
