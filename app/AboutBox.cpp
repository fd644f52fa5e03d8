#include "app/AboutBox.h"

#include "platform/qt/BundleResources.h"

#include <QIcon>
#include <QMessageBox>

namespace lumivo {

QMessageBox* makeAboutBox(QWidget* parent, const std::function<QString(const char* key)>& text,
                          const AboutLinks& links) {
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(text("ABOUT") + QLatin1Char(' ') + bundleName());
    const QString iconPath =
        pathForResource(QStringLiteral("icons/" LUMIVO_APP_ID), QStringLiteral("svg"));
    if (!iconPath.isEmpty()) {
        box->setIconPixmap(QIcon(iconPath).pixmap(64, 64));
    }
    QStringList linkItems;
    if (links.webPage.isValid() && !links.webPage.isEmpty()) {
        linkItems << QStringLiteral("<a href=\"%1\">%2</a>")
                         .arg(links.webPage.toString().toHtmlEscaped(), text("ABOUT_WEB_PAGE"));
    }
    if (links.help.isValid() && !links.help.isEmpty()) {
        linkItems << QStringLiteral("<a href=\"%1\">%2</a>")
                         .arg(links.help.toString().toHtmlEscaped(), text("HELP"));
    }
    box->setTextFormat(Qt::RichText);
    box->setText(QStringLiteral("<b>%1</b> %2").arg(bundleName(), bundleVersion()));
    box->setInformativeText(QStringLiteral("%1<br><br>%2<br><br>%3")
                                .arg(text("APP_DESC_LUMIVO").toHtmlEscaped(),
                                     text("ABOUT_LICENCE").toHtmlEscaped(),
                                     linkItems.join(QStringLiteral(" · "))));
    box->setTextInteractionFlags(Qt::TextBrowserInteraction);
    box->addButton(QMessageBox::Ok);
    return box;
}

} // namespace lumivo
