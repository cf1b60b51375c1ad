#include "file_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <new>

namespace quenmarsh::shell {

namespace {

// Qt's texts come from the system ("No space left on device"); in the middle
// of our sentence they read better starting in lower case.
QString plainReason(const QString& systemText) {
    QString text = systemText.trimmed();
    if (text.isEmpty())
        return QStringLiteral("unknown error");
    if (text.size() > 1 && text.at(0).isUpper() && text.at(1).isLower())
        text[0] = text.at(0).toLower();
    return text;
}

FileError writeError(const QString& path, const QString& reason) {
    return {QStringLiteral("Cannot write \"%1\": %2.").arg(QDir::toNativeSeparators(path), reason),
            reason};
}

FileError readError(const QString& path, const QString& reason) {
    return {QStringLiteral("Cannot read \"%1\": %2.").arg(QDir::toNativeSeparators(path), reason),
            reason};
}

// Qt's own texts for these cases are vague ("No such file or directory" for a
// missing folder); name what the user can fix.
std::optional<QString> obviousWriteProblem(const QFileInfo& target) {
    if (target.isDir())
        return QStringLiteral("it is a folder");
    const QFileInfo folder(target.absolutePath());
    if (!folder.exists())
        return QStringLiteral("the folder \"%1\" does not exist")
            .arg(QDir::toNativeSeparators(folder.filePath()));
    if (!folder.isDir())
        return QStringLiteral("\"%1\" is not a folder")
            .arg(QDir::toNativeSeparators(folder.filePath()));
    // The new file is made beside the old one, so the folder must be writable
    // even when the file itself is.
    if (!folder.isWritable())
        return QStringLiteral("the folder \"%1\" is read-only")
            .arg(QDir::toNativeSeparators(folder.filePath()));
    if (target.exists() && !target.isWritable())
        return QStringLiteral("the file is read-only");
    return std::nullopt;
}

} // namespace

std::optional<FileError> writeFileAtomically(const QString& path,
                                             std::span<const std::uint8_t> bytes) {
    if (path.isEmpty())
        return writeError(path, QStringLiteral("no file name was given"));
    if (auto problem = obviousWriteProblem(QFileInfo(path)))
        return writeError(path, *problem);

    QSaveFile file(path);
    // Never fall back to writing the destination in place: a failure half way
    // would destroy the old file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return writeError(path, plainReason(file.errorString()));

    // commit() alone is not enough: after a short write on a full disk it can
    // still report success. Check each step and drop the temporary file on
    // any failure.
    auto abandon = [&](const QString& reason) {
        file.cancelWriting();
        file.commit(); // removes the temporary file after cancelWriting()
        return writeError(path, reason);
    };
    // A write that stops short (full disk, file size limit) returns the bytes
    // it managed without an error; writing the rest then fails with the
    // system's reason, which is the one worth showing.
    const char* data = reinterpret_cast<const char*>(bytes.data());
    const auto size = static_cast<qint64>(bytes.size());
    qint64 written = 0;
    while (written < size) {
        const qint64 n = file.write(data + written, size - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written != size) {
        const QString reason =
            file.error() != QFileDevice::NoError
                ? plainReason(file.errorString())
                : QStringLiteral("only %1 of %2 bytes could be written").arg(written).arg(size);
        return abandon(reason);
    }
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return abandon(plainReason(file.errorString()));
    if (!file.commit())
        return writeError(path, plainReason(file.errorString()));
    return std::nullopt;
}

namespace {
// What makes a path unreadable before any attempt to open it, in the words a
// user can act on.
std::optional<FileError> refuseToRead(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty())
        return readError(path, QStringLiteral("no file name was given"));
    if (info.isDir())
        return readError(path, QStringLiteral("it is a folder"));
    if (!info.exists())
        return readError(path, QStringLiteral("there is no such file"));
    return std::nullopt;
}
} // namespace

std::optional<FileError> readWholeFile(const QString& path, QByteArray& out) {
    if (auto error = refuseToRead(path))
        return error;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return readError(path, plainReason(file.errorString()));
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return readError(path, plainReason(file.errorString()));
    out = std::move(data);
    return std::nullopt;
}

std::optional<FileError> readOpenFile(QFile& file, FileBytes& out) {
    const QString path = file.fileName();
    const qint64 length = file.size();
    if (length < 0 || !file.seek(0))
        return readError(path, plainReason(file.errorString()));
    FileBytes bytes;
    try {
        bytes.buffer_ = quenmarsh::LargeBuffer(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        return readError(path, QStringLiteral("the file is too large for the memory available"));
    }
    qint64 got = 0;
    while (got < length) {
        const qint64 n =
            file.read(reinterpret_cast<char*>(bytes.buffer_.data()) + got, length - got);
        if (n < 0)
            return readError(path, plainReason(file.errorString()));
        if (n == 0)
            break; // cut short while we read: what is there is what we have
        got += n;
    }
    bytes.size_ = static_cast<std::size_t>(got);
    out = std::move(bytes);
    return std::nullopt;
}

std::optional<FileError> readWholeFile(const QString& path, FileBytes& out) {
    if (auto error = refuseToRead(path))
        return error;
    // Unbuffered: the bytes go straight from the system into ours.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return readError(path, plainReason(file.errorString()));
    return readOpenFile(file, out);
}

} // namespace quenmarsh::shell
