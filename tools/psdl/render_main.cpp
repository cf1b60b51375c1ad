// psdl-render: what `psdl render` runs. psdl starts it as
// `psdl-render render ARGUMENTS...` with its own program name first; run by
// hand, `psdl-render ARGUMENTS...` does the same.

#include "subcommands.h"

#include "quenmarsh_version.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char* argv[]) {
    // As in psdl: past a file size limit a write fails with an error we report.
    std::signal(SIGXFSZ, SIG_IGN);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("psdl"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(quenmarsh::kVersionText));

    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("render"))
        arguments.removeFirst();
    return psdltool::runRender(arguments);
}
