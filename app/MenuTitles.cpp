#include "app/MenuTitles.h"

namespace lumivo {

MenuTitles menuTitles(const std::function<QString(const char* key)>& lookup,
                      const QString& bundleName) {
    MenuTitles t;
    t.open = lookup("OPEN");
    t.deleteItem = lookup("DELETE");
    t.save = lookup("SAVE") + QStringLiteral("...");
    t.saveAs = lookup("SAVE_AS") + QStringLiteral("...");
    t.rateUs = lookup("RATEUS_TITLE");
    t.close = lookup("CLOSE");
    t.file = lookup("FILE");
    t.help = lookup("HELP");
    t.about = lookup("ABOUT") + QLatin1Char(' ') + bundleName;
    t.quit = lookup("QUIT");
    t.helpItem = bundleName + QLatin1Char(' ') + lookup("HELP");
    t.recommendedApps = lookup("RECOMMENDED_APPS");
    t.edit = lookup("EDIT");
    t.undo = lookup("UNDO");
    t.redo = lookup("REDO");
    return t;
}

} // namespace lumivo
