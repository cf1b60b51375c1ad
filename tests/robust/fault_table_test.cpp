// SPDX-License-Identifier: MIT
// Saves that fail, through the window's Save command and through
// `psdl resave`: whatever the cause, the user hears of it, an existing file
// stays byte for byte as it was, no temporary file is left, and the window
// keeps its document and can save it elsewhere. A source that changes on disk
// after Open is no failure: the window saves from the bytes it loaded and
// tells the user the file changed.

#include "robust_support.h"

#include "../ci_guard.h"

#include "form1.h"
#include "psdl_reader.h"
#include "psdl_run.h"
#include "psdl_writer.h"
#include "shell_test_support.h"
#include "terrain_generator.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

using namespace robust;

namespace {

enum class Fault {
    FullDisk,
    FillsMidWrite,
    ReadOnly,
    SizeLimit,
    DestIsFolder,
    NoSuchFolder,
    SourceShrank,
    SourceRewrittenShorter,
    SourceRewrittenLonger
};

// Rows whose fault is in the source, not the destination.
bool changesSource(Fault fault) {
    return fault == Fault::SourceShrank || fault == Fault::SourceRewrittenShorter ||
           fault == Fault::SourceRewrittenLonger;
}

struct Row {
    Fault fault;
    const char* name;
    const char* reason; // what the message must say, in any case
};

// Test names and failures say the row's name, not its bytes.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

const Row kRows[] = {
    {Fault::FullDisk, "FullDisk", "no space left"},
    {Fault::FillsMidWrite, "FillsMidWrite", "no space left"},
    {Fault::ReadOnly, "ReadOnlyFilesystem", "read-only"},
    {Fault::SizeLimit, "FileSizeLimit", "too large"},
    {Fault::DestIsFolder, "DestinationIsFolder", "it is a folder"},
    {Fault::NoSuchFolder, "FolderDoesNotExist", "does not exist"},
    {Fault::SourceShrank, "SourceShrank", "changed on disk"},
    {Fault::SourceRewrittenShorter, "SourceRewrittenShorter", "changed on disk"},
    {Fault::SourceRewrittenLonger, "SourceRewrittenLonger", "changed on disk"},
};

// The source is larger than the mid-write tmpfs and the file size limit, so
// that the first part of the new file fits and the rest does not.
constexpr qint64 kMidWriteTmpfs = 64 * 1024;
constexpr qint64 kFullTmpfs = 16 * 1024;
constexpr rlim_t kSizeLimit = 32 * 1024;
const QByteArray kOldBytes("what was there before");

QByteArray sourceBytes() {
    static const QByteArray bytes = toBytes(quenmarsh::generateTerrain({9000, 120, 6, 11, false}));
    return bytes;
}

// Other terrains that another program may write over the source in place.
QByteArray shorterTerrain() {
    static const QByteArray bytes = toBytes(quenmarsh::generateTerrain({3000, 40, 3, 12, false}));
    return bytes;
}
QByteArray longerTerrain() {
    static const QByteArray bytes = toBytes(quenmarsh::generateTerrain({12000, 200, 9, 13, false}));
    return bytes;
}

// One row's scene: a source in a work folder, and a destination folder that
// already holds a file of the destination's name.
class Site {
public:
    explicit Site(const Row& row) : row_(row) {
        source = work_.filePath(QStringLiteral("town.psdl"));
        destDir = work_.filePath(QStringLiteral("dest"));
        goodDest = work_.filePath(QStringLiteral("elsewhere.psdl"));
        QDir().mkpath(destDir);
        writeAll(source, sourceBytes());
        dest = destDir + QStringLiteral("/out.psdl");

        switch (row.fault) {
        case Fault::FullDisk:
        case Fault::FillsMidWrite:
        case Fault::ReadOnly:
            mount_ = std::make_unique<TmpfsMount>(
                destDir, row.fault == Fault::FillsMidWrite ? kMidWriteTmpfs : kFullTmpfs);
            if (!mount_->mounted()) {
                skip = QStringLiteral("cannot mount a tmpfs here: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(mount_->why())));
                return;
            }
            break;
        default:
            break;
        }
        if (row.fault == Fault::DestIsFolder) {
            QDir().mkpath(dest);
            writeAll(dest + QStringLiteral("/inside"), kOldBytes);
        } else if (row.fault == Fault::NoSuchFolder) {
            dest = destDir + QStringLiteral("/missing/out.psdl");
        } else {
            writeAll(dest, kOldBytes);
        }
        if (row.fault == Fault::FullDisk)
            fillUp(destDir + QStringLiteral("/filler"));
    }

    // Just before the save: what cannot be set up earlier without stopping
    // the load or the test's own writes.
    void arm(bool inProcess) {
        if (row_.fault == Fault::ReadOnly && !mount_->remountReadOnly())
            skip = QStringLiteral("cannot remount the tmpfs read-only");
        if (row_.fault == Fault::SizeLimit && inProcess) {
            limit_ = std::make_unique<FileSizeLimit>(kSizeLimit);
            if (!limit_->ok())
                skip = QStringLiteral("cannot lower the file size limit");
        }
        if (row_.fault == Fault::SourceShrank) {
            QFile cut(source);
            if (!cut.open(QIODevice::ReadWrite) || !cut.resize(40))
                skip = QStringLiteral("cannot cut the source short");
        }
        if (row_.fault == Fault::SourceRewrittenShorter ||
            row_.fault == Fault::SourceRewrittenLonger) {
            // In place, as a copy over the file does: the same file, new bytes.
            QFile over(source);
            const QByteArray other =
                row_.fault == Fault::SourceRewrittenShorter ? shorterTerrain() : longerTerrain();
            if (!over.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                over.write(other) != other.size())
                skip = QStringLiteral("cannot rewrite the source");
        }
        before_ = entries(destDir);
        oldDest_ =
            readAll(row_.fault == Fault::DestIsFolder ? dest + QStringLiteral("/inside") : dest);
    }

    void disarm() {
        limit_.reset();
        if (changesSource(row_.fault))
            writeAll(source, sourceBytes());
    }

    // Nothing the failed save touched shows.
    void expectNothingLost() const {
        EXPECT_EQ(entries(destDir), before_) << "a temporary file was left or a file went";
        switch (row_.fault) {
        case Fault::DestIsFolder:
            EXPECT_TRUE(QFileInfo(dest).isDir());
            EXPECT_EQ(readAll(dest + QStringLiteral("/inside")), kOldBytes);
            break;
        case Fault::NoSuchFolder:
            EXPECT_FALSE(QFileInfo::exists(destDir + QStringLiteral("/missing")));
            break;
        default:
            EXPECT_EQ(readAll(dest), kOldBytes);
        }
    }

    QString source, dest, destDir, goodDest;
    QString skip;

private:
    Row row_;
    QTemporaryDir work_;
    std::unique_ptr<TmpfsMount> mount_;
    std::unique_ptr<FileSizeLimit> limit_;
    QStringList before_;
    QByteArray oldDest_;
};

QByteArray expectedSave(const QString& source, const quenmarsh::TerrainDocument& doc) {
    const QByteArray now = readAll(source);
    const quenmarsh::ComposeResult composed = quenmarsh::composeSave(spanOf(now), doc);
    EXPECT_TRUE(composed.ok());
    return toBytes(composed.bytes);
}

class FaultTable : public ::testing::TestWithParam<Row> {};

std::string rowName(const ::testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

// --- The window --------------------------------------------------------------

using WindowSave = FaultTable;

TEST_P(WindowSave, FailsAloudAndLosesNothing) {
    const Row& row = GetParam();
    Site site(row);
    if (!site.skip.isEmpty())
        SKIP_UNLESS_CI(site.skip.toStdString());

    auto scripted = std::make_unique<quenmarsh::shell::testing::ScriptedDialogs>();
    auto* dialogs = scripted.get();
    quenmarsh::shell::Form1 form(std::move(scripted));
    form.show();
    dialogs->openAnswers.push_back(site.source);
    form.openCommand();
    ASSERT_TRUE(form.documentLoaded()) << dialogs->messages.join('\n').toStdString();
    const quenmarsh::TerrainDocument loaded = form.document();
    const QString caption = form.caption();

    site.arm(true);
    if (!site.skip.isEmpty())
        SKIP_UNLESS_CI(site.skip.toStdString());
    dialogs->saveAnswers.push_back(site.dest);
    form.saveCommand();
    site.disarm();

    ASSERT_EQ(dialogs->messages.size(), 1);
    const QString message = dialogs->messages.first();
    EXPECT_TRUE(message.contains(QLatin1String(row.reason), Qt::CaseInsensitive))
        << message.toStdString();
    if (changesSource(row.fault)) {
        // Saved all the same, from the version loaded, and the user is told
        // which file changed.
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(site.source)))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String("version you opened"))) << message.toStdString();
        const quenmarsh::ComposeResult composed =
            quenmarsh::composeSave(spanOf(sourceBytes()), loaded);
        ASSERT_TRUE(composed.ok());
        EXPECT_TRUE(readAll(site.dest) == toBytes(composed.bytes)) << "not the version loaded";
        EXPECT_EQ(form.caption(),
                  form.titleText() + QStringLiteral(" [ ") + site.dest + QStringLiteral(" ] "));
    } else {
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(site.dest))) << message.toStdString();
        site.expectNothingLost();
        EXPECT_EQ(form.caption(), caption);
    }
    EXPECT_TRUE(form.documentLoaded());
    EXPECT_TRUE(form.document() == loaded);

    // Still good for a save elsewhere.
    dialogs->saveAnswers.push_back(site.goodDest);
    form.saveCommand();
    EXPECT_EQ(dialogs->messages.size(), 1) << dialogs->messages.last().toStdString();
    EXPECT_EQ(readAll(site.goodDest), expectedSave(site.source, loaded));
}

