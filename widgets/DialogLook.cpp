#include "widgets/DialogLook.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <QTreeView>
#include <QWidget>
#include <algorithm>

namespace lumivo {

void giveAlertTheApplicationIcon(QMessageBox& box) {
    const QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) {
        box.setIcon(QMessageBox::NoIcon);
        return;
    }
    box.setIconPixmap(icon.pixmap(64, 64));
}

void sizeFileDialog(QFileDialog& dialog, const QWidget* near) {
    QSize size(920, 600);
    const QScreen* screen = near != nullptr ? near->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QSize free = screen->availableGeometry().size() * 9 / 10;
        size = size.boundedTo(free);
    }
    dialog.resize(size.expandedTo(dialog.minimumSizeHint()));
    // The detail list: the name takes what the size, type and date leave, and
    // those are wide enough to be read whole.
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::Interactive);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        const QFontMetrics metrics = list->fontMetrics();
        const int widths[] = {metrics.horizontalAdvance(QStringLiteral("000.00 MiB")),
                              metrics.horizontalAdvance(QStringLiteral("JPEG XL Image")),
                              metrics.horizontalAdvance(QStringLiteral("00/00/0000 00:00 AM"))};
        for (int column = 1; column < header->count() && column <= 3; ++column) {
            header->resizeSection(column, widths[column - 1] + 24);
        }
    }
}

} // namespace lumivo
