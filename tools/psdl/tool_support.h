// SPDX-License-Identifier: MIT
#pragma once

// What the subcommands share: exit statuses, output, argument parsing and
// loading a terrain file.

#include "file_io.h"
#include "psdl_reader.h"
#include "terrain_document.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QFile>
#include <QString>
#include <QStringList>

#include <optional>

namespace psdltool {

enum ExitStatus : int {
    kSuccess = 0,
    kFileFailed = 1, // a file could not be loaded or saved, or memory ran short
    kBadUsage = 2,
    kOutputFailed = 3, // standard output could not be written (diff says 2)
};

void printOut(const QString& text); // text and a line break on stdout
void printOutRaw(const QByteArray& bytes);
void printError(const QString& text); // "psdl: " text and a line break on stderr

// Flushes and closes standard output. The reason when anything written to it
// since the start did not reach it (a full disk, a file size limit, a closed
// descriptor); empty when all did.
std::optional<QString> finishOutput();

// The help text of `parser` with the program named "psdl" in its usage line,
// whatever path it was started by, and `command` after it when given.
QString helpText(const QCommandLineParser& parser, const QString& command = {});

// Parses a subcommand's arguments with `parser`, which the caller has given
// its options and positional arguments. Empty when the subcommand should go
// on; otherwise the exit status (its help was shown, or the usage is wrong
// and has been reported).
std::optional<int> parseSubcommand(QCommandLineParser& parser, const QString& command,
                                   const QStringList& arguments, qsizetype minPositional,
                                   qsizetype maxPositional);

// A loaded terrain file. Only the part the reader looks at is read into
// memory; the rest stays on disk, and the file stays open so that a save or a
// comparison can read it a piece at a time.
struct LoadedTerrain {
    quenmarsh::shell::FileBytes bytes; // the file's first bytes, up to the end of its polygons
    QFile file;                        // open on the file
    std::uint64_t fileSize = 0;        // its length when it was loaded
    quenmarsh::TerrainDocument doc;
    quenmarsh::LoadRows rows;

    quenmarsh::shell::SaveSource source() const {
        return {bytes.span(), const_cast<QFile*>(&file), fileSize};
    }
};

// Reads and loads a terrain file. Empty on success; otherwise the reason,
// without the file's name.
std::optional<QString> loadTerrainFile(const QString& path, LoadedTerrain& out, bool buildRows);

// The same for a command that stops at the first file it cannot load: the
// reason goes to stderr ("psdl: FILE: reason") and the result is false.
bool loadTerrainFileOrReport(const QString& path, LoadedTerrain& out, bool buildRows);

// Writes to `destination` what the editor's Save writes for the loaded
// source with the vertex tables of `doc`, streamed atomically from the
// loaded source (so the destination may be the source itself, which is
// replaced only once the new file is complete). Failures go to stderr; the
// result is the exit status.
int saveComposed(const QString& source, const LoadedTerrain& loaded,
                 const quenmarsh::TerrainDocument& doc, const QString& destination);

// Texture names and list rows are bytes, one character each.
inline QString fromBytes(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace psdltool
