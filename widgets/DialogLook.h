// How Lumivo's alerts and file dialogs look: alerts carry the application's
// icon (or none) rather than the style's generic question and warning
// drawings, and file dialogs open at a size that shows whole names.
#pragma once

class QFileDialog;
class QMessageBox;
class QWidget;

namespace lumivo {

// Gives `box` the application's window icon, or no icon when none is set.
void giveAlertTheApplicationIcon(QMessageBox& box);

// Sizes `dialog` to 920 x 600, or to nine tenths of the screen's free area
// when that is smaller. `near` (may be null) chooses the screen.
void sizeFileDialog(QFileDialog& dialog, const QWidget* near);

} // namespace lumivo
