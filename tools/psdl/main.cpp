// psdl: terrain files from the command line, for modders' scripts.

#include "subcommands.h"
#include "tool_support.h"

#include "quenmarsh_version.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>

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

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("psdl"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(quenmarsh::kVersionText));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Inspect, check, edit, compare, render and generate terrain files (.psdl)."));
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
        printOutRaw((parser.helpText() + commandList()).toUtf8());
        return kSuccess;
    }

    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        printError(QStringLiteral("no command given\nTry 'psdl --help'."));
        return kBadUsage;
    }
    const QString name = positional.takeFirst();
    for (const Subcommand& c : subcommands()) {
        if (name == QLatin1String(c.name))
            return c.run(positional);
    }
    printError(QStringLiteral("unknown command '%1'\nTry 'psdl --help'.").arg(name));
    return kBadUsage;
}
