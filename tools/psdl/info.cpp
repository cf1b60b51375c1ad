// SPDX-License-Identifier: MIT
#include "subcommands.h"
#include "tool_support.h"

namespace psdltool {

// Loads the file and prints its rows as they stand: the totals are not counted here but come ready
// in list2, the rows that the dump calls List2.
int runInfo(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Show the four totals the editor lists for a terrain file, and the "
                       "file's size in bytes."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The terrain file."));
    if (auto status = parseSubcommand(parser, QStringLiteral("info"), arguments, 1, 1))
        return *status;

    const QString path = parser.positionalArguments().constFirst();
    LoadedTerrain terrain;
    // The loader reports its own failure, so only the status is left to return.
    if (!loadTerrainFileOrReport(path, terrain, true))
        return kFileFailed;
    for (const std::string& row : terrain.rows.list2)
        printOut(fromBytes(row));
    // The cast picks one definite overload of arg() whatever integer type fileSize has.
    printOut(QStringLiteral("FileSize = %1").arg(static_cast<qulonglong>(terrain.fileSize)));
    return kSuccess;
}

} // namespace psdltool
