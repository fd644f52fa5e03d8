// The About box: the application's icon, name, version, description, licence
// and links to its web page and its help.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QMessageBox;
class QWidget;

namespace lumivo {

struct AboutLinks {
    QUrl webPage;
    QUrl help;
};

// A window-modal box on `parent`, deleted when closed; `text` gives the string
// table's text of a key. The caller shows it.
QMessageBox* makeAboutBox(QWidget* parent, const std::function<QString(const char* key)>& text,
                          const AboutLinks& links);

} // namespace lumivo
