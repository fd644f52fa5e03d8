#include "platform/qt/ShareMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QSaveFile>
#include <QWidget>

namespace lumivo {

std::optional<ShareService> chooseShareService(QWidget* anchor) {
    const auto tr = [](const char* text) { return QCoreApplication::translate("ShareMenu", text); };
    QMenu menu(anchor);
    QAction* copy = menu.addAction(tr("Copy image"));
    QAction* open = menu.addAction(tr("Open with the default image application"));
    QAction* mail = menu.addAction(tr("Send by e-mail"));
    QAction* saveCopy = menu.addAction(tr("Save a copy…"));
    const QPoint below =
        anchor != nullptr ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QPoint();
    const QAction* picked = menu.exec(below);
    if (picked == copy) {
        return ShareService::Copy;
    }
    if (picked == open) {
        return ShareService::OpenWithDefaultApp;
    }
    if (picked == mail) {
        return ShareService::Mail;
    }
    if (picked == saveCopy) {
        return ShareService::SaveCopy;
    }
    return std::nullopt;
}

void copyImageToClipboard(const QImage& image) {
    QApplication::clipboard()->setImage(image);
}

bool composeMailWithAttachment(const QString& file) {
    // The file is one argument of its own: no shell sees it.
    return QProcess::startDetached(QStringLiteral("xdg-email"), {QStringLiteral("--attach"), file});
}

bool copyFileReplacing(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError) {
        return false;
    }
    // QSaveFile writes beside the target and renames over it on commit.
    QSaveFile target(to);
    return target.open(QIODevice::WriteOnly) && target.write(bytes) == bytes.size() &&
           target.commit();
}

} // namespace lumivo
