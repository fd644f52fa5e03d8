#include "app/AppLook.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace lumivo {

namespace {

QColor grey(int level, double alpha = 1.0) {
    QColor c(level, level, level);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

const char* const kStyleSheet = R"(
QMainWindow { background: transparent; }
QMenuBar { background: transparent; color: rgba(255, 255, 255, 178); padding: 0 6px; }
QMenuBar::item { background: transparent; padding: 4px 8px; border-radius: 4px; }
QMenuBar::item:selected, QMenuBar::item:pressed { background: rgb(75, 75, 75); color: white; }
QMenu { background: rgb(40, 40, 40); color: white; border: 1px solid rgb(75, 75, 75); }
QMenu::item { padding: 5px 24px 5px 20px; }
QMenu::item:selected { background: rgb(75, 75, 75); }
QMenu::item:disabled { color: rgba(255, 255, 255, 90); }
QMenu::separator { height: 1px; background: rgb(75, 75, 75); margin: 4px 8px; }
lumivo--CustomTextField { border-radius: 8px; }
)";

} // namespace

void applyDarkLook(QApplication& app) {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    QPalette p;
    p.setColor(QPalette::Window, grey(40));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, grey(30));
    p.setColor(QPalette::AlternateBase, grey(45));
    p.setColor(QPalette::Text, grey(247));
    p.setColor(QPalette::Button, grey(60));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::ToolTipBase, grey(30));
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::PlaceholderText, grey(255, 0.5));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(90, 160, 230));
    p.setColor(QPalette::Disabled, QPalette::Text, grey(255, 0.35));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, grey(255, 0.35));
    p.setColor(QPalette::Disabled, QPalette::WindowText, grey(255, 0.35));
    QApplication::setPalette(p);
    app.setStyleSheet(QString::fromLatin1(kStyleSheet));
}

} // namespace lumivo
