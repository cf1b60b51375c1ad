// SPDX-License-Identifier: MIT
#include "startup.h"

#include "form1.h"
#include "splash_window.h"

#include "quenmarsh_version.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace quenmarsh::shell {

// Brings the program up in three steps. readCommandLine yields either an exit status or a file
// path, openOnceShown arranges for that path to be opened, and showSplashFirst holds the main
// window back until the splash emits proceed. openOnceShown must run before the window first gains
// focus, since that change triggers it. A guarded pointer makes proceed do nothing once the window
// is gone.
frmSplash* showSplashFirst(QWidget* mainWindow) {
    auto* splash = new frmSplash;
    QObject::connect(splash, &frmSplash::proceed, [target = QPointer<QWidget>(mainWindow)] {
        if (target)
            target->show();
    });
    splash->show();
    return splash;
}

namespace {

const char* const kUsage = "Usage: quenmarsh [FILE]\n"
                           "Edit the city terrain files (.psdl) of a racing game.\n"
                           "\n"
                           "  FILE           a terrain file to open once the main window is shown\n"
                           "  -h, --help     show this help and end\n"
                           "  -v, --version  show the version and end\n"
                           "\n"
                           "See also: man quenmarsh\n";

CommandLine failure(const QString& why) {
    return {2, QStringLiteral("quenmarsh: %1\nTry 'quenmarsh --help'.\n").arg(why), {}};
}

} // namespace

CommandLine readCommandLine(const QStringList& arguments, bool early) {
    QCommandLineParser parser;
    // Without this, -verbose would be split into letters and its v taken for --version.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    // parse() wants the program's name first.
    const bool parsed = parser.parse(QStringList{QStringLiteral("quenmarsh")} + arguments);
    // Tested before the parse result, so --help still answers beside an unknown option, and wins
    // over --version.
    if (parser.isSet(help))
        return {0, QString::fromLatin1(kUsage), {}};
    if (parser.isSet(version))
        return {0, QStringLiteral("quenmarsh %1\n").arg(QString::fromLatin1(kVersionText)), {}};
    // In `-platform xcb` this pass would otherwise report an unknown option and take xcb for a
    // file.
    if (early)
        return {};
    if (!parsed)
        return failure(parser.errorText());
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return failure(QStringLiteral("one terrain file at a time, not %1").arg(files.size()));
    return {std::nullopt, {}, files.value(0)};
}

void openOnceShown(Form1* form, const QString& path) {
    // Form1 runs its activation from the same signal, connected when it was
    // made, so before this; the open then waits for the events that
    // activation raised.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        qApp, &QGuiApplication::focusWindowChanged, form, [form, path, connection](QWindow* w) {
            // Focus also moves to other windows or to none. windowHandle() can be null too, so the
            // null test stops two nulls from matching.
            if (!w || w != form->windowHandle())
                return;
            // Disconnecting first keeps later activations from reopening the file. The handle is
            // shared because connect() returns it only after the lambda has copied it.
            QObject::disconnect(*connection);
            QTimer::singleShot(0, form, [form, path] { form->openFile(path); });
        });
}

} // namespace quenmarsh::shell
