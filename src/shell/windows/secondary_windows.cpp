// SPDX-License-Identifier: MIT
#include "secondary_windows.h"

#include "about_window.h"
#include "help_window.h"

#include <QWindow>

#include <utility>

namespace quenmarsh::shell {

namespace {

// Keeps at most one About and one Help window, building each on its first request and raising the
// same one afterwards. The QPointers become null by themselves when a window is destroyed, so a
// plain null test chooses between reuse and creation.
void bringUp(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

SecondaryWindows::SecondaryWindows(QWidget* owner) : owner_(owner) {}

void SecondaryWindows::setHelpPictureProvider(HelpPictureProvider pictures) {
    pictures_ = std::move(pictures);
}

frmAbout* SecondaryWindows::showAbout() {
    if (!about_) {
        about_ = new frmAbout(owner_);
    }
    bringUp(about_);
    return about_;
}

Form2* SecondaryWindows::showHelp() {
    if (!help_) {
        help_ = new Form2(pictures_, owner_);
    }
    bringUp(help_);
    return help_;
}

frmAbout* SecondaryWindows::aboutWindow() const {
    return about_;
}

Form2* SecondaryWindows::helpWindow() const {
    return help_;
}

bool SecondaryWindows::isOwnWindow(const QWidget* widget) const {
    if (!widget) {
        return false;
    }
    // Climbs to the top-level widget, so a control inside either window matches too.
    const QWidget* top = widget->window();
    return (about_ && top == about_) || (help_ && top == help_);
}

bool SecondaryWindows::isOwnWindow(const QWindow* window) const {
    // A window not yet made native has a null handle, which a null argument would otherwise match.
    if (!window) {
        return false;
    }
    return (about_ && about_->windowHandle() == window) ||
           (help_ && help_->windowHandle() == window);
}

} // namespace quenmarsh::shell
