#include "app/AppLook.h"

#include "widgets/LookResources.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QStyleFactory>
#include <QTranslator>

namespace lumivo {

namespace {

QColor grey(int level, double alpha = 1.0) {
    QColor c(level, level, level);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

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
    p.setColor(QPalette::Highlight, QColor(97, 195, 167));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(90, 160, 230));
    p.setColor(QPalette::Disabled, QPalette::Text, grey(255, 0.35));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, grey(255, 0.35));
    p.setColor(QPalette::Disabled, QPalette::WindowText, grey(255, 0.35));
    QApplication::setPalette(p);
    app.setStyleSheet(lookStyleSheet());
}

bool installQtTranslations(QApplication& app, const QString& languageCode) {
    if (languageCode.isEmpty() || languageCode == QLatin1String("en")) {
        return false;
    }
    // The locale of a bare language code is its main country (pt: Brazil), whose
    // file qtbase_pt_BR.qm Qt ships for Portuguese.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(languageCode), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace lumivo
