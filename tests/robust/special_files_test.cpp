// SPDX-License-Identifier: MIT
// Where files are not plain files, where memory runs short and where output
// fails: the window and psdl end in bounded time with a true message, leave
// every node as it was, never end by an exception, and never call a failed
// output a success.
//
// Address-space limits do not work under AddressSanitizer, whose shadow
// memory alone takes terabytes of address space: in a sanitizer build
// (QUENMARSH_SANITIZE) the memory rows skip, saying so.

#include "robust_support.h"

#include "../ci_guard.h"

#include "form1.h"
#include "psdl_reader.h"
#include "psdl_writer.h"
#include "shell_test_support.h"
#include "terrain_generator.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace robust;

namespace {

// Each run must end well within this; a run that waits on a FIFO never does.
constexpr int kBoundMs = 5000;

struct ToolRun {
    int exitCode = -1;
    bool finished = false; // ended by itself, normally, in time
    QByteArray out;
    QByteArray err;
};

// psdl with its standard input an empty pipe, its output to a pipe or to
// `stdoutFile`; `childSetup` runs in the child before psdl starts.
ToolRun psdl(const QStringList& arguments, std::function<void()> childSetup = {},
             const QString& stdoutFile = {}) {
    QProcess process;
    if (childSetup)
        process.setChildProcessModifier(std::move(childSetup));
    if (!stdoutFile.isEmpty())
        process.setStandardOutputFile(stdoutFile);
    process.start(QStringLiteral(PSDL_EXECUTABLE), arguments);
    process.closeWriteChannel();
    ToolRun run;
    run.finished =
        process.waitForFinished(kBoundMs) && process.exitStatus() == QProcess::NormalExit;
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
        run.err = "psdl did not end by itself within the bound: " + process.readAllStandardError();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QByteArray smallTown() {
    static const QByteArray bytes = toBytes(quenmarsh::generateTerrain({400, 30, 4, 5, false}));
    return bytes;
}

QByteArray expectedSave(const QByteArray& source, const quenmarsh::TerrainDocument& doc) {
    const quenmarsh::ComposeResult composed = quenmarsh::composeSave(spanOf(source), doc);
    EXPECT_TRUE(composed.ok());
    return toBytes(composed.bytes);
}

std::unique_ptr<quenmarsh::shell::Form1> window(quenmarsh::shell::testing::ScriptedDialogs*& d) {
    auto scripted = std::make_unique<quenmarsh::shell::testing::ScriptedDialogs>();
    d = scripted.get();
    auto form = std::make_unique<quenmarsh::shell::Form1>(std::move(scripted));
    form->show();
    return form;
}

// --- Special paths as inputs and destinations --------------------------------

struct Node {
    const char* name;
    const char* asTerrain;     // what a terrain input is said to be
    const char* asEdits;       // what psdl apply says of it as its edits
    const char* asDestination; // what a destination is said to be; null: not used as one
};

const Node kNodes[] = {
    {"Fifo", "is a FIFO, not a file", "it is empty", "is a FIFO, not a file"},
    {"DeviceNode", "is a character device, not a file", "is a character device",
     "is a character device, not a file"},
    {"DevFd", "is a FIFO, not a file", "it is empty", nullptr},
    {"DevZero", "is a character device, not a file", "is a character device", nullptr},
    {"SymlinkLoop", "symbolic link that leads round in a loop",
     "symbolic link that leads round in a loop", "symbolic link that leads round in a loop"},
    {"Folder", "it is a folder", "it is a folder", "it is a folder"},
};

void PrintTo(const Node& node, std::ostream* out) {
    *out << node.name;
}

// What a node is, to see that nothing replaced or changed it.
struct NodeState {
    bool exists = false;
    mode_t type = 0;
    dev_t rdev = 0;
    ino_t inode = 0;
    QStringList entries;
    bool operator==(const NodeState&) const = default;
};

NodeState stateOf(const QString& path) {
    NodeState s;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.type = st.st_mode & S_IFMT;
    s.rdev = st.st_rdev;
    s.inode = st.st_ino;
    if (S_ISDIR(st.st_mode))
        s.entries = entries(path);
    return s;
}

class SpecialPath : public ::testing::TestWithParam<Node> {
protected:
    void SetUp() override {
        good = dir_.filePath(QStringLiteral("good.psdl"));
        edits = dir_.filePath(QStringLiteral("edits.json"));
        writeAll(good, smallTown());
        const ToolRun dump = psdl({QStringLiteral("dump"), good});
        ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
        writeAll(edits, dump.out);

        const std::string name = GetParam().name;
        node = dir_.filePath(QStringLiteral("node"));
        const QByteArray native = QFile::encodeName(node);
        if (name == "Fifo") {
            ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
        } else if (name == "DeviceNode") {
            // The null device under another name, in our own folder.
            if (::mknod(native.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                skip = "cannot make a device node here: " + std::string(std::strerror(errno));
        } else if (name == "DevFd") {
            node = QStringLiteral("/dev/fd/0"); // psdl's standard input, an empty pipe
        } else if (name == "DevZero") {
            node = QStringLiteral("/dev/zero");
        } else if (name == "SymlinkLoop") {
            const QString other = dir_.filePath(QStringLiteral("other"));
            ASSERT_EQ(::symlink(QFile::encodeName(other).constData(), native.constData()), 0);
            ASSERT_EQ(::symlink(native.constData(), QFile::encodeName(other).constData()), 0);
        } else if (name == "Folder") {
            ASSERT_TRUE(QDir().mkpath(node));
            writeAll(node + QStringLiteral("/inside"), "kept");
        }
        before_ = stateOf(node);
    }

    void expectNodeAsItWas() const {
        if (node != QLatin1String("/dev/fd/0")) {
            EXPECT_EQ(stateOf(node), before_) << "the node was replaced or changed";
        }
        EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("out.psdl"))));
    }

    QString out() const { return dir_.filePath(QStringLiteral("out.psdl")); }

    QTemporaryDir dir_;
    QString good, edits, node;
    std::string skip;

private:
    NodeState before_;
};

TEST_P(SpecialPath, AsATerrainInputIsRefusedAtOnce) {
    const Node& row = GetParam();
    if (!skip.empty())
        SKIP_UNLESS_CI(skip);
    const QList<QStringList> commands{
        {QStringLiteral("check"), node},
        {QStringLiteral("info"), node},
        {QStringLiteral("diff"), node, good},
        {QStringLiteral("apply"), node, edits, out()},
        {QStringLiteral("render"), node, dir_.filePath(QStringLiteral("out.png"))},
    };
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.join(' ').toStdString());
        const ToolRun run = psdl(command);
        ASSERT_TRUE(run.finished) << run.err.toStdString();
        EXPECT_EQ(run.exitCode, command.first() == QLatin1String("diff") ? 2 : 1);
        // check reports on standard output, the others on standard error.
        EXPECT_TRUE((run.out + run.err).contains(row.asTerrain))
            << (run.out + run.err).toStdString();
        EXPECT_FALSE(run.err.contains("QFile") || run.err.contains("QIODevice"))
            << run.err.toStdString();
    }
    expectNodeAsItWas();
    if (node == QLatin1String("/dev/fd/0"))
        return; // in the window that would be the test's own standard input

    quenmarsh::shell::testing::ScriptedDialogs* dialogs = nullptr;
    auto form = window(dialogs);
    dialogs->openAnswers.push_back(node);
    form->openCommand();
    EXPECT_FALSE(form->documentLoaded());
    ASSERT_EQ(dialogs->messages.size(), 1);
    EXPECT_TRUE(dialogs->messages.first().contains(QLatin1String(row.asTerrain)))
        << dialogs->messages.first().toStdString();
    expectNodeAsItWas();
}

