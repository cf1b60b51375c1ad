// SPDX-License-Identifier: MIT
#pragma once

// Reading and writing whole files for the editor and the psdl tool.
//
// Writing is atomic: the bytes go to a temporary file beside the destination,
// which replaces the destination only after every byte is written and
// flushed. A write that fails for any reason leaves an existing destination
// byte for byte as it was and no temporary file behind. Only a regular file
// (or a symbolic link to one) is ever replaced: a destination that is a
// FIFO, a device, a socket or a link that leads nowhere is refused, so that a
// save never turns such a node into a file.
//
// Reading opens without blocking and takes only regular files: a FIFO with no
// writer or a device never holds up the program.
//
// A process that writes files should ignore SIGXFSZ: then a file size limit
// makes the write fail with an error here instead of ending the process.

#include "large_buffer.h"
#include "terrain_document.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>

namespace quenmarsh::shell {

struct FileError {
    QString message; // for a person: what failed and why, naming the file
    QString reason;  // the why alone ("no space left on device"), for callers
                     // that name the file themselves
};

// Opens `path` for reading into `file` (unbuffered) without ever blocking.
// Anything but a regular file, or a link to one, is refused with what it is
// ("it is a FIFO, not a file"). An error names the file and the reason.
std::optional<FileError> openFileForReading(QFile& file, const QString& path);

// Writes a file atomically a piece at a time: open(), write() as often as
// needed, commit(). Nothing shows at the destination before commit()
// succeeds; a writer dropped without commit() leaves no temporary file.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const QString& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    std::optional<FileError> open();
    // False once any write has failed; commit() then gives the reason.
    bool write(std::span<const std::uint8_t> bytes);
    std::optional<FileError> commit();
    // Abandons the file with `reason`; the destination stays as it was.
    FileError abandon(const QString& reason);

private:
    QString path_;
    std::unique_ptr<QSaveFile> file_;
    qint64 expected_ = 0;
    qint64 written_ = 0;
    bool failed_ = false;
};

// Writes `bytes` to `path` atomically. Empty on success.
std::optional<FileError> writeFileAtomically(const QString& path,
                                             std::span<const std::uint8_t> bytes);

// Reads a whole regular file of at most `limit` bytes; a larger one is
// refused. An error names the file and the reason.
std::optional<FileError> readWholeFile(const QString& path, QByteArray& out,
                                       qint64 limit = std::numeric_limits<qint64>::max());

// Reads `path` (a file, or a pipe such as standard input or "<(command)"), or
// standard input when `path` is "-", to its end. A stream longer than `limit`
// bytes is refused once it passes the limit, so an endless one ends too; a
// device or a folder is refused at once.
std::optional<FileError> readStream(const QString& path, QByteArray& out, qint64 limit);

// A file's bytes as they were read, owned and never shared with the file:
// unlike a mapping, they stay as they were whatever later happens to the file
// on disk, and a file cut short while it is read only gives fewer bytes, never
// a fault on access. A large file's bytes live in a LargeBuffer, which makes
// reading it cost little more than touching its cached pages.
class FileBytes {
public:
    const std::uint8_t* data() const { return buffer_.data(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::span<const std::uint8_t> span() const { return {buffer_.data(), size_}; }

private:
    friend std::optional<FileError> readOpenFile(QFile& file, FileBytes& out, std::uint64_t length);
    quenmarsh::LargeBuffer buffer_;
    std::size_t size_ = 0;
};

// Reads the first `length` bytes of `file`, open for reading, into `out` (the
// whole file when `length` is larger). A file that shrinks while it is read
// gives what it still held. On failure `out` is untouched.
std::optional<FileError> readOpenFile(QFile& file, FileBytes& out,
                                      std::uint64_t length = UINT64_MAX);

// The same for a file named by its path.
std::optional<FileError> readWholeFile(const QString& path, FileBytes& out);

// A save's source: the bytes read at load, and past them, when they are only
// the first part of the file, the file itself, read a piece at a time.
struct SaveSource {
    std::span<const std::uint8_t> loaded;
    QFile* rest = nullptr;  // open on the source; needed when size > loaded.size()
    std::uint64_t size = 0; // the source's length when it was loaded

    static SaveSource whole(std::span<const std::uint8_t> bytes) {
        return {bytes, nullptr, bytes.size()};
    }
    // Copies bytes [offset, offset + into.size()) into `into`. The reason
    // when the file no longer holds them.
    std::optional<QString> read(std::uint64_t offset, std::span<std::uint8_t> into) const;
};

// What a save writes for `doc` from `source`, streamed to `path` atomically:
// header, vertex section, the tail a piece at a time, title trailer. With
// `digest`, it receives the SHA-256 of the bytes written. Never throws: short
// memory is an error like any other, and the destination stays as it was.
std::optional<FileError> saveTerrain(const QString& path, const SaveSource& source,
                                     const TerrainDocument& doc, QByteArray* digest = nullptr);

// Whether the file at `path` no longer holds `loaded` (or, when `ownSave` is
// not empty, the bytes whose SHA-256 it is), compared a piece at a time. A
// path that is gone, unreadable or no longer a file has changed.
bool fileChangedOnDisk(const QString& path, std::span<const std::uint8_t> loaded,
                       const QByteArray& ownSave);

} // namespace quenmarsh::shell
