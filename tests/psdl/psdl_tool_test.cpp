// SPDX-License-Identifier: MIT
// End-to-end runs of the built psdl tool.

#include "psdl_run.h"
#include "test_files.h"
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace {

using psdltest::fileBytes;
using psdltest::putFile;

using psdltest::ToolRun;

// Passes no child setup, so psdl runs under the test process's own limits. A crash or a timeout
// comes back as exit code -1, which none of the exit code checks below accept.
ToolRun psdl(const QStringList& arguments) {
    return psdltest::runPsdl(arguments);
}

// Each test gets its own folder with a freshly generated tiny.psdl in it, so a test may add or
// overwrite files without disturbing another. The folder and its contents go when the fixture is
// destroyed.
class PsdlTool : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test starts without its
        // folder and file.
        ASSERT_TRUE(dir_.isValid());
        tiny_ = path("tiny.psdl");
        // The tests below repeat these numbers as literals (40 vertices, 6 polygons, 3 textures),
        // so a change here must be carried into their expectations.
        const ToolRun run = psdl({"generate", "--vertices", "40", "--polygons", "6", "--textures",
                                  "3", "--seed", "7", tiny_});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    }
    // Only builds the name and creates nothing; the damaged-file test counts on that for
    // missing.psdl.
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir_;
    QString tiny_;
};

TEST_F(PsdlTool, InfoShowsTotalsAndSize) {
    const ToolRun run = psdl({"info", tiny_});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Compared byte for byte, uneven spacing around the separators included. Only the size is read
    // from disk, since it depends on what was generated.
    const QByteArray expected = "VertexTotal = 40\nVertex2Total = 12\nTexturesTotal= 3\n"
                                "PolygonerTotal : 6\nFileSize = " +
                                QByteArray::number(QFileInfo(tiny_).size()) + "\n";
    EXPECT_EQ(run.out, expected);
}

TEST_F(PsdlTool, DumpHasExactlyTheKeysAndTheTables) {
    const ToolRun run = psdl({"dump", tiny_});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QJsonParseError parseError;
    // A parse failure gives an empty object, so the error is asserted before any key is looked at.
    const QJsonObject dump = QJsonDocument::fromJson(run.out, &parseError).object();
    ASSERT_EQ(parseError.error, QJsonParseError::NoError);

    const QStringList keys = dump.keys();
    // Compared as sets: order does not matter, but a missing key and an extra one both fail.
    EXPECT_EQ(std::set<QString>(keys.begin(), keys.end()),
              (std::set<QString>{"vertexCount", "heightCount", "vertexX", "vertexY", "vertexZ",
                                 "vertexLabels", "textureCount", "textureNames", "polygonCount",
                                 "polygons", "lists"}));
    EXPECT_EQ(dump["vertexCount"].toInt(), 40);
    EXPECT_EQ(dump["vertexX"].toArray().size(), 40);
    EXPECT_EQ(dump["vertexLabels"].toArray().size(), 40);
    EXPECT_EQ(dump["textureNames"].toArray().at(0).toString(), "street_asphalt_01");
    EXPECT_EQ(dump["polygonCount"].toInt(), 6);

    // A polygon's points hold its outline entries first and its attribute words after them, so
    // index n is the first attribute word. With an outline of 4, the attributes start at index 4.
    const QJsonObject first = dump["polygons"].toArray().at(0).toObject();
    const int n = first["outlineCount"].toInt();
    const QJsonArray points = first["points"].toArray();
    ASSERT_EQ(points.size(), n + first["attributeCount"].toInt());
    EXPECT_EQ(points.at(n).toInt(), 0); // attribute words 1 and 2 are not kept
    EXPECT_EQ(points.at(n + 1).toInt(), 0);
    // Vertex 1 leads the first block's outline, so its label carries its coordinates.
    EXPECT_EQ(points.at(0).toInt(), 1);
    // Vertex numbers count from 1 and the arrays from 0, so vertex 1 is found at index 0.
    const QString label = dump["vertexLabels"].toArray().at(0).toString();
    // Building the label from integers works because the generated coordinates are whole; a label
    // shows fractions unrounded, as the next test checks.
    EXPECT_EQ(label, QStringLiteral("X:%1 Y:%2 Z:%3")
                         .arg(dump["vertexX"].toArray().at(0).toInt())
                         .arg(dump["vertexY"].toArray().at(0).toInt())
                         .arg(dump["vertexZ"].toArray().at(0).toInt()));

    const QJsonObject lists = dump["lists"].toObject();
    // QJsonObject returns its keys sorted, so a plain list comparison is enough.
    EXPECT_EQ(lists.keys(), (QStringList{"Combo1", "List2", "List6", "List7", "List8", "List9"}));
    EXPECT_EQ(lists["List2"].toArray().at(0).toString(), "VertexTotal = 40");
    // Rows are numbered from 1 and padded to six digits: index 39 is vertex 40.
    EXPECT_EQ(lists["List9"].toArray().at(39).toString(), "000040");
    EXPECT_EQ(lists["Combo1"].toArray().size(), 6);
    EXPECT_EQ(lists["List6"].toArray().size(), 24);
}