TEST_P(SpecialPath, AsEditsIsReadBoundedOrRefused) {
    const Node& row = GetParam();
    if (!skip.empty())
        SKIP_UNLESS_CI(skip);
    const ToolRun run = psdl({QStringLiteral("apply"), good, node, out()});
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(row.asEdits)) << run.err.toStdString();
    expectNodeAsItWas();
}

// Rows that are not a destination anyone may write to (the system's own
// devices, a test's standard input) stay out of this table.
using SpecialDestination = SpecialPath;

TEST_P(SpecialDestination, IsRefusedAndKept) {
    const Node& row = GetParam();
    if (!skip.empty())
        SKIP_UNLESS_CI(skip);
    const QList<QStringList> commands{
        {QStringLiteral("resave"), good, node},
        {QStringLiteral("apply"), good, edits, node},
        {QStringLiteral("render"), good, node},
    };
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.join(' ').toStdString());
        const ToolRun run = psdl(command);
        ASSERT_TRUE(run.finished) << run.err.toStdString();
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(row.asDestination)) << run.err.toStdString();
        expectNodeAsItWas();
    }

    quenmarsh::shell::testing::ScriptedDialogs* dialogs = nullptr;
    auto form = window(dialogs);
    dialogs->openAnswers.push_back(good);
    form->openCommand();
    ASSERT_TRUE(form->documentLoaded());
    form->document().vertexX[1] += 7;
    const quenmarsh::TerrainDocument edited = form->document();
    dialogs->saveAnswers.push_back(node);
    form->saveCommand();
    ASSERT_EQ(dialogs->messages.size(), 1);
    EXPECT_TRUE(dialogs->messages.first().contains(QLatin1String(row.asDestination)))
        << dialogs->messages.first().toStdString();
    EXPECT_TRUE(form->document() == edited);
    expectNodeAsItWas();
}

