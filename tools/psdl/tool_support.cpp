#include "tool_support.h"

#include "file_io.h"
#include "psdl_writer.h"

#include <QCoreApplication>

#include <cstdio>
#include <span>

namespace psdltool {

void printOutRaw(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
}

void printOut(const QString& text) {
    printOutRaw(text.toUtf8() + '\n');
}

void printError(const QString& text) {
    const QByteArray line = QStringLiteral("psdl: %1\n").arg(text).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
}

std::optional<int> parseSubcommand(QCommandLineParser& parser, const QString& command,
                                   const QStringList& arguments, qsizetype minPositional,
                                   qsizetype maxPositional) {
    const QCommandLineOption help = parser.addHelpOption();
    if (!parser.parse(QStringList{QStringLiteral("psdl")} + arguments)) {
        printError(
            QStringLiteral("%1: %2\nTry 'psdl %1 --help'.").arg(command, parser.errorText()));
        return kBadUsage;
    }
    if (parser.isSet(help)) {
        // Qt's usage line names only the program; put the subcommand in it.
        QString text = parser.helpText();
        const QString program = QCoreApplication::arguments().value(0);
        const qsizetype at = text.indexOf(program);
        if (at >= 0)
            text.insert(at + program.size(), QLatin1Char(' ') + command);
        printOutRaw(text.toUtf8());
        return kSuccess;
    }
    const qsizetype count = parser.positionalArguments().size();
    if (count < minPositional || count > maxPositional) {
        printError(QStringLiteral("%1: %2\nTry 'psdl %1 --help'.")
                       .arg(command, count < minPositional ? QStringLiteral("missing argument")
                                                           : QStringLiteral("too many arguments")));
        return kBadUsage;
    }
    return std::nullopt;
}

std::optional<QString> loadTerrainFile(const QString& path, LoadedTerrain& out, bool buildRows) {
    if (auto error = quenmarsh::shell::readWholeFile(path, out.bytes))
        return error->reason;
    quenmarsh::LoadOptions options;
    options.buildRows = buildRows;
    quenmarsh::LoadResult result = quenmarsh::readTerrain(out.bytes.span(), out.doc, options);
    if (!result.ok())
        return QString::fromStdString(result.error->message);
    out.rows = std::move(result.rows);
    return std::nullopt;
}

bool loadTerrainFileOrReport(const QString& path, LoadedTerrain& out, bool buildRows) {
    if (auto error = loadTerrainFile(path, out, buildRows)) {
        printError(QStringLiteral("%1: %2").arg(path, *error));
        return false;
    }
    return true;
}

int saveComposed(const QString& source, const LoadedTerrain& loaded,
                 const quenmarsh::TerrainDocument& doc, const QString& destination) {
    const quenmarsh::ComposeResult composed = quenmarsh::composeSave(loaded.bytes.span(), doc);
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