TEST_F(PsdlTool, DumpReadsRealsAndNameBytesAsTheEditorDoes) {
    // One vertex (1.5, height 2, -3) and one texture name with a byte above 127.
    QByteArray file("PS\0\0\0\0\0\0", 8);
    // Both helpers append the value's four bytes in the host's own byte order.
    auto i32 = [&](qint32 v) { file.append(reinterpret_cast<const char*>(&v), 4); };
    auto f32 = [&](float v) { file.append(reinterpret_cast<const char*>(&v), 4); };
    i32(1);
    // The height comes second in the file: 1.5, 2, -3 are dumped as X 1.5, Z 2 and Y -3.
    f32(1.5f);
    f32(2.0f);
    f32(-3.0f);
    i32(0); // heights
    // The stored count is one more than the number of names, and the polygon count below follows
    // the same rule: 1 means none.
    i32(2); // one texture name
    // A length byte, then four characters. The literal is split because c, a and f are hex digits
    // and would otherwise be taken into the \x04 escape.
    file.append("\x04"
                "caf\xE9");
    i32(1); // no polygons
    i32(0);
    putFile(path("bytes.psdl"), file);

    const ToolRun run = psdl({"dump", path("bytes.psdl")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject dump = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(dump["vertexX"].toArray().at(0).toInt(), 2); // 1.5 rounds to even
    EXPECT_EQ(dump["vertexZ"].toArray().at(0).toInt(), 2);
    EXPECT_EQ(dump["vertexY"].toArray().at(0).toInt(), -3);
    // The label keeps the 1.5 that vertexX rounds to 2.
    EXPECT_EQ(dump["vertexLabels"].toArray().at(0).toString(), "X:1.5 Y:-3 Z:2");
    // A lone 0xE9 is not valid UTF-8, so this holds only if name bytes are decoded one byte to a
    // character.
    EXPECT_EQ(dump["textureNames"].toArray().at(0).toString(), QString::fromUtf8("caf\u00e9"));
    EXPECT_EQ(dump["lists"].toObject()["List7"].toArray().at(0).toString(),
              QString::fromUtf8("1 : caf\u00e9"));
    EXPECT_TRUE(dump["polygons"].toArray().isEmpty());
}

TEST_F(PsdlTool, CheckAndDumpReportDamagedFiles) {
    const QByteArray good = fileBytes(tiny_);
    // The start of the file stays intact, so reading gets under way and then runs out of data.
    putFile(path("cut.psdl"), good.left(good.size() - 40));
    putFile(path("wrong.psdl"), "XY" + good.mid(2));
    putFile(path("empty.psdl"), "");

    // One bad file must not stop the run: each argument gets a line, in the order given, and the
    // exit code is 1 for the whole run.
    const ToolRun check = psdl({"check", tiny_, path("cut.psdl"), path("wrong.psdl"),
                                path("missing.psdl"), path("empty.psdl")});
    EXPECT_EQ(check.exitCode, 1);
    // Trimming drops the final newline, which would otherwise add an empty sixth entry.
    const QList<QByteArray> lines = check.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 5) << check.out.toStdString();
    EXPECT_EQ(lines[0], tiny_.toUtf8() + ": ok");
    EXPECT_TRUE(lines[1].startsWith(path("cut.psdl").toUtf8() + ": "));
    EXPECT_TRUE(lines[1].contains("ends at byte")) << lines[1].toStdString();
    // The editor's own row, and what was found instead of "PS".
    EXPECT_EQ(lines[2], path("wrong.psdl").toUtf8() +
                            ": Error: Wrong file format: it begins with 0x58 0x59 (\"XY\"), "
                            "not \"PS\"");
    EXPECT_TRUE(lines[3].startsWith(path("missing.psdl").toUtf8() + ": "));
    EXPECT_EQ(lines[4],
              path("empty.psdl").toUtf8() + ": Error: Wrong file format: the file is empty");
    const ToolRun wrongDump = psdl({"dump", path("wrong.psdl")});
    EXPECT_EQ(wrongDump.exitCode, 1);
    EXPECT_TRUE(wrongDump.err.contains("Error: Wrong file format: it begins with 0x58 0x59"))
        << wrongDump.err.toStdString();

    EXPECT_EQ(psdl({"check", tiny_}).exitCode, 0);

    const ToolRun dump = psdl({"dump", path("cut.psdl")});
    EXPECT_EQ(dump.exitCode, 1);
    // A failed dump must leave nothing on standard output, not even the part read before the cut.
    EXPECT_TRUE(dump.out.isEmpty());
    EXPECT_TRUE(dump.err.contains("cut.psdl")) << dump.err.toStdString();
}

TEST_F(PsdlTool, ResaveAppendsTheTitleAndMayOverwriteTheSource) {
    const QByteArray source = fileBytes(tiny_);
    const ToolRun run = psdl({"resave", tiny_, path("copy.psdl")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(fileBytes(path("copy.psdl")), source + "Quenmarsh");

    // Source and destination are the same file here. The title is appended again, not replaced, so
    // the second save carries it twice.
    ASSERT_EQ(psdl({"resave", path("copy.psdl"), path("copy.psdl")}).exitCode, 0);
    EXPECT_EQ(fileBytes(path("copy.psdl")), source + "QuenmarshQuenmarsh");

    const ToolRun failed = psdl({"resave", tiny_, path("no folder/out.psdl")});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains("out.psdl")) << failed.err.toStdString();
    // Hidden entries are listed too, so a leftover temporary file would show, as would a newly
    // made "no folder". The names come back sorted.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"copy.psdl", "tiny.psdl"}));
}

TEST_F(PsdlTool, GenerateIsDeterministicPerSeed) {
    const QStringList common{"generate", "--vertices", "500", "--polygons", "30"};
    ASSERT_EQ(psdl(common + QStringList{"--seed", "7", path("a.psdl")}).exitCode, 0);
    ASSERT_EQ(psdl(common + QStringList{"--seed", "7", path("b.psdl")}).exitCode, 0);
    ASSERT_EQ(psdl(common + QStringList{"--seed", "8", path("c.psdl")}).exitCode, 0);
    EXPECT_EQ(fileBytes(path("a.psdl")), fileBytes(path("b.psdl")));
    EXPECT_NE(fileBytes(path("a.psdl")), fileBytes(path("c.psdl")));
    // A different seed must still give a file that passes the check.
    EXPECT_EQ(psdl({"check", path("c.psdl")}).exitCode, 0);
}

TEST(PsdlUsage, BadUsageExitsWithTwoAndSaysWhy) {
    // The last four rows are complete commands except for one unacceptable value, so only that
    // value can be the reason for the refusal.
    const QList<QStringList> cases{
        {},
        {"frobnicate"},
        {"--no-such-option"},
        {"info"},
        {"info", "a.psdl", "b.psdl"},
        {"check"},
        {"resave", "a.psdl"},
        {"dump", "--pretty", "a.psdl"},
        {"generate"},
        {"generate", "--vertices", "50001", "out.psdl"},
        {"generate", "--polygons", "-1", "out.psdl"},
        {"generate", "--textures", "many", "out.psdl"},
        {"generate", "--seed", "-3", "out.psdl"},
    };
    for (const QStringList& arguments : cases) {
        // Names the failing command line in the output; the checks below are not fatal, so the
        // remaining cases still run.
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ToolRun run = psdl(arguments);
        // Exit code 2 is for bad usage, apart from the 1 that the tests above expect for files
        // that cannot be read or written.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(run.err.isEmpty());
    }
    // The relative name resolves in the working directory that psdl shares with this test, so a
    // refused generate that still wrote its file is caught here.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("out.psdl")));
}

TEST(PsdlUsage, HelpAndVersion) {
    const ToolRun version = psdl({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // Has to change along with the tool's version number.
    EXPECT_TRUE(version.out.contains("2.0.0"));

    const ToolRun help = psdl({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* command : {"info", "check", "dump", "resave", "generate"})
        EXPECT_TRUE(help.out.contains(command)) << command;

    const ToolRun generateHelp = psdl({"generate", "--help"});
    EXPECT_EQ(generateHelp.exitCode, 0);
    EXPECT_TRUE(generateHelp.out.contains("--seed"));

    // The usage lines name the program as a user types it, not by the path
    // it was started from.
    EXPECT_TRUE(help.out.startsWith("Usage: psdl [options]")) << help.out.toStdString();
    EXPECT_TRUE(generateHelp.out.startsWith("Usage: psdl generate [options]"))
        << generateHelp.out.toStdString();
}

} // namespace
