// SPDX-License-Identifier: MIT
#pragma once

// What the robustness tests share: the places a save can fail (tmpfs mounts,
// a file size limit, folders that are not what they seem) and small helpers
// for bytes and folder listings.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdint>
#include <span>
#include <vector>

namespace robust {

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() &&
           f.flush();
}

inline QByteArray toBytes(const std::vector<std::uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

inline std::span<const std::uint8_t> spanOf(const QByteArray& a) {
    return {reinterpret_cast<const std::uint8_t*>(a.constData()),
            static_cast<std::size_t>(a.size())};
}

// Every entry of a folder, hidden ones included: a temporary file left by a
// failed save shows up here whatever its name.
inline QStringList entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A tmpfs mounted on a folder for the life of the object.
class TmpfsMount {
public:
    TmpfsMount(const QString& folder, qint64 bytes) : folder_(folder) {
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
        mounted_ = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                           options.constData()) == 0;
        if (!mounted_)
            why_ = errno;
    }
    ~TmpfsMount() {
        if (mounted_ && ::umount(QFile::encodeName(folder_).constData()) != 0)
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return mounted_; }
    int why() const { return why_; }
    bool remountReadOnly() {
        return ::mount(nullptr, QFile::encodeName(folder_).constData(), nullptr,
                       MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QString folder_;
    bool mounted_ = false;
    int why_ = 0;
};

// Fills a folder's filesystem to the last byte with one file.
inline void fillUp(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    const QByteArray block(4096, 'x');
    while (f.write(block) == block.size() && f.flush()) {
    }
    // Whatever part of a block is left: single bytes until none fits.
    f.unsetError();
    while (f.write("x", 1) == 1 && f.flush()) {
    }
}

// The soft file size limit, lowered for the life of the object.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ok_ = ::getrlimit(RLIMIT_FSIZE, &saved_) == 0;
        if (ok_) {
            rlimit lowered = saved_;
            lowered.rlim_cur = bytes;
            ok_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
        }
    }
    ~FileSizeLimit() {
        if (ok_)
            ::setrlimit(RLIMIT_FSIZE, &saved_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    bool ok_ = false;
};

} // namespace robust