std::string nodeName(const ::testing::TestParamInfo<Node>& info) {
    return info.param.name;
}

std::vector<Node> destinations() {
    std::vector<Node> rows;
    for (const Node& node : kNodes)
        if (node.asDestination != nullptr)
            rows.push_back(node);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Nodes, SpecialPath, ::testing::ValuesIn(kNodes), nodeName);
INSTANTIATE_TEST_SUITE_P(Nodes, SpecialDestination, ::testing::ValuesIn(destinations()), nodeName);

// A folder the user may not write in, on a file system that is not
// read-only: the message says permission is denied, not that it is read-only.
// Root may write anywhere, so as root psdl runs as nobody.
TEST(NoRightToWrite, SaysPermissionIsDenied) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("town.psdl"));
    const QString folder = dir.filePath(QStringLiteral("theirs"));
    writeAll(source, smallTown());
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const bool root = ::geteuid() == 0;
    // Writable by its group, not by its owner: no read-only folder.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), root ? 0755 : 0575), 0);
    std::function<void()> asNobody;
    if (root)
        asNobody = [] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(125);
        };
    const ToolRun run =
        psdl({QStringLiteral("resave"), source, folder + QStringLiteral("/out.psdl")}, asNobody);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    if (run.exitCode == 125)
        SKIP_UNLESS_CI("cannot run as nobody here");
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("permission to write in the folder")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("read-only")) << run.err.toStdString();
    EXPECT_EQ(entries(folder), QStringList{});
}

// --- Memory that runs short --------------------------------------------------

#ifdef QUENMARSH_SANITIZE
constexpr bool kAddressLimitsWork = false;
#else
constexpr bool kAddressLimitsWork = true;
#endif

// The largest terrain the generator makes (about 43 MB, all of it read by a
// load) and its dump. Each row runs in a process of its own, so the two are
// made once per user and kept in the temporary folder: the generator always
// makes the same bytes, and each file appears whole, by a rename.
struct BigTown {
    QString file, edits;
    BigTown() {
        // Beside the test, named after the psdl that dumps it: a new build
        // of psdl makes a new dump.
        const QString folder =
            QCoreApplication::applicationDirPath() +
            QStringLiteral("/robust-bigtown-%1")
                .arg(QFileInfo(QStringLiteral(PSDL_EXECUTABLE)).lastModified().toSecsSinceEpoch());
        QDir().mkpath(folder);
        file = folder + QStringLiteral("/big.psdl");
        edits = folder + QStringLiteral("/big.json");
        const QString unique = QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
        if (!QFileInfo::exists(file)) {
            writeAll(file + unique,
                     toBytes(quenmarsh::generateTerrain({50000, 2000, 60, 3, true})));
            QFile::rename(file + unique, file);
        }
        if (!QFileInfo::exists(edits)) {
            QProcess dump;
            dump.setStandardOutputFile(edits + unique);
            dump.start(QStringLiteral(PSDL_EXECUTABLE), {QStringLiteral("dump"), file});
            if (dump.waitForFinished(60000) && dump.exitStatus() == QProcess::NormalExit &&
                dump.exitCode() == 0)
                QFile::rename(edits + unique, edits);
            else
                QFile::remove(edits + unique);
        }
    }
};

