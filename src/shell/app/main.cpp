#include "form1.h"
#include "twips.h"

#include "quenmarsh_version.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(pictures);
    QApplication::setOrganizationName(QString::fromLatin1(quenmarsh::kProgramTitle));
    QApplication::setApplicationName(QString::fromLatin1(quenmarsh::kProgramTitle));
    QApplication::setApplicationVersion(QString::fromLatin1(quenmarsh::kVersionText));
    QGuiApplication::setDesktopFileName(QStringLiteral("quenmarsh"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/quenmarsh.svg")));
    quenmarsh::shell::installFontSubstitutes();

    // The splash window will come first once it exists; until then the editor
    // opens straight into its main window.
    quenmarsh::shell::Form1 form;
    form.show();
    return app.exec();
}
