// SPDX-License-Identifier: MIT
#pragma once

// How the program comes up: the splash window first, and the main window
// once the user clicks it. A key on the splash closes it without the main
// window, which ends the program when nothing else is open.
//
// The command line: `quenmarsh [FILE]`. FILE is opened once the main window
// is shown, exactly as Open with that path would; --help and --version print
// and end the program before anything needs a display.

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace quenmarsh::shell {

class Form1;
class frmSplash;

// Shows the splash; a click on it shows `mainWindow`. The splash deletes
// itself when it closes.
frmSplash* showSplashFirst(QWidget* mainWindow);

// What the command line asks for.
struct CommandLine {
    // Set when the program ends at once: the status, and what it prints
    // (on standard output for status 0, on standard error otherwise).
    std::optional<int> exitStatus;
    QString text;
    QString file; // empty without one
};

// Reads the arguments after the program's name. `early` is for the call made
// before the toolkit has taken its own options (-platform, -style and the
// like): it answers --help and --version only and lets everything else by.
CommandLine readCommandLine(const QStringList& arguments, bool early);

// Opens `path` in `form` through its Open steps once the window has become
// active for the first time, after its first activation has set it up.
void openOnceShown(Form1* form, const QString& path);

} // namespace quenmarsh::shell
