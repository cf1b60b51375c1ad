// SPDX-License-Identifier: MIT
#pragma once

// Runs the built psdl tool for the end-to-end tests; the test target defines
// PSDL_EXECUTABLE as the tool's path.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace psdltest {

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// `childSetup` runs in the child just before psdl starts (to lower a resource
// limit, say). A run that does not end normally within a minute has exit code
// -1 and says so on err.
inline ToolRun runPsdl(const QStringList& arguments, std::function<void()> childSetup = {}) {
    QProcess process;
    if (childSetup)
        process.setChildProcessModifier(std::move(childSetup));
    process.start(QStringLiteral(PSDL_EXECUTABLE), arguments);
    ToolRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        run.err = "psdl did not finish normally";
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace psdltest
