// SPDX-License-Identifier: MIT
#include "form1.h"
#include "live_help_pictures.h"
#include "program_identity.h"
#include "startup.h"
#include "twips.h"

#include "quenmarsh_version.h"

#include <QApplication>
#include <QIcon>
#include <QStringList>

#include <csignal>
#include <cstdio>

namespace {

QStringList argumentsOf(int argc, char* argv[]) {
    QStringList out;
    for (int i = 1; i < argc; ++i)
        out << QString::fromLocal8Bit(argv[i]);
    return out;
}

// Prints what the command line asked for; true when the program ends here.
bool ends(const quenmarsh::shell::CommandLine& line, int& status) {
    if (!line.exitStatus)
        return false;
    std::fputs(line.text.toLocal8Bit().constData(), *line.exitStatus == 0 ? stdout : stderr);
    status = *line.exitStatus;
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    // Writing past a file-size limit must fail the save with a message, not
    // kill the program with the document in it.
    std::signal(SIGXFSZ, SIG_IGN);

    // --help and --version need no display: they are answered before the
    // toolkit looks for one.
    int status = 0;
    if (ends(quenmarsh::shell::readCommandLine(argumentsOf(argc, argv), true), status))
        return status;

    QApplication app(argc, argv);
    // The toolkit has taken its own options out of argv by now.
    const quenmarsh::shell::CommandLine line =
        quenmarsh::shell::readCommandLine(argumentsOf(argc, argv), false);
    if (ends(line, status))
        return status;
    Q_INIT_RESOURCE(pictures);
    quenmarsh::shell::applyProgramIdentity();
    QApplication::setOrganizationName(QString::fromLatin1(quenmarsh::kProgramTitle));
    QGuiApplication::setDesktopFileName(QStringLiteral("quenmarsh"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/quenmarsh.svg")));
    quenmarsh::shell::installFontSubstitutes();

    quenmarsh::shell::Form1 form;
    form.setHelpPictureProvider(quenmarsh::shell::liveHelpPictures());
    if (!line.file.isEmpty())
        quenmarsh::shell::openOnceShown(&form, line.file);
    quenmarsh::shell::showSplashFirst(&form);
    return app.exec();
}
