// SPDX-License-Identifier: MIT
// Atomic writing: the destination is replaced whole or not at all, and no
// temporary file is ever left beside it.

#include "file_io.h"
#include "psdl_reader.h"
#include "terrain_generator.h"
#include "test_files.h"
#include "../ci_guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <vector>

using quenmarsh::shell::FileBytes;
using quenmarsh::shell::readOpenFile;
using quenmarsh::shell::readWholeFile;
using quenmarsh::shell::writeFileAtomically;

namespace {

using psdltest::fileBytes;
using psdltest::putFile;

// Runs the file reading and writing functions against real files in temporary folders and, where
// mounting is allowed, on a small tmpfs. pattern makes repeatable content whose salt tells old
// bytes from new ones. The write tests compare the destination and the folder listing before and
// after, and the failure cases bring about real system errors instead of simulating them. The last
// test cuts a file short during the read and passes what was left on to the terrain reader.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t salt) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 31 + salt);
    return bytes;
}

// Copies the bytes into a QByteArray, so that they can be written by putFile and compared with
// what fileBytes reads back.
QByteArray asBytes(const std::vector<std::uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

// Hidden and system entries are included so that a leftover temporary file with a leading dot is
// seen too. Sorting by name makes two listings comparable.
QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A small tmpfs of our own, to fill up or make read-only without touching
// the machine's real disks. Needs root; empty where mounting is not allowed.
class Tmpfs {
public:
    static std::unique_ptr<Tmpfs> mount(const char* options) {
        // The constructor is private, which rules out std::make_unique. On failure the object is
        // destroyed with mounted_ still false, so nothing is unmounted.
        auto fs = std::unique_ptr<Tmpfs>(new Tmpfs);
        if (!fs->dir_.isValid() ||
            ::mount("tmpfs", fs->path().toLocal8Bit().constData(), "tmpfs", 0, options) != 0)
            return nullptr;
        fs->mounted_ = true;
        return fs;
    }
    // The destructor body runs before dir_ is destroyed, so the mount is gone by the time the
    // temporary folder is removed. MNT_DETACH lets the unmount succeed even if something still has
    // the file system open.
    ~Tmpfs() {
        if (mounted_)
            ::umount2(path().toLocal8Bit().constData(), MNT_DETACH);
    }
    QString path() const { return dir_.path(); }
    bool makeReadOnly() {
        // A remount changes the flags of the existing mount and keeps its files, so a destination
        // written earlier is still there.
        return ::mount("tmpfs", path().toLocal8Bit().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                       nullptr) == 0;
    }

private:
    Tmpfs() = default;
    QTemporaryDir dir_;
    bool mounted_ = false;
};

// Lowers the file size limit for the life of the object.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Only the soft limit is lowered. An unprivileged process could not raise a lowered hard
        // limit again, and the destructor has to restore the old value. The limit holds for the
        // whole process, so it should live no longer than the write it is meant for.
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() {
        if (active_)
            ::setrlimit(RLIMIT_FSIZE, &saved_);
    }
    bool active() const { return active_; }

private:
    rlimit saved_{};
    bool active_ = false;
};

TEST(WriteFileAtomically, ReplacesWholeFileAndLeavesNothingElse) {
    struct Case {
        const char* name;
        std::optional<std::size_t> existingSize; // destination before the write
        std::size_t newSize;
    };
    const Case cases[] = {
        {"new file", std::nullopt, 5000},
        {"over a longer file", 100000, 300},
        {"empty bytes over a file", 40, 0},
        {"over a file of the same size", 4096, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString dest = dir.filePath(QStringLiteral("city.psdl"));
        // Salts 7 and 99 make old and new content differ at each position, so bytes left over from
        // the old file cannot pass for new ones.
        if (c.existingSize)
            putFile(dest, asBytes(pattern(*c.existingSize, 7)));
        const auto bytes = pattern(c.newSize, 99);
        const auto error = writeFileAtomically(dest, bytes);
        ASSERT_FALSE(error.has_value()) << error->message.toStdString();
        EXPECT_EQ(fileBytes(dest), asBytes(bytes));
        // The listing must be exactly the destination, which also rules out a leftover temporary
        // file.
        EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("city.psdl")});
    }
}

