// Alerts show the application's icon or none (never the style's generic
// drawings), and file dialogs open large enough to read their details.
#include "tests/support/QtAppEnvironment.h"
#include "widgets/DialogLook.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTreeView>
#include <gtest/gtest.h>

LUMIVO_QT_TEST_APPLICATION(QApplication);

namespace lumivo {
namespace {

TEST(DialogLook, AlertsShowTheApplicationIconOrNone) {
    QApplication::setWindowIcon(QIcon());
    QMessageBox plain(QMessageBox::Warning, QStringLiteral("t"), QStringLiteral("m"));
    giveAlertTheApplicationIcon(plain);
    EXPECT_EQ(plain.icon(), QMessageBox::NoIcon);
    EXPECT_TRUE(plain.iconPixmap().isNull());

    QPixmap red(64, 64);
    red.fill(Qt::red);
    QApplication::setWindowIcon(QIcon(red));
    QMessageBox branded(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("m"));
    giveAlertTheApplicationIcon(branded);
    const QImage shown = branded.iconPixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
    QApplication::setWindowIcon(QIcon());
}

TEST(DialogLook, FileDialogsFitTheScreenAndShowWholeDetails) {
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    sizeFileDialog(dialog, nullptr);
    const QSize free = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_LE(dialog.width(), std::max(free.width() * 9 / 10, dialog.minimumSizeHint().width()));
    EXPECT_LE(dialog.height(), std::max(free.height() * 9 / 10, dialog.minimumSizeHint().height()));
    EXPECT_GE(dialog.width(), std::min(900, free.width() * 9 / 10));

    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    const QFontMetrics metrics = list->fontMetrics();
    // A size, a type and a date as the dialog writes them are read whole.
    const QString samples[] = {QStringLiteral("997.35 KiB"), QStringLiteral("JPEG image"),
                               QStringLiteral("10 Dec 2021 22:53:32")};
    for (int column = 1; column <= 3; ++column) {
        EXPECT_GT(list->header()->sectionSize(column),
                  metrics.horizontalAdvance(samples[column - 1]))
            << "column " << column;
    }
}

} // namespace
} // namespace lumivo