const BigTown& bigTown() {
    static const BigTown town;
    return town;
}

struct MemoryRow {
    const char* name;
    const char* command; // resave, apply or diff
    long megabytes;      // the address-space limit
};

const MemoryRow kMemoryRows[] = {
    {"Resave120", "resave", 120}, {"Resave200", "resave", 200}, {"Resave300", "resave", 300},
    {"Apply120", "apply", 120},   {"Apply300", "apply", 300},   {"Apply500", "apply", 500},
    {"Diff120", "diff", 120},     {"Diff200", "diff", 200},     {"Diff300", "diff", 300},
};

void PrintTo(const MemoryRow& row, std::ostream* out) {
    *out << row.name;
}

class ShortMemory : public ::testing::TestWithParam<MemoryRow> {};

// Whatever the limit, psdl either does the whole job or says memory ran
// short and writes nothing; it never ends by an exception.
TEST_P(ShortMemory, PsdlRefusesWithAMessageOrSucceeds) {
    if (!kAddressLimitsWork)
        GTEST_SKIP() << "address-space limits do not work under AddressSanitizer";
    const MemoryRow& row = GetParam();
    const BigTown& town = bigTown();
    ASSERT_GT(QFileInfo(town.edits).size(), 0);
    QTemporaryDir dir;
    const QString dest = dir.filePath(QStringLiteral("out.psdl"));
    QStringList arguments{QLatin1String(row.command), town.file};
    if (std::string(row.command) == "apply")
        arguments << town.edits;
    if (std::string(row.command) == "diff")
        arguments << town.file;
    else
        arguments << dest;
    const rlim_t limit = static_cast<rlim_t>(row.megabytes) * 1000 * 1000;
    QProcess process;
    process.setChildProcessModifier([limit] {
        rlimit lowered{limit, limit};
        ::setrlimit(RLIMIT_AS, &lowered);
    });
    process.start(QStringLiteral(PSDL_EXECUTABLE), arguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    const QByteArray err = process.readAllStandardError();
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
    const int code = process.exitCode();
    if (code == 0) {
        if (std::string(row.command) != "diff") {
            quenmarsh::TerrainDocument doc;
            const QByteArray source = readAll(town.file);
            ASSERT_TRUE(quenmarsh::readTerrain(spanOf(source), doc, {}).ok());
            EXPECT_TRUE(readAll(dest) == expectedSave(source, doc));
        }
        return;
    }
    EXPECT_EQ(code, std::string(row.command) == "diff" ? 2 : 1) << err.toStdString();
    EXPECT_TRUE(err.contains("memory")) << err.toStdString();
    EXPECT_FALSE(err.contains("terminate")) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dest));
    EXPECT_EQ(entries(dir.path()), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Limits, ShortMemory, ::testing::ValuesIn(kMemoryRows),
                         [](const ::testing::TestParamInfo<MemoryRow>& info) {
                             return std::string(info.param.name);
                         });

