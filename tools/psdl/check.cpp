// SPDX-License-Identifier: MIT
#include "subcommands.h"
#include "tool_support.h"

#include <limits>

namespace psdltool {

// Loads the named terrain files in turn and prints one result line for each, going on past
// failures. A load that returns an error changes the exit status, which is handed back after the
// last file.
int runCheck(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Load each terrain file as the editor does and print \"FILE: ok\" or "
                       "\"FILE: \" and the reason it does not load. The exit status is 1 when "
                       "any file fails."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The terrain files."),
                                 QStringLiteral("FILE..."));
    if (auto status = parseSubcommand(parser, QStringLiteral("check"), arguments, 1,
                                      std::numeric_limits<qsizetype>::max()))
        return *status;

    int status = kSuccess;
    for (const QString& path : parser.positionalArguments()) {
        // One at a time, so memory stays that of the largest file.
        LoadedTerrain terrain;
        if (auto error = loadTerrainFile(path, terrain, false)) {
            printOut(QStringLiteral("%1: %2").arg(path, *error));
            // Nothing sets this back to success: with a bad file followed by a good one, both
            // lines print and the result is still kFileFailed.
            status = kFileFailed;
        } else {
            printOut(QStringLiteral("%1: ok").arg(path));
        }
    }
    return status;
}

} // namespace psdltool
