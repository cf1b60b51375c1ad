#pragma once

// What the subcommands share: exit statuses, output, argument parsing and
// loading a terrain file.

#include "file_io.h"
#include "psdl_reader.h"
#include "terrain_document.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

namespace psdltool {

enum ExitStatus : int {
    kSuccess = 0,
    kFileFailed = 1, // a file could not be loaded or saved
    kBadUsage = 2,
};

void printOut(const QString& text); // text and a line break on stdout
void printOutRaw(const QByteArray& bytes);
void printError(const QString& text); // "psdl: " text and a line break on stderr

// Parses a subcommand's arguments with `parser`, which the caller has given
// its options and positional arguments. Empty when the subcommand should go
// on; otherwise the exit status (its help was shown, or the usage is wrong
// and has been reported).
std::optional<int> parseSubcommand(QCommandLineParser& parser, const QString& command,
                                   const QStringList& arguments, qsizetype minPositional,
                                   qsizetype maxPositional);

struct LoadedTerrain {
    quenmarsh::shell::FileBytes bytes;
    quenmarsh::TerrainDocument doc;
    quenmarsh::LoadRows rows;
};

// Reads and loads a terrain file. Empty on success; otherwise the reason,
// without the file's name.
std::optional<QString> loadTerrainFile(const QString& path, LoadedTerrain& out, bool buildRows);

// The same for a command that stops at the first file it cannot load: the
// reason goes to stderr ("psdl: FILE: reason") and the result is false.
bool loadTerrainFileOrReport(const QString& path, LoadedTerrain& out, bool buildRows);

// Writes to `destination` what the editor's Save writes for the loaded
// source with the vertex tables of `doc`, composed in memory from the bytes
// read at load (so the destination may be the source itself) and written
// atomically. Failures go to stderr; the result is the exit status.
int saveComposed(const QString& source, const LoadedTerrain& loaded,
                 const quenmarsh::TerrainDocument& doc, const QString& destination);

// Texture names and list rows are bytes, one character each.
inline QString fromBytes(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace psdltool