enum class Failure { ReadOnlyFolder, DestinationIsFolder, FolderMissing, DiskFull, FileSizeLimit };

struct FailureCase {
    const char* name;
    Failure kind;
};

// Adds nothing to the base class; it gives the parameterized tests their suite name and parameter
// type.
class WriteFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WriteFailure, ReportsAndLeavesDestinationAndFolderAsTheyWere) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    std::unique_ptr<Tmpfs> tmpfs;
    // Optional, because the limit must not start until the old file has been written. It is
    // declared last of the three guards and so is released first if an assertion returns early.
    std::optional<FileSizeLimit> limit;
    QString folder = scratch.path();
    QString dest = scratch.filePath(QStringLiteral("city.psdl"));
    const QByteArray old = asBytes(pattern(1000, 3));
    std::vector<std::uint8_t> payload = pattern(20000, 11);

    switch (GetParam().kind) {
    case Failure::ReadOnlyFolder:
        if (::geteuid() != 0) {
            putFile(dest, old);
            ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 0555), 0);
        } else {
            // Permissions do not stop root: use a file system that is read-only.
            tmpfs = Tmpfs::mount("size=1m");
            if (!tmpfs)
                SKIP_UNLESS_CI("cannot mount a tmpfs here");
            folder = tmpfs->path();
            dest = folder + QStringLiteral("/city.psdl");
            // Has to come before the remount, after which nothing can be written here.
            putFile(dest, old);
            if (!tmpfs->makeReadOnly())
                SKIP_UNLESS_CI("cannot remount the tmpfs read-only");
        }
        break;
    case Failure::DestinationIsFolder:
        ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("city.psdl")));
        // A file inside makes the folder non-empty and lets the test see that its contents
        // survive.
        putFile(dest + QStringLiteral("/inside"), old);
        break;
    case Failure::FolderMissing:
        // folder still names the scratch folder, so the listing would reveal a missing folder that
        // had been created by the write.
        dest = scratch.filePath(QStringLiteral("no such folder/city.psdl"));
        break;
    case Failure::DiskFull:
        tmpfs = Tmpfs::mount("size=64k");
        if (!tmpfs)
            SKIP_UNLESS_CI("cannot mount a tmpfs here (needs root)");
        folder = tmpfs->path();
        dest = folder + QStringLiteral("/city.psdl");
        putFile(dest, old);
        // 256 KiB cannot fit on a tmpfs of 64 KiB, while the old 1000 bytes can.
        payload = pattern(256 * 1024, 11);
        break;
    case Failure::FileSizeLimit:
        putFile(dest, old);
        payload = pattern(64 * 1024, 11);
        // The payload of 64 KiB crosses the limit of 4096 bytes partway through, so the write
        // fails after some data has been accepted.
        limit.emplace(4096);
        if (!limit->active())
            SKIP_UNLESS_CI("cannot lower the file size limit");
        break;
    }

    // Taken after the setup, so the comparison covers what the write itself did to the folder.
    const QStringList entriesBefore = folderEntries(folder);
    const bool existed = QFileInfo::exists(dest);
    const auto error = writeFileAtomically(dest, payload);
    // Lifted at once, so that the limit affects neither the checks below nor the test output.
    limit.reset();
    // Without write permission the temporary folder could not be emptied and removed. This runs
    // before the first assertion that could leave the test.
    if (GetParam().kind == Failure::ReadOnlyFolder && ::geteuid() != 0)
        ::chmod(folder.toLocal8Bit().constData(), 0755);

    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->message.contains(QStringLiteral("city.psdl")))
        << error->message.toStdString();
    EXPECT_FALSE(error->reason.isEmpty());
    EXPECT_EQ(folderEntries(folder), entriesBefore);
    EXPECT_EQ(QFileInfo::exists(dest), existed);
    // When the folder is missing the destination is neither file nor folder, and the existence
    // check above is all that applies.
    if (QFileInfo(dest).isFile()) {
        EXPECT_EQ(fileBytes(dest), old);
    } else if (QFileInfo(dest).isDir()) {
        EXPECT_EQ(fileBytes(dest + QStringLiteral("/inside")), old);
    }
}

