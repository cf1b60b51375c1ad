#include "subcommands.h"
#include "tool_support.h"

#include "file_io.h"
#include "psdl_writer.h"

namespace psdltool {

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

    const QString source = parser.positionalArguments().at(0);
    const QString destination = parser.positionalArguments().at(1);
    LoadedTerrain terrain;
    if (!loadTerrainFileOrReport(source, terrain, false))
        return kFileFailed;
    // The whole result is composed in memory from the bytes read at load, so
    // saving onto the source reads nothing it has already overwritten.
    const quenmarsh::ComposeResult composed =
        quenmarsh::composeSave(terrain.bytes.span(), terrain.doc);
    if (!composed.ok()) {
        printError(
            QStringLiteral("%1: %2").arg(source, QString::fromStdString(composed.error->message)));
        return kFileFailed;
    }
    if (auto error = quenmarsh::shell::writeFileAtomically(destination, composed.bytes)) {
        printError(error->message);
        return kFileFailed;
    }
    return kSuccess;
}

} // namespace psdltool
