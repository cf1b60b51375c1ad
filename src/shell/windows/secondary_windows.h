// SPDX-License-Identifier: MIT
#pragma once

// The About and Help windows as the main window's "About" and "Help" commands
// see them: created on demand, shown without blocking, shown again as they
// were after "Ok" or "Close", created anew after their frame's close button
// destroyed them.
//
// Both are tool windows owned by the main window passed in: they stay out of
// the task bar, stay above the main window, and go with it, so closing the
// main window ends the program even while one of them is open.

#include "help_pictures.h"

#include <QPointer>

class QWidget;
class QWindow;

namespace quenmarsh::shell {

class Form2;
class frmAbout;

class SecondaryWindows {
public:
    explicit SecondaryWindows(QWidget* owner = nullptr);

    // Used for help windows created from now on.
    void setHelpPictureProvider(HelpPictureProvider pictures);

    frmAbout* showAbout();
    Form2* showHelp();

    // The window while it exists (shown or hidden), otherwise null.
    frmAbout* aboutWindow() const;
    Form2* helpWindow() const;

    // True for the About or Help window or anything inside them, so the main
    // window can tell that the user came back from one of them.
    bool isOwnWindow(const QWidget* widget) const;
    bool isOwnWindow(const QWindow* window) const;

private:
    QPointer<QWidget> owner_;
    QPointer<frmAbout> about_;
    QPointer<Form2> help_;
    HelpPictureProvider pictures_;
};

} // namespace quenmarsh::shell
