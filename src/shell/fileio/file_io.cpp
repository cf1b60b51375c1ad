// SPDX-License-Identifier: MIT
#include "file_io.h"

#include "psdl_layout.h"
#include "psdl_writer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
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

QString systemReason(int error) {
    return plainReason(QString::fromLocal8Bit(std::strerror(error)));
}

FileError writeError(const QString& path, const QString& reason) {
    return {QStringLiteral("Cannot write \"%1\": %2.").arg(QDir::toNativeSeparators(path), reason),
            reason};
}

FileError readError(const QString& path, const QString& reason) {
    return {QStringLiteral("Cannot read \"%1\": %2.").arg(QDir::toNativeSeparators(path), reason),
            reason};
}

QString quotedPath(const QString& path) {
    return QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
}

// What a node that is not a regular file is, for a person.
QString whatItIs(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a FIFO, not a file");
    if (S_ISCHR(mode))
        return QStringLiteral("it is a character device, not a file");
    if (S_ISBLK(mode))
        return QStringLiteral("it is a block device, not a file");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a file");
    return QStringLiteral("it is not a regular file");
}

// Why open() failed on `native`, in words a user can act on: the system's
// own texts for a link loop or a socket say nothing of the cause.
QString openFailure(const QByteArray& native, int error) {
    struct stat st {};
    switch (error) {
    case ENOENT:
        if (::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode))
            return QStringLiteral("it is a symbolic link to a file that does not exist");
        return QStringLiteral("there is no such file");
    case ELOOP:
        return QStringLiteral("it is a symbolic link that leads round in a loop");
    case ENXIO:
    case EOPNOTSUPP:
        if (::stat(native.constData(), &st) == 0)
            return whatItIs(st.st_mode);
        break;
    case EACCES:
        return QStringLiteral("permission denied");
    case ENOTDIR:
        return QStringLiteral("a part of the path is not a folder");
    default:
        break;
    }
    return systemReason(error);
}

// Opens without blocking: a FIFO with no writer returns at once.
int openNonBlocking(const QByteArray& native) {
    return ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

void makeBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// Qt's own texts for these cases are vague ("No such file or directory" for a
// missing folder, nothing at all for a FIFO it would replace); name what the
// user can fix.
std::optional<QString> obviousWriteProblem(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    bool exists = false;
    if (::lstat(native.constData(), &st) == 0) {
        exists = true;
        if (S_ISLNK(st.st_mode) && ::stat(native.constData(), &st) != 0) {
            if (errno == ELOOP)
                return QStringLiteral("it is a symbolic link that leads round in a loop");
            return QStringLiteral("it is a symbolic link to a file that does not exist");
        }
        if (S_ISDIR(st.st_mode))
            return QStringLiteral("it is a folder");
        // Replacing it would turn a device or a FIFO into a plain file.
        if (!S_ISREG(st.st_mode))
            return whatItIs(st.st_mode) + QStringLiteral("; only a file can be replaced");
    }
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.exists())
        return QStringLiteral("the folder %1 does not exist").arg(quotedPath(folder.filePath()));
    if (!folder.isDir())
        return QStringLiteral("%1 is not a folder").arg(quotedPath(folder.filePath()));
    // The new file is made beside the old one, so the folder must be writable
    // even when the file itself is.
    const QByteArray folderNative = QFile::encodeName(folder.filePath());
    if (::access(folderNative.constData(), W_OK) != 0) {
        struct stat fs {};
        const bool readOnly = errno == EROFS || (::stat(folderNative.constData(), &fs) == 0 &&
                                                 (fs.st_mode & 0222) == 0);
        return readOnly
                   ? QStringLiteral("the folder %1 is read-only").arg(quotedPath(folder.filePath()))
                   : QStringLiteral("permission to write in the folder %1 is denied")
                         .arg(quotedPath(folder.filePath()));
    }
    if (exists && ::access(native.constData(), W_OK) != 0) {
        const bool readOnly = errno == EROFS || (st.st_mode & 0222) == 0;
        return readOnly ? QStringLiteral("the file is read-only")
                        : QStringLiteral("permission to write the file is denied");
    }
    return std::nullopt;
}

} // namespace

