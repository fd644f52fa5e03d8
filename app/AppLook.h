// The application's dark look: a dark palette for dialogs and menus.
#pragma once

class QApplication;

namespace lumivo {

void applyDarkLook(QApplication& app);

} // namespace lumivo
