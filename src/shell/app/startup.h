#pragma once

// How the program comes up: the splash window first, and the main window
// once the user clicks it. A key on the splash closes it without the main
// window, which ends the program when nothing else is open.

class QWidget;

namespace quenmarsh::shell {

class frmSplash;

// Shows the splash; a click on it shows `mainWindow`. The splash deletes
// itself when it closes.
frmSplash* showSplashFirst(QWidget* mainWindow);

} // namespace quenmarsh::shell
