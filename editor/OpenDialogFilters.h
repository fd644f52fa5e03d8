// The open dialog's list of file types, made from the one table of the
// formats Lumivo reads (imagefiles/PhotoFormats.h): "All photos" first, then
// one entry per format family, then "All files".
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace lumivo {

// Name filters in QFileDialog's form, "Title (*.a *.A *.b ...)". `localized`
// gives the string-table text of a key (ALL_PHOTOS, ALL_FILES, CAMERA_RAW).
QStringList openDialogNameFilters(const std::function<QString(const char* key)>& localized);

} // namespace lumivo
