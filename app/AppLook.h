// The application's look: a dark palette and the look's style sheet for every
// window, and Qt's own translations (file dialogs, standard buttons) in the
// language of the string table.
#pragma once

class QApplication;
class QString;

namespace lumivo {

void applyDarkLook(QApplication& app);

// Installs Qt's translations ("qtbase_<language>") for a language code such as
// "de" or "pt"; English needs none. True when a translation was installed.
bool installQtTranslations(QApplication& app, const QString& languageCode);

} // namespace lumivo
