// SPDX-License-Identifier: MIT
#include "subcommands.h"
#include "tool_support.h"

namespace psdltool {

// Loads SRC without its list rows and hands the document back to the saver unchanged; a step that
// fails reports why and its status ends the command.
int runResave(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Load SRC and write to DST exactly what the editor's Save writes for the "
                       "unedited file. DST may be SRC itself; it is replaced only once the new "
                       "file is complete."));
    parser.addPositionalArgument(QStringLiteral("SRC"),
                                 QStringLiteral("The terrain file to load."));
    parser.addPositionalArgument(QStringLiteral("DST"), QStringLiteral("Where to save it."));
    if (auto status = parseSubcommand(parser, QStringLiteral("resave"), arguments, 2, 2))
        return *status;

    // Both at() calls are valid because parseSubcommand was told to accept exactly two positional
    // arguments.
    const QString source = parser.positionalArguments().at(0);
    const QString destination = parser.positionalArguments().at(1);
    LoadedTerrain terrain;
    // The rows are not asked for, since saving uses only the document and the source file.
    if (!loadTerrainFileOrReport(source, terrain, false))
        return kFileFailed;
    return saveComposed(source, terrain, terrain.doc, destination);
}

} // namespace psdltool
