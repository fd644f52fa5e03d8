#include "app/AppLook.h"

#include "platform/qt/BundleResources.h"
#include "widgets/LookResources.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTranslator>

namespace lumivo {

namespace {

QColor grey(int level, double alpha = 1.0) {
    QColor c(level, level, level);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

// Fusion with dialog buttons that say what they do in words only: the
// platform theme's small pictures beside them (a red cross on Cancel,
// coloured balls on Yes and No) are not part of Lumivo's look.
class WordsOnlyButtons : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) {
            return 0;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void applyDarkLook(QApplication& app) {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        // The application takes ownership of the style, the style of Fusion.
        QApplication::setStyle(new WordsOnlyButtons(fusion));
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
    // The window's icon, which the alerts show too.
    const QString icon =
        pathForResource(QStringLiteral("icons/" LUMIVO_APP_ID), QStringLiteral("svg"));
    if (!icon.isEmpty()) {
        QApplication::setWindowIcon(QIcon(icon));
    }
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
