#pragma once

// Reading and writing whole files for the editor and the psdl tool.
//
// Writing is atomic: the bytes go to a temporary file beside the destination,
// which replaces the destination only after every byte is written and
// flushed. A write that fails for any reason leaves an existing destination
// byte for byte as it was and no temporary file behind.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace quenmarsh::shell {

struct FileError {
    QString message; // for a person: what failed and why, naming the file
};

// Writes `bytes` to `path` atomically. Empty on success.
std::optional<FileError> writeFileAtomically(const QString& path,
                                             std::span<const std::uint8_t> bytes);

// Reads a whole file. An error names the file and the reason.
std::optional<FileError> readWholeFile(const QString& path, QByteArray& out);

} // namespace quenmarsh::shell