// The window's Save with no room to grow: it saves by streaming, or says it
// could not and keeps the document with its edits, and saves once there is
// room again.
TEST(ShortMemoryWindow, SaveKeepsTheEditsAndTheWindowUsable) {
    if (!kAddressLimitsWork)
        GTEST_SKIP() << "address-space limits do not work under AddressSanitizer";
    QTemporaryDir dir;
    // A small town padded to 100 MB: a save that composed a second copy of
    // it in memory could not.
    QByteArray source = smallTown();
    source.append(QByteArray(100 * 1000 * 1000 - source.size(), '\0'));
    const QString path = dir.filePath(QStringLiteral("padded.psdl"));
    ASSERT_TRUE(writeAll(path, source));

    quenmarsh::shell::testing::ScriptedDialogs* dialogs = nullptr;
    auto form = window(dialogs);
    dialogs->openAnswers.push_back(path);
    form->openCommand();
    ASSERT_TRUE(form->documentLoaded()) << dialogs->messages.join('\n').toStdString();
    form->document().vertexZ[3] += 1;
    const quenmarsh::TerrainDocument edited = form->document();
    const QByteArray expected = expectedSave(source, edited);
    source = QByteArray();

    // Room for 20 MB more than the window holds now.
    long pages = 0;
    {
        std::ifstream statm("/proc/self/statm");
        statm >> pages;
    }
    const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = now + 20 * 1000 * 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &lowered), 0);
    const QString dest = dir.filePath(QStringLiteral("saved.psdl"));
    dialogs->saveAnswers.push_back(dest);
    form->saveCommand();
    ::setrlimit(RLIMIT_AS, &saved);

    EXPECT_TRUE(form->documentLoaded());
    EXPECT_TRUE(form->document() == edited);
    if (dialogs->messages.isEmpty()) {
        EXPECT_TRUE(readAll(dest) == expected);
    } else {
        EXPECT_TRUE(dialogs->messages.first().contains(QLatin1String("Could not save")))
            << dialogs->messages.first().toStdString();
        EXPECT_FALSE(QFileInfo::exists(dest));
        // Room again: the same edits save.
        dialogs->saveAnswers.push_back(dest);
        form->saveCommand();
        EXPECT_EQ(dialogs->messages.size(), 1);
        EXPECT_TRUE(readAll(dest) == expected);
    }
}

// --- Output that fails ---------------------------------------------------------

enum class Sink { DevFull, Closed, SizeLimit };

struct OutputRow {
    const char* name;
    Sink sink;
};

const OutputRow kOutputRows[] = {
    {"DevFull", Sink::DevFull}, {"ClosedStdout", Sink::Closed}, {"FileSizeLimit", Sink::SizeLimit}};

void PrintTo(const OutputRow& row, std::ostream* out) {
    *out << row.name;
}

class FailedOutput : public ::testing::TestWithParam<OutputRow> {};

TEST_P(FailedOutput, IsNoSuccess) {
    const OutputRow& row = GetParam();
    QTemporaryDir dir;
    const QString town = dir.filePath(QStringLiteral("town.psdl"));
    writeAll(town, smallTown());
    const QString file = dir.filePath(QStringLiteral("out.txt"));
    const QList<QStringList> commands{
        {QStringLiteral("dump"), town},
        {QStringLiteral("info"), town},
        {QStringLiteral("check"), town},
        {QStringLiteral("diff"), town, town},
        {QStringLiteral("diff"), QStringLiteral("--json"), town, town},
        {QStringLiteral("--help")},
    };
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.join(' ').toStdString());
        std::function<void()> setup;
        QString stdoutFile;
        switch (row.sink) {
        case Sink::DevFull:
            stdoutFile = QStringLiteral("/dev/full");
            break;
        case Sink::Closed:
            setup = [] { ::close(STDOUT_FILENO); };
            break;
        case Sink::SizeLimit:
            stdoutFile = file;
            setup = [] {
                rlimit lowered{};
                ::getrlimit(RLIMIT_FSIZE, &lowered);
                lowered.rlim_cur = 8;
                ::setrlimit(RLIMIT_FSIZE, &lowered);
            };
            break;
        }
        const ToolRun run = psdl(command, setup, stdoutFile);
        ASSERT_TRUE(run.finished) << run.err.toStdString();
        EXPECT_EQ(run.exitCode, command.first() == QLatin1String("diff") ? 2 : 3);
        EXPECT_TRUE(run.err.contains("cannot write to standard output") ||
                    command.first() == QLatin1String("--help"))
            << run.err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Sinks, FailedOutput, ::testing::ValuesIn(kOutputRows),
                         [](const ::testing::TestParamInfo<OutputRow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QTemporaryDir settings;
    quenmarsh::shell::testing::isolateSettings(settings);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
