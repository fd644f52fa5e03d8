// The titles of the main menu's entries, from the string table.
#pragma once

#include <QString>
#include <functional>

namespace lumivo {

struct MenuTitles {
    QString open, deleteItem, save, saveAs, rateUs, close, file, help, about, quit, helpItem,
        recommendedApps, edit, undo, redo;
};

// `lookup` gives the text for a key; `bundleName` is the application's name.
MenuTitles menuTitles(const std::function<QString(const char* key)>& lookup,
                      const QString& bundleName);

} // namespace lumivo
