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

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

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

} // namespace quenmarsh::shell