// The lambda names each test after its case, so a failure reads as DiskFull and not as an index.
// The names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteFailure,
    ::testing::Values(FailureCase{"ReadOnlyFolder", Failure::ReadOnlyFolder},
                      FailureCase{"DestinationIsFolder", Failure::DestinationIsFolder},
                      FailureCase{"FolderMissing", Failure::FolderMissing},
                      FailureCase{"DiskFull", Failure::DiskFull},
                      FailureCase{"FileSizeLimit", Failure::FileSizeLimit}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(ReadWholeFile, ReadsBytesOrNamesTheFileAndReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("a.psdl"));
    const QByteArray bytes = asBytes(pattern(70000, 5));
    putFile(file, bytes);
    QByteArray out;
    EXPECT_FALSE(readWholeFile(file, out).has_value());
    EXPECT_EQ(out, bytes);

    // A missing file fails to open, while a folder exists but cannot be read as a file; both must
    // report an error that names the path.
    for (const QString& bad : {dir.filePath(QStringLiteral("missing.psdl")), dir.path()}) {
        QByteArray untouched("keep");
        const auto error = readWholeFile(bad, untouched);
        ASSERT_TRUE(error.has_value()) << bad.toStdString();
        EXPECT_TRUE(error->message.contains(QDir::toNativeSeparators(bad)));
        // On failure the caller's buffer keeps its earlier content instead of being cleared or
        // partly filled.
        EXPECT_EQ(untouched, QByteArray("keep"));
    }
}

// Another program cuts the file short in place just after reading began.
class CutWhileRead final : public QFile {
public:
    CutWhileRead(const QString& path, qint64 cutTo) : QFile(path), cutTo_(cutTo) {}

protected:
    // The first read shortens the file through a second handle and then reads through this one, so
    // the loss falls between opening and reading. Setting cutTo_ to -1 makes it happen once. If
    // the cut fails, the read reports an error, so the test cannot pass on an uncut file.
    qint64 readData(char* data, qint64 maxSize) override {
        if (cutTo_ >= 0) {
            QFile other(fileName());
            if (!other.open(QIODevice::ReadWrite) || !other.resize(cutTo_))
                return -1;
            cutTo_ = -1;
        }
        return QFile::readData(data, maxSize);
    }

private:
    qint64 cutTo_;
};

// The bytes are read, never mapped: a mapping faults on the pages a shrinking
// file no longer has. What the file still held is what the reader gets, and
// the reader then says where the file ends.
TEST(ReadOpenFile, AFileCutShortWhileReadGivesWhatItStillHeld) {
    struct Case {
        const char* name;
        std::int32_t vertices, polygons;
        qint64 cutTo;
    };
    // Both cuts fall inside the vertex records: 400 vertices of 12 bytes need 4800 bytes after the
    // header and 50000 need 600000, so the reader must run out of data.
    const Case cases[] = {
        {"small file", 400, 60, 1000},
        {"large file", 50000, 2000, 300000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("town.psdl"));
        const QByteArray whole =
            asBytes(quenmarsh::generateTerrain({c.vertices, c.polygons, 8, 1, false}));
        putFile(path, whole);

        CutWhileRead file(path, c.cutTo);
        // Unbuffered sends reads straight to readData, with no QIODevice buffer in between.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        FileBytes bytes;
        ASSERT_FALSE(readOpenFile(file, bytes).has_value());
        // The size must be that of the shortened file, not the one it had when it was opened.
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(c.cutTo));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<qsizetype>(bytes.size())),
                  whole.left(c.cutTo));

        quenmarsh::TerrainDocument doc;
        const quenmarsh::TerrainDocument before = doc;
        const quenmarsh::LoadResult result = quenmarsh::readTerrain(bytes.span(), doc);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error->kind, quenmarsh::LoadError::Kind::Truncated);
        // A failed load leaves the document as it was, even though part of the vertex data was
        // there.
        EXPECT_TRUE(doc == before);
    }
}

} // namespace
