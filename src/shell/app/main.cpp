#include "form1.h"
#include "live_help_pictures.h"
#include "program_identity.h"
#include "startup.h"
#include "twips.h"

#include "quenmarsh_version.h"

#include <QApplication>
#include <QIcon>

#include <csignal>

int main(int argc, char* argv[]) {
    // Writing past a file-size limit must fail the save with a message, not
    // kill the program with the document in it.
    std::signal(SIGXFSZ, SIG_IGN);

    QApplication app(argc, argv);
    Q_INIT_RESOURCE(pictures);
    quenmarsh::shell::applyProgramIdentity();
    QApplication::setOrganizationName(QString::fromLatin1(quenmarsh::kProgramTitle));
    QGuiApplication::setDesktopFileName(QStringLiteral("quenmarsh"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/quenmarsh.svg")));
    quenmarsh::shell::installFontSubstitutes();

    quenmarsh::shell::Form1 form;
    form.setHelpPictureProvider(quenmarsh::shell::liveHelpPictures());
    quenmarsh::shell::showSplashFirst(&form);
    return app.exec();
}
