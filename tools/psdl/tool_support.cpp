// SPDX-License-Identifier: MIT
#include "tool_support.h"

#include "file_io.h"
#include "psdl_writer.h"

#include <QCoreApplication>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

namespace psdltool {

namespace {
// Carries a subcommand from its arguments to its exit status: parsing, loading a terrain file,
// saving one and reporting. A LoadedTerrain links loading to saving, because the saver reads the
// source again through the file the loader left open. Text for stdout goes through printOutRaw,
// which records a failure in outputError instead of returning it. So finishOutput has to run after
// the last output to learn whether everything arrived.
int outputError = 0; // the first errno of a write to stdout that failed
} // namespace

// Callers get no sign of a failed write; the first error is kept until finishOutput, and later
// ones do not replace it.
void printOutRaw(const QByteArray& bytes) {
    const auto size = static_cast<std::size_t>(bytes.size());
    if (std::fwrite(bytes.constData(), 1, size, stdout) != size && outputError == 0)
        outputError = errno != 0 ? errno : EIO;
}

// Call this once, at the very end, as it closes stdout. Bytes still in the buffer may fail only in
// this flush.
std::optional<QString> finishOutput() {
    errno = 0;
    if (std::fflush(stdout) != 0 && outputError == 0)
        outputError = errno != 0 ? errno : EIO;
    // The stream's error flag outlasts the write that set it, even if the flush succeeds; the
    // errno of that write is gone by now, so EIO stands for it.
    if (std::ferror(stdout) && outputError == 0)
        outputError = EIO;
    // Closing reports what a file system only says at the end.
    errno = 0;
    // EBADF does not count here: with stdout closed from the start and nothing written, nothing
    // was lost, while bytes waiting in the buffer would already have failed in the flush.
    if (std::fclose(stdout) != 0 && outputError == 0 && errno != EBADF)
        outputError = errno != 0 ? errno : EIO;
    if (outputError == 0)
        return std::nullopt;
    QString reason = QString::fromLocal8Bit(std::strerror(outputError));
    // Lowers the capital so the reason can follow a colon: "No space left" becomes "no space
    // left", but a text starting "I/O" keeps its capital.
    if (reason.size() > 1 && reason.at(0).isUpper() && reason.at(1).isLower())
        reason[0] = reason.at(0).toLower();
    return reason;
}

QString helpText(const QCommandLineParser& parser, const QString& command) {
    // Qt's usage line names the program as it was started, often by a long
    // build path; a reader types "psdl".
    QString text = parser.helpText();
    const QString program = QCoreApplication::arguments().value(0);
    const QString usage = QStringLiteral("Usage: ");
    // With the command "resave", "Usage: /build/psdl [options]" becomes "Usage: psdl resave
    // [options]". A text that starts otherwise is left as it is.
    if (text.startsWith(usage + program))
        text.replace(usage.size(), program.size(),
                     command.isEmpty() ? QStringLiteral("psdl")
                                       : QStringLiteral("psdl ") + command);
    return text;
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
    // The parser skips the first word as the program's name, so one is put in front. Unlike
    // process(), parse() returns on an error instead of ending the program.
    if (!parser.parse(QStringList{QStringLiteral("psdl")} + arguments)) {
        printError(
            QStringLiteral("%1: %2\nTry 'psdl %1 --help'.").arg(command, parser.errorText()));
        return kBadUsage;
    }
    // Help comes before the count, so that `psdl resave --help` works without SRC and DST.
    if (parser.isSet(help)) {
        printOutRaw(helpText(parser, command).toUtf8());
        return kSuccess;
    }
    const qsizetype count = parser.positionalArguments().size();
    // Both limits are inclusive: with 2 and 2, one argument is missing and three are too many.
    if (count < minPositional || count > maxPositional) {
        printError(QStringLiteral("%1: %2\nTry 'psdl %1 --help'.")
                       .arg(command, count < minPositional ? QStringLiteral("missing argument")
                                                           : QStringLiteral("too many arguments")));
        return kBadUsage;
    }
    return std::nullopt;
}

namespace {

// What the reader's "Error: Wrong file format" found instead of "PS".
QString whatWasFound(std::span<const std::uint8_t> bytes) {
    // Pads to two digits, so 10 gives "0x0A"; the prefix is added last to keep its x in lower
    // case.
    const auto shown = [](std::uint8_t b) {
        return QStringLiteral("0x") + QString::number(b, 16).toUpper().rightJustified(2, u'0');
    };
    const auto printable = [](std::uint8_t b) { return b >= 0x20 && b < 0x7F; };
    // The two short cases must come first, because the text below reads bytes[0] and bytes[1].
    if (bytes.empty())
        return QStringLiteral("the file is empty");
    if (bytes.size() == 1)
        return QStringLiteral("the file holds one byte, %1").arg(shown(bytes[0]));
    QString text = QStringLiteral("it begins with %1 %2").arg(shown(bytes[0]), shown(bytes[1]));
    // The characters are quoted only if both are printable ASCII: 0x50 0x4B adds ("PK"), 0x50 0x00
    // adds nothing.
    if (printable(bytes[0]) && printable(bytes[1]))
        text += QStringLiteral(" (\"%1%2\")").arg(QChar(bytes[0]), QChar(bytes[1]));
    return text + QStringLiteral(", not \"PS\"");
}

} // namespace

std::optional<QString> loadTerrainFile(const QString& path, LoadedTerrain& out, bool buildRows) {
    namespace fileio = quenmarsh::shell;
    try {
        if (auto error = fileio::openFileForReading(out.file, path))
            return error->reason;
        const qint64 size = out.file.size();
        if (size < 0)
            return QStringLiteral("its size cannot be read");
        out.fileSize = static_cast<std::uint64_t>(size);
        // Only what the reader looks at comes into memory: the rest of a
        // file padded to a gigabyte stays on disk.
        const int fd = out.file.handle();
        const std::uint64_t extent = quenmarsh::readerExtent(
            out.fileSize, [fd](std::uint64_t offset, std::uint8_t* into, std::size_t n) {
                std::size_t done = 0;
                // pread may deliver fewer bytes than asked, so it is repeated from where it
                // stopped; it does not move the file's position.
                while (done < n) {
                    const ssize_t got =
                        ::pread(fd, into + done, n - done, static_cast<off_t>(offset + done));
                    if (got < 0 && errno == EINTR)
                        continue;
                    // Zero means the file ended before n bytes were there, which fails the request
                    // just as a read error does.
                    if (got <= 0)
                        return false;
                    done += static_cast<std::size_t>(got);
                }
                return true;
            });
        if (auto error = fileio::readOpenFile(out.file, out.bytes, extent))
            return error->reason;
        quenmarsh::LoadOptions options;
        options.buildRows = buildRows;
        quenmarsh::LoadResult result = quenmarsh::readTerrain(out.bytes.span(), out.doc, options);
        // On this path `out` already holds the open file, its size and its bytes, so a caller must
        // go by the returned reason, not by what `out` contains.
        if (!result.ok()) {
            QString message = QString::fromStdString(result.error->message);
            if (result.error->kind == quenmarsh::LoadError::Kind::WrongSignature)
                message += QStringLiteral(": ") + whatWasFound(out.bytes.span().first(
                                                      std::min<std::size_t>(out.bytes.size(), 2)));
            return message;
        }
        out.rows = std::move(result.rows);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("the file is too large for the memory available");
    }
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
    // This check runs before the destination is passed to anything, so a refused document leaves
    // it untouched.
    if (auto error = quenmarsh::checkSave(loaded.fileSize, doc)) {
        printError(QStringLiteral("%1: %2").arg(source, QString::fromStdString(error->message)));
        return kFileFailed;
    }
    // The source refers to the bytes and open file inside `loaded`, which therefore must outlive
    // this call.
    if (auto error = quenmarsh::shell::saveTerrain(destination, loaded.source(), doc)) {
        printError(error->message);
        return kFileFailed;
    }
    return kSuccess;
}

} // namespace psdltool