INSTANTIATE_TEST_SUITE_P(Rows, WindowSave, ::testing::ValuesIn(kRows), rowName);

// --- psdl resave -------------------------------------------------------------

using psdltest::ToolRun;

ToolRun resave(const QString& source, const QString& dest, bool sizeLimit) {
    std::function<void()> lowerSizeLimit;
    if (sizeLimit)
        lowerSizeLimit = [] {
            rlimit lowered{};
            ::getrlimit(RLIMIT_FSIZE, &lowered);
            lowered.rlim_cur = kSizeLimit;
            ::setrlimit(RLIMIT_FSIZE, &lowered);
        };
    return psdltest::runPsdl({QStringLiteral("resave"), source, dest}, std::move(lowerSizeLimit));
}

using PsdlResave = FaultTable;

TEST_P(PsdlResave, FailsAloudAndLosesNothing) {
    const Row& row = GetParam();
    Site site(row);
    if (!site.skip.isEmpty())
        SKIP_UNLESS_CI(site.skip.toStdString());
    site.arm(false);
    if (!site.skip.isEmpty())
        SKIP_UNLESS_CI(site.skip.toStdString());

    const ToolRun run = resave(site.source, site.dest, row.fault == Fault::SizeLimit);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const QString err = QString::fromLocal8Bit(run.err);
    EXPECT_TRUE(err.startsWith(QLatin1String("psdl: "))) << run.err.toStdString();
    // A shrunk source fails at its load, and then it is the source that is named.
    const QString named = row.fault == Fault::SourceShrank ? site.source : site.dest;
    EXPECT_TRUE(err.contains(QDir::toNativeSeparators(named))) << run.err.toStdString();
    if (row.fault != Fault::SourceShrank) {
        EXPECT_TRUE(err.contains(QLatin1String(row.reason), Qt::CaseInsensitive))
            << run.err.toStdString();
    }
    site.expectNothingLost();

    site.disarm();
    const ToolRun again = resave(site.source, site.goodDest, false);
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    quenmarsh::TerrainDocument doc;
    ASSERT_TRUE(quenmarsh::readTerrain(spanOf(sourceBytes()), doc, {}).ok());
    EXPECT_EQ(readAll(site.goodDest), expectedSave(site.source, doc));
}

// psdl reads its source once, whole, before it writes anything: a source
// rewritten before it starts is simply the file it loads.
std::vector<Row> psdlRows() {
    std::vector<Row> rows;
    for (const Row& row : kRows)
        if (row.fault != Fault::SourceRewrittenShorter && row.fault != Fault::SourceRewrittenLonger)
            rows.push_back(row);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, PsdlResave, ::testing::ValuesIn(psdlRows()), rowName);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A file size limit must fail the write, not end the test.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QTemporaryDir settings;
    quenmarsh::shell::testing::isolateSettings(settings);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