std::optional<FileError> openFileForReading(QFile& file, const QString& path) {
    file.close();
    file.setFileName(path);
    if (path.isEmpty())
        return readError(path, QStringLiteral("no file name was given"));
    const QByteArray native = QFile::encodeName(path);
    const int fd = openNonBlocking(native);
    if (fd < 0)
        return readError(path, openFailure(native, errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return readError(path, systemReason(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        // A terrain file is read at chosen offsets, which a pipe cannot give.
        return readError(path,
                         whatItIs(st.st_mode) + (S_ISFIFO(st.st_mode)
                                                     ? QStringLiteral(" (a pipe cannot be seeked)")
                                                     : QString()));
    }
    // Now it is known to be a file, which opens at once; QFile opened by
    // its name keeps the name for its messages. Should the path have been
    // swapped for something else since, the node differs and is refused.
    const bool opened = file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    ::close(fd);
    if (!opened)
        return readError(path, plainReason(file.errorString()));
    struct stat now {};
    if (::fstat(file.handle(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
        file.close();
        return readError(path, QStringLiteral("it was replaced while it was opened"));
    }
    return std::nullopt;
}

// --- Writing -------------------------------------------------------------------

AtomicFileWriter::AtomicFileWriter(const QString& path) : path_(path) {}

AtomicFileWriter::~AtomicFileWriter() {
    if (file_ && file_->isOpen()) {
        file_->cancelWriting();
        file_->commit(); // removes the temporary file after cancelWriting()
    }
}

std::optional<FileError> AtomicFileWriter::open() {
    if (path_.isEmpty())
        return writeError(path_, QStringLiteral("no file name was given"));
    if (auto problem = obviousWriteProblem(path_))
        return writeError(path_, *problem);
    file_ = std::make_unique<QSaveFile>(path_);
    // Never fall back to writing the destination in place: a failure half way
    // would destroy the old file.
    file_->setDirectWriteFallback(false);
    if (!file_->open(QIODevice::WriteOnly)) {
        const QString reason = plainReason(file_->errorString());
        file_.reset();
        return writeError(path_, reason);
    }
    return std::nullopt;
}

bool AtomicFileWriter::write(std::span<const std::uint8_t> bytes) {
    if (failed_ || !file_)
        return false;
    // A write that stops short (full disk, file size limit) returns the bytes
    // it managed without an error; writing the rest then fails with the
    // system's reason, which is the one worth showing.
    const char* data = reinterpret_cast<const char*>(bytes.data());
    const auto size = static_cast<qint64>(bytes.size());
    expected_ += size;
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file_->write(data + done, size - done);
        if (n <= 0)
            break;
        done += n;
    }
    written_ += done;
    failed_ = done != size;
    return !failed_;
}

FileError AtomicFileWriter::abandon(const QString& reason) {
    if (file_ && file_->isOpen()) {
        file_->cancelWriting();
        file_->commit();
    }
    file_.reset();
    return writeError(path_, reason);
}

std::optional<FileError> AtomicFileWriter::commit() {
    if (!file_)
        return writeError(path_, QStringLiteral("the file was not opened"));
    // commit() alone is not enough: after a short write on a full disk it can
    // still report success. Check each step and drop the temporary file on
    // any failure.
    if (failed_)
        return abandon(file_->error() != QFileDevice::NoError
                           ? plainReason(file_->errorString())
                           : QStringLiteral("only %1 of %2 bytes could be written")
                                 .arg(written_)
                                 .arg(expected_));
    if (!file_->flush() || file_->error() != QFileDevice::NoError)
        return abandon(plainReason(file_->errorString()));
    const bool committed = file_->commit();
    const QString reason = plainReason(file_->errorString());
    file_.reset();
    if (!committed)
        return writeError(path_, reason);
    return std::nullopt;
}

std::optional<FileError> writeFileAtomically(const QString& path,
                                             std::span<const std::uint8_t> bytes) {
    try {
        AtomicFileWriter out(path);
        if (auto error = out.open())
            return error;
        out.write(bytes);
        return out.commit();
    } catch (const std::bad_alloc&) {
        return writeError(path, QStringLiteral("there is not enough memory to write it"));
    }
}

std::optional<QString> SaveSource::read(std::uint64_t offset, std::span<std::uint8_t> into) const {
    std::size_t done = 0;
    if (offset < loaded.size()) {
        done = std::min<std::size_t>(into.size(), loaded.size() - static_cast<std::size_t>(offset));
        std::memcpy(into.data(), loaded.data() + offset, done);
    }
    while (done < into.size()) {
        if (!rest)
            return QStringLiteral("the source file was not read that far");
        const ssize_t n = ::pread(rest->handle(), into.data() + done, into.size() - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return QStringLiteral("the source file can no longer be read: %1")
                .arg(systemReason(errno));
        }
        if (n == 0)
            return QStringLiteral("the source file became shorter since it was loaded");
        done += static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

std::optional<FileError> saveTerrain(const QString& path, const SaveSource& source,
                                     const TerrainDocument& doc, QByteArray* digest) {
    try {
        if (auto error = checkSave(source.size, doc)) {
            const QString reason = QString::fromStdString(error->message);
            return FileError{reason, reason};
        }
        AtomicFileWriter out(path);
        if (auto error = out.open())
            return error;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        const auto sink = [&](std::span<const std::uint8_t> piece) {
            if (digest)
                hash.addData(QByteArrayView(reinterpret_cast<const char*>(piece.data()),
                                            static_cast<qsizetype>(piece.size())));
            return out.write(piece);
        };
        // Header, vertex section, tail and trailer go out in file order, so
        // the new file never exists twice in memory.
        if (!writeSaveHead(source.loaded, doc, sink))
            return out.commit();
        std::uint64_t at = tailStart(doc);
        if (at < source.loaded.size()) {
            const std::size_t inMemory =
                std::min<std::size_t>(source.loaded.size(), static_cast<std::size_t>(source.size));
            if (!sink(source.loaded.subspan(static_cast<std::size_t>(at),
                                            inMemory - static_cast<std::size_t>(at))))
                return out.commit();
            at = inMemory;
        }
        if (at < source.size) {
            std::vector<std::uint8_t> piece(std::size_t{1} << 20);
            while (at < source.size) {
                const auto n = static_cast<std::size_t>(
                    std::min<std::uint64_t>(piece.size(), source.size - at));
                if (auto problem = source.read(at, {piece.data(), n}))
                    return out.abandon(*problem);
                if (!sink({piece.data(), n}))
                    return out.commit();
                at += n;
            }
        }
        const auto* trailer = reinterpret_cast<const std::uint8_t*>(psdl::kTitleTrailer.data());
        if (!sink({trailer, psdl::kTitleTrailer.size()}))
            return out.commit();
        if (auto error = out.commit())
            return error;
        if (digest)
            *digest = hash.result();
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return writeError(path, QStringLiteral("there is not enough memory to save it; close "
                                               "other programs and save again"));
    }
}

// --- Reading -------------------------------------------------------------------

std::optional<FileError> readWholeFile(const QString& path, QByteArray& out, qint64 limit) {
    QFile file;
    if (auto error = openFileForReading(file, path))
        return error;
    if (file.size() > limit)
        return readError(path, QStringLiteral("it is larger than %1 bytes").arg(limit));
    try {
        QByteArray data = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return readError(path, plainReason(file.errorString()));
        out = std::move(data);
    } catch (const std::bad_alloc&) {
        return readError(path, QStringLiteral("the file is too large for the memory available"));
    }
    return std::nullopt;
}

std::optional<FileError> readStream(const QString& path, QByteArray& out, qint64 limit) {
    const bool standardInput = path == QLatin1String("-");
    const QString name = standardInput ? QStringLiteral("standard input") : path;
    const auto failure = [&](const QString& reason) {
        return FileError{QStringLiteral("Cannot read %1: %2.")
                             .arg(standardInput ? name : quotedPath(path), reason),
                         reason};
    };
    int fd = 0;
    if (!standardInput) {
        const QByteArray native = QFile::encodeName(path);
        fd = openNonBlocking(native);
        if (fd < 0)
            return failure(openFailure(native, errno));
    }
    struct Closer {
        int fd;
        bool own;
        ~Closer() {
            if (own)
                ::close(fd);
        }
    } closer{fd, !standardInput};

    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failure(systemReason(errno));
    // A terminal is someone typing; any other device may never end.
    if (S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode) || (S_ISCHR(st.st_mode) && !::isatty(fd)))
        return failure(
            whatItIs(st.st_mode)
                .replace(QStringLiteral(", not a file"), QStringLiteral(", not a file or a pipe")));
    if (S_ISREG(st.st_mode) && st.st_size > limit)
        return failure(QStringLiteral("it is larger than %1 bytes").arg(limit));
    if (!standardInput)
        makeBlocking(fd);
    try {
        QByteArray data;
        if (S_ISREG(st.st_mode))
            data.reserve(static_cast<qsizetype>(st.st_size)); // no copy as it grows
        std::array<char, 65536> piece;
        for (;;) {
            const ssize_t n = ::read(fd, piece.data(), piece.size());
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return failure(systemReason(errno));
            }
            if (n == 0)
                break;
            if (data.size() + n > limit)
                return failure(QStringLiteral("it holds more than %1 bytes").arg(limit));
            data.append(piece.data(), n);
        }
        out = std::move(data);
    } catch (const std::bad_alloc&) {
        return failure(QStringLiteral("it is too large for the memory available"));
    }
    return std::nullopt;
}

std::optional<FileError> readOpenFile(QFile& file, FileBytes& out, std::uint64_t length) {
    const QString path = file.fileName();
    const qint64 size = file.size();
    if (size < 0 || !file.seek(0))
        return readError(path, plainReason(file.errorString()));
    const qint64 wanted =
        static_cast<qint64>(std::min<std::uint64_t>(length, static_cast<std::uint64_t>(size)));
    FileBytes bytes;
    try {
        bytes.buffer_ = quenmarsh::LargeBuffer(static_cast<std::size_t>(wanted));
    } catch (const std::bad_alloc&) {
        return readError(path, QStringLiteral("the file is too large for the memory available"));
    }
    qint64 got = 0;
    while (got < wanted) {
        const qint64 n =
            file.read(reinterpret_cast<char*>(bytes.buffer_.data()) + got, wanted - got);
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
    QFile file;
    if (auto error = openFileForReading(file, path))
        return error;
    return readOpenFile(file, out);
}

bool fileChangedOnDisk(const QString& path, std::span<const std::uint8_t> loaded,
                       const QByteArray& ownSave) {
    // Compared a piece at a time, in a piece of our own stack: a large source
    // costs no second copy, and short memory cannot stop the comparison.
    QFile now;
    if (openFileForReading(now, path))
        return true; // gone, unreadable or no longer a file: not what was loaded either
    const bool isOwnSave = !ownSave.isEmpty();
    if (!isOwnSave && now.size() != static_cast<qint64>(loaded.size()))
        return true;
    QCryptographicHash digest(QCryptographicHash::Sha256);
    std::array<char, 65536> piece;
    std::size_t at = 0;
    for (;;) {
        const qint64 n = now.read(piece.data(), static_cast<qint64>(piece.size()));
        if (n < 0)
            return true;
        if (n == 0)
            break;
        const auto got = static_cast<std::size_t>(n);
        if (isOwnSave) {
            digest.addData(QByteArrayView(piece.data(), n));
        } else if (at + got > loaded.size() ||
                   std::memcmp(piece.data(), loaded.data() + at, got) != 0) {
            return true;
        }
        at += got;
    }
    return isOwnSave ? digest.result() != ownSave : at != loaded.size();
}

} // namespace quenmarsh::shell
