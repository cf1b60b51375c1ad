#pragma once

// Reading and writing whole files for the editor and the psdl tool.
//
// Writing is atomic: the bytes go to a temporary file beside the destination,
// which replaces the destination only after every byte is written and
// flushed. A write that fails for any reason leaves an existing destination
// byte for byte as it was and no temporary file behind.
//
// A process that writes files should ignore SIGXFSZ: then a file size limit
// makes the write fail with an error here instead of ending the process.

#include "large_buffer.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

class QFile;

namespace quenmarsh::shell {

struct FileError {
    QString message; // for a person: what failed and why, naming the file
    QString reason;  // the why alone ("no space left on device"), for callers
                     // that name the file themselves
};

// Writes `bytes` to `path` atomically. Empty on success.
std::optional<FileError> writeFileAtomically(const QString& path,
                                             std::span<const std::uint8_t> bytes);

// Reads a whole file. An error names the file and the reason.
std::optional<FileError> readWholeFile(const QString& path, QByteArray& out);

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
    friend std::optional<FileError> readOpenFile(QFile& file, FileBytes& out);
    quenmarsh::LargeBuffer buffer_;
    std::size_t size_ = 0;
};

// Reads the whole of `file`, open for reading, from its start into `out`. A
// file that shrinks while it is read gives what it still held; one that grows
// gives the length it had when reading began. On failure `out` is untouched.
std::optional<FileError> readOpenFile(QFile& file, FileBytes& out);

// The same for a file named by its path.
std::optional<FileError> readWholeFile(const QString& path, FileBytes& out);

} // namespace quenmarsh::shell
