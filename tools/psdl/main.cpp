// SPDX-License-Identifier: MIT
// psdl: terrain files from the command line, for modders' scripts.

#include "subcommands.h"
#include "tool_support.h"

#include "quenmarsh_version.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <exception>
#include <new>

using namespace psdltool;

namespace {

QString commandList() {
    QString text = QStringLiteral("\nCommands:\n");
    for (const Subcommand& c : subcommands())
        text +=
            QStringLiteral("  %1 %2\n      %3\n")
                .arg(QLatin1String(c.name), QLatin1String(c.synopsis), QLatin1String(c.summary));
    text += QStringLiteral("\n'psdl COMMAND --help' describes a command's options.\n");
    return text;
}

} // namespace

int main(int argc, char* argv[]) {
    // Past a file size limit a write should fail with an error we report,
    // not end the program halfway through a save.
    std::signal(SIGXFSZ, SIG_IGN);
    // A standard stream that was closed must not become whatever file is
    // opened next: output meant for it would land in a saved file. Put a
    // /dev/null of the wrong direction there, so writes to it fail and are
    // reported.
    for (int fd : {0, 1, 2}) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int placeholder = ::open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
            if (placeholder >= 0 && placeholder != fd) {
                ::dup2(placeholder, fd);
                ::close(placeholder);
            }
        }
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("psdl"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(quenmarsh::kVersionText));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Inspect, check, edit, compare, render and generate terrain files (.psdl)."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("What to do (below)."));
    parser.addPositionalArgument(QStringLiteral("arguments"),
                                 QStringLiteral("The command's arguments and options."),
                                 QStringLiteral("[arguments...]"));
    // Everything after the command belongs to the command.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);

    if (!parser.parse(QCoreApplication::arguments())) {
        printError(parser.errorText() + QStringLiteral("\nTry 'psdl --help'."));
        return kBadUsage;
    }
    if (parser.isSet(version))
        parser.showVersion(); // exits with status 0
    if (parser.isSet(help)) {
        printOutRaw((helpText(parser) + commandList()).toUtf8());
        if (const auto problem = finishOutput()) {
            printError(QStringLiteral("cannot write to standard output: %1").arg(*problem));
            return kOutputFailed;
        }
        return kSuccess;
    }

    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        printError(QStringLiteral("no command given\nTry 'psdl --help'."));
        return kBadUsage;
    }
    const QString name = positional.takeFirst();
    for (const Subcommand& c : subcommands()) {
        if (name != QLatin1String(c.name))
            continue;
        int status = kFileFailed;
        // No exception ends a command: memory that runs short is a failure
        // like any other, with a message and nothing half written.
        try {
            status = c.run(positional);
        } catch (const std::bad_alloc&) {
            printError(QStringLiteral("%1: there is not enough memory for this command").arg(name));
        } catch (const std::exception& e) {
            printError(QStringLiteral("%1: %2").arg(name, QString::fromLocal8Bit(e.what())));
        }
        // Output that did not reach its file is no success. diff(1) uses 2
        // for any trouble, and so does ours.
        if (const auto problem = finishOutput()) {
            printError(
                QStringLiteral("%1: cannot write to standard output: %2").arg(name, *problem));
            return name == QLatin1String("diff") ? kBadUsage : kOutputFailed;
        }
        return status;
    }
    printError(QStringLiteral("unknown command '%1'\nTry 'psdl --help'.").arg(name));
    return kBadUsage;
}
