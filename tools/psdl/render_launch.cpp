#include "subcommands.h"
#include "tool_support.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace psdltool {

// Drawing needs the graphics libraries, and linking them would slow the
// start of every psdl command; so the drawing is the program psdl-render,
// built and installed beside psdl, and `psdl render` becomes that program in
// this very process: same arguments, output and exit status.
int runRender(const QStringList& arguments) {
    const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/psdl-render");
    QList<QByteArray> words;
    // The helper's own messages then name the command as it was typed.
    words << QCoreApplication::arguments().value(0).toLocal8Bit() << QByteArrayLiteral("render");
    for (const QString& a : arguments)
        words << a.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    std::fflush(stdout);
    const QByteArray program = QFile::encodeName(helper);
    ::execv(program.constData(), argv.data());
    printError(QStringLiteral("render: cannot start %1: %2")
                   .arg(helper, QString::fromLocal8Bit(std::strerror(errno))));
    return kFileFailed;
}

} // namespace psdltool
