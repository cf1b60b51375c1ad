// SPDX-License-Identifier: MIT
// End-to-end runs of `psdl apply` and `psdl diff` through the built tool.

#include "psdl_reader.h"
#include "psdl_run.h"
#include "psdl_writer.h"
#include "test_files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

using psdltest::fileBytes;
using psdltest::putFile;

using psdltest::ToolRun;

// Runs the built psdl tool as a child process on files in a temporary folder and checks its exit
// code, output and written files. The expected result of an apply is computed in-process:
// expectedSave reads the source, puts in the edited coordinates and composes the save with the
// core's own code. The PsdlEdit fixture generates one small source and its JSON dump, and the
// tests change copies of that dump or of the file's bytes. asSpan gives the core a view of a
// QByteArray without copying, so the array must outlive the span and stay unmodified.
std::span<const std::uint8_t> asSpan(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

// What the core's save composes for `source` with its vertex tables replaced
// by the coordinates of `dump`.
QByteArray expectedSave(const QByteArray& source, const QJsonObject& dump) {
    // The checks in here are EXPECT because a function that returns a value cannot use ASSERT.
    // After a failed read the function goes on, and the failure is still reported.
    quenmarsh::TerrainDocument doc;
    EXPECT_TRUE(quenmarsh::readTerrain(asSpan(source), doc).ok());
    const QJsonArray xs = dump["vertexX"].toArray();
    const QJsonArray ys = dump["vertexY"].toArray();
    const QJsonArray zs = dump["vertexZ"].toArray();
    // JSON entries count from 0 and the tables from 1, so entry 4 is vertex 5. The length of
    // vertexX drives the loop for all three axes; a missing Y or Z entry would read as 0.
    for (qsizetype i = 0; i < xs.size(); ++i) {
        const auto v = static_cast<std::size_t>(i + 1);
        doc.vertexX[v] = xs.at(i).toInt();
        doc.vertexY[v] = ys.at(i).toInt();
        doc.vertexZ[v] = zs.at(i).toInt();
    }
    const quenmarsh::ComposeResult composed = quenmarsh::composeSave(asSpan(source), doc);
    EXPECT_TRUE(composed.ok());
    // Copies the bytes, because composed goes away on return.
    return QByteArray(reinterpret_cast<const char*>(composed.bytes.data()),
                      static_cast<qsizetype>(composed.bytes.size()));
}

// `file` with its vertex section cut or grown to `count` records; records
// added are (1, 3, 2) as stored, X Y Z = 1 2 3.
QByteArray withVertexCount(const QByteArray& file, qint32 count) {
    // The vertex count sits at byte 8 and the records follow from byte 12, each made of three
    // 32-bit reals. memcpy reads the count without needing an aligned address.
    qint32 had = 0;
    std::memcpy(&had, file.constData() + 8, 4);
    QByteArray out = file.left(8);
    out.append(reinterpret_cast<const char*>(&count), 4);
    // Keeps whole records: from 40 to 38 this copies 456 bytes, from 40 to 42 it copies the 480
    // there are, and the loop adds the two that are missing.
    out += file.mid(12, 12 * std::min(had, count));
    for (qint32 v = had; v < count; ++v)
        for (const float r : {1.0f, 3.0f, 2.0f})
            out.append(reinterpret_cast<const char*>(&r), 4);
    // The tail is found by the old count: with 40 vertices it starts at byte 492, whatever the new
    // count is.
    return out + file.mid(12 + 12 * had);
}

// psdl with `input` on its standard input.
ToolRun psdlWithInput(const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.start(QStringLiteral(PSDL_EXECUTABLE), arguments);
    process.write(input);
    // A tool that reads to the end of its input would keep waiting without this. The channel
    // closes once the buffered bytes have been written.
    process.closeWriteChannel();
    ToolRun run;
    // Covers a tool that does not finish within a minute and one that crashes. Both return run
    // with nothing filled in.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// One vertex (x, height 2, -3), no heights, no textures, no polygons.
QByteArray fractionalFile(float x = 1.5f) {
    // The length is given because the text holds zero bytes; without it the array would end after
    // PS.
    QByteArray file("PS\0\0\0\0\0\0", 8);
    auto i32 = [&](qint32 v) { file.append(reinterpret_cast<const char*>(&v), 4); };
    auto f32 = [&](float v) { file.append(reinterpret_cast<const char*>(&v), 4); };
    i32(1);
    // Records store X, then the height Z, then Y. So 1.5, 2, -3 loads as X 1.5, Y -3, Z 2.
    f32(x);
    f32(2.0f);
    f32(-3.0f);
    i32(0);
    i32(1);
    i32(1);
    i32(0);
    return file;
}

// The array comes by value, so the caller's stays as it was and the changed copy is returned. i
// must be an existing index; the case that adds a row uses append.
QJsonArray setAt(QJsonArray array, qsizetype i, const QJsonValue& value) {
    array[i] = value;
    return array;
}

// `value` as JSON text with the members of every object in the reverse of
// the order QJsonDocument writes them, and blanks between the pieces.
QByteArray reversedJson(const QJsonValue& value) {
    if (value.isArray()) {
        // Elements of an array keep their order, since there the order is part of the data. Only
        // the members of objects are reversed.
        QByteArrayList parts;
        for (const QJsonValue& element : value.toArray())
            parts.append(reversedJson(element));
        return "[ " + parts.join(", ") + " ]";
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QByteArrayList parts;
        // Steps back before reading, because end() stands behind the last member. An empty object
        // skips the loop.
        for (auto it = object.end(); it != object.begin();) {
            --it;
            // The key goes through the same function as a string value, so it gets its quotes and
            // escapes. One refusal case below replaces text that includes the blank, colon and
            // line break written here; with other blanks that replace would find nothing.
            parts.append(reversedJson(it.key()) + " :\n" + reversedJson(it.value()));
        }
        return "{ " + parts.join(",\n") + " }";
    }
    // QJsonDocument writes arrays and objects only, so a single value is wrapped in an array and
    // the brackets are cut off again: [40] becomes 40.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

// `json` with `member` added in front of its first member.
QByteArray withFirstMember(const QByteArray& json, const QByteArray& member) {
    // json must be an object with at least one member, as a comma is put behind the new one. For
    // {"a":1} and "b":2 the result is {"b":2,"a":1}.
    const qsizetype brace = json.indexOf('{');
    return json.left(brace + 1) + member + "," + json.mid(brace + 1);
}

// Gives each test its own temporary folder with a freshly generated source of 40 vertices, 6
// polygons and 3 textures, and that source's dump. The tests index into these sizes, such as
// vertexZ[39], polygons[4] and textureNames[2], so changing the generate arguments means changing
// them too. The fixed seed keeps the content the same from test to test.
class PsdlEdit : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        src_ = path("src.psdl");
        const ToolRun run = psdltest::runPsdl({"generate", "--vertices", "40", "--polygons", "6",
                                               "--textures", "3", "--seed", "7", src_});
        // A fatal failure in SetUp keeps the test body from running, so no test works on a source
        // that was not generated.
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        dump_ = dumpOf(src_);
        ASSERT_EQ(dump_["vertexX"].toArray().size(), 40);
    }
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    // Hidden names are included so that a file left behind under a dotted name also shows up when
    // two listings are compared.
    QStringList entries() const {
        return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // A parse error is not reported here: text that is no JSON object gives an empty one, and the
    // caller's checks on the fields have to catch that.
    static QJsonObject dumpOf(const QString& file) {
        const ToolRun run = psdltest::runPsdl({"dump", file});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return QJsonDocument::fromJson(run.out).object();
    }
    // The script: raise vertices 1..10 by 5, set the extremes a save holds exactly.
    static QJsonObject scriptEdit(QJsonObject dump) {
        // dump and xs are both copies. The caller's dump keeps its values, and the changed array
        // has to be stored back to have an effect.
        QJsonArray xs = dump["vertexX"].toArray();
        for (qsizetype i = 0; i < 10; ++i)
            xs[i] = xs[i].toInt() + 5;
        dump["vertexX"] = xs;
        // 16777216 is 2^24. Up to there a 32-bit real holds every whole number; 16777217 is the
        // first that it has to round. Entry 39 below is the last of the 40 vertices.
        dump["vertexY"] = setAt(dump["vertexY"].toArray(), 2, -16777216);
        dump["vertexZ"] = setAt(dump["vertexZ"].toArray(), 39, 16777216.0);
        return dump;
    }

    // Deletes the folder and the files in it when the fixture is destroyed, so nothing carries
    // over to the next test.
    QTemporaryDir dir_;
    QString src_;
    // Dump of src_ as generated. SetUp alone assigns it; the tests copy it before they change
    // anything.
    QJsonObject dump_;
};

// Each case edits the dump, applies it and compares the file written with expectedSave for the
// same edits. The cases vary the edit, the way the JSON arrives and whether the target is the
// source itself.
TEST_F(PsdlEdit, ApplyWritesWhatTheSaveComposes) {
    struct Case {
        const char* name;
        std::function<QJsonObject(QJsonObject)> edit;
        bool viaStdin;
        bool ontoSource;
    };
    const auto unchanged = [](QJsonObject d) { return d; };
    const auto edited = [](QJsonObject d) { return scriptEdit(d); };
    const Case cases[] = {
        {"unchanged", unchanged, false, false},
        {"edited", edited, false, false},
        {"labels left out",
         [](QJsonObject d) {
             // expectedSave reads only the three coordinate arrays. This case and the next
             // therefore pass only if the labels, missing or out of date, have no effect on the
             // saved bytes.
             d.remove("vertexLabels");
             return scriptEdit(d);
         },
         false, false},
        {"stale labels",
         [](QJsonObject d) {
             d["vertexLabels"] = setAt(d["vertexLabels"].toArray(), 0, "X:0 Y:0 Z:0");
             return scriptEdit(d);
         },
         false, false},
        {"from standard input", edited, true, false},
        {"onto the source", edited, false, true},
    };
    const QByteArray source = fileBytes(src_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the generated bytes back, since a case that writes onto the source leaves src_
        // changed. The copy in memory also serves the expected result, which has to start from the
        // file before the edit.
        putFile(src_, source);
        const QJsonObject edits = c.edit(dump_);
        const QByteArray json = QJsonDocument(edits).toJson();
        const QString dst = c.ontoSource ? src_ : path("dst.psdl");
        ToolRun run;
        if (c.viaStdin) {
            // The - in place of the edits file makes the tool read them from standard input.
            run = psdlWithInput({"apply", src_, "-", dst}, json);
        } else {
            putFile(path("edits.json"), json);
            run = psdltest::runPsdl({"apply", src_, path("edits.json"), dst});
        }
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(fileBytes(dst), expectedSave(source, edits));
        // The new coordinates are what a later load reads.
        const QJsonObject reloaded = dumpOf(dst);
        for (const char* field : {"vertexX", "vertexY", "vertexZ"})
            EXPECT_EQ(reloaded[field], edits[field]) << field;
    }
}

// The unchanged dump of a source gives what resave gives: for a real that
// rounds, and for a value past 2^24 that a 32-bit real holds exactly.
TEST_F(PsdlEdit, ApplyOfTheUnchangedDumpIsAResave) {
    // 1.5 has a fraction that the save rounds away. 16777218 is 2^24 + 2, where reals are 2 apart,
    // so it is exact. -2147483520 is the real next to -2^31, 128 away from it.
    for (const float x : {1.5f, 16777218.0f, -2147483520.0f}) {
        SCOPED_TRACE(x);
        const QString source = path("source.psdl");
        putFile(source, fractionalFile(x));
        // The dump goes into the edits file with its values untouched, so a difference from resave
        // can only come from dumping and applying.
        putFile(path("edits.json"), QJsonDocument(dumpOf(source)).toJson());
        const ToolRun run =
            psdltest::runPsdl({"apply", source, path("edits.json"), path("dst.psdl")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        ASSERT_EQ(psdltest::runPsdl({"resave", source, path("resaved.psdl")}).exitCode, 0);
        EXPECT_EQ(fileBytes(path("dst.psdl")), fileBytes(path("resaved.psdl")));
    }
}

// A script may write the members of any object in any order, and may give a
// member twice, the last one counting as for any JSON object.
TEST_F(PsdlEdit, ApplyTakesMembersInAnyOrderAndTheLastOfTwins) {
    const QJsonObject edits = scriptEdit(dump_);
    const QByteArray reversed = reversedJson(edits);
    struct Case {
        const char* name;
        QByteArray json;
    };
    // The second text begins with a vertexCount of 41 and an empty lists, and the right members
    // come later in the same object. It passes only if the later ones count, also where the member
    // is itself an object.
    const Case cases[] = {
        {"every object reversed", reversed},
        {"a wrong count given first",
         withFirstMember(reversed, "\"vertexCount\": 41, \"lists\": {}")},
    };
    const QByteArray source = fileBytes(src_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putFile(path("edits.json"), c.json);
        const ToolRun run =
            psdltest::runPsdl({"apply", src_, path("edits.json"), path("dst.psdl")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(fileBytes(path("dst.psdl")), expectedSave(source, edits));
    }
}

// Each case gives either an edited dump or raw text, and the message it must cause. A refusal must
// exit with 1, name the edits file, leave the older target as it is and add no file to the folder.
TEST_F(PsdlEdit, ApplyRefusesBadEditsAndWritesNothing) {
    using Edit = std::function<void(QJsonObject&)>;
    struct Case {
        QByteArray raw; // the EDITS file as it is, when not empty
        Edit edit;      // otherwise a change to the source's dump
        const char* message;
    };
    // Two faults in one dump show which of them gets named. This dump and the next are written in
    // reverse order for that.
    QJsonObject changedCountAndList9 = dump_;
    changedCountAndList9["vertexCount"] = 41;
    QJsonObject lists = dump_["lists"].toObject();
    lists["List9"] = setAt(lists["List9"].toArray(), 0, "999999");
    changedCountAndList9["lists"] = lists;
    QJsonObject changedList2AndList9 = dump_;
    // lists still carries the changed List9 row, so this dump has both changes. Reversed, the text
    // gives List9 before List2, but the message must name List2.
    lists["List2"] = setAt(lists["List2"].toArray(), 0, "VertexTotal = 41");
    changedList2AndList9["lists"] = lists;
    // The compact dump with polygons[1] changed, cut inside the points of polygons[4].
    QJsonObject changedPolygon = dump_;
    QJsonArray polygons = dump_["polygons"].toArray();
    QJsonObject second = polygons[1].toObject();
    // Qt's JSON values are copies, so the changed points go back step by step into the polygon,
    // the array and the dump. The change only counts if the source's first point here is not 1
    // already.
    second["points"] = setAt(second["points"].toArray(), 0, 1);
    polygons[1] = second;
    changedPolygon["polygons"] = polygons;
    QByteArray truncatedAfterADifference =
        QJsonDocument(changedPolygon).toJson(QJsonDocument::Compact);
    // Each pass finds the next points member. The text searched for has 10 characters, so 12
    // further on is two characters into the numbers, and after five passes that is inside
    // polygons[4]. The text is cut there, so its length is also the byte the message must name.
    qsizetype cut = 0;
    for (int i = 0; i < 5; ++i)
        cut = truncatedAfterADifference.indexOf("\"points\":[", cut + 1) + 12;
    truncatedAfterADifference.truncate(cut);
    // Case keeps only a pointer to the message, so the array behind it has to live until the loop
    // over the cases is done.
    const QByteArray truncatedMessage =
        "not valid JSON at byte " + QByteArray::number(cut) + ": unterminated array";
    // A point that is not JSON inside polygons[3], at the byte QJsonDocument names too.
    QByteArray badPoint = QJsonDocument(dump_).toJson(QJsonDocument::Compact);
    // Four passes without the extra step stop at the name of the points member in polygons[3]. Ten
    // bytes further, right behind the bracket, go a good 7 and then x1, which is no JSON value.
    cut = 0;
    for (int i = 0; i < 4; ++i)
        cut = badPoint.indexOf("\"points\":[", cut + 1);
    badPoint.insert(cut + 10, "7,x1,");
    QJsonParseError parseError;
    // Qt's own parser supplies the offset and wording expected from the tool. The ASSERT makes
    // sure that the inserted text really is an error for it.
    QJsonDocument::fromJson(badPoint, &parseError);
    ASSERT_NE(parseError.error, QJsonParseError::NoError);
    const QByteArray badPointMessage = "not valid JSON at byte " +
                                       QByteArray::number(parseError.offset) + ": " +
                                       parseError.errorString().toUtf8() + ";";
    // Just past 2^24 a 32-bit real holds only even whole numbers. -16777217 lies halfway between
    // -16777216 and -16777218, and 16777219 between 16777218 and 16777220; a tie goes to the even
    // significand, which gives -16777216 and 16777220. 3e9 gets a message of its own, as it
    // exceeds 2147483647.
    const Case cases[] = {
        {{},
         [](QJsonObject& d) { d["vertexX"] = setAt(d["vertexX"].toArray(), 4, 1.5); },
         "vertexX[4] (vertex 5): 1.5 is not a whole number"},
        {{},
         [](QJsonObject& d) { d["vertexY"] = setAt(d["vertexY"].toArray(), 0, 3e9); },
         "vertexY[0] (vertex 1): 3000000000 is outside the 32-bit range"},
        {{},
         [](QJsonObject& d) { d["vertexZ"] = setAt(d["vertexZ"].toArray(), 39, -16777217); },
         "vertexZ[39] (vertex 40): -16777217 cannot be saved exactly: the nearest number a "
         "32-bit real holds is -16777216"},
        {{},
         [](QJsonObject& d) { d["vertexX"] = setAt(d["vertexX"].toArray(), 1, 16777219); },
         "vertexX[1] (vertex 2): 16777219 cannot be saved exactly: the nearest number a 32-bit "
         "real holds is 16777220"},
        {{},
         [](QJsonObject& d) {
             QJsonArray polygons = d["polygons"].toArray();
             QJsonObject first = polygons[0].toObject();
             // An extra member is tried here in the first polygon and further down in polygons[3],
             // so the check must reach past the first element.
             first["comment"] = "kerb";
             polygons[0] = first;
             d["polygons"] = polygons;
         },
         "polygons[0].comment is not in the source: only vertex coordinates can be changed"},
        {{},
         [](QJsonObject& d) { d["vertexX"] = setAt(d["vertexX"].toArray(), 2, "12"); },
         "vertexX[2] (vertex 3): \"12\" is not a number"},
        {{},
         [](QJsonObject& d) {
             QJsonArray ys = d["vertexY"].toArray();
             // One entry short, 39 against 40. The message must give both counts instead of naming
             // a vertex.
             ys.removeLast();
             d["vertexY"] = ys;
         },
         "vertexY has 39 entries, but the source has 40 vertices"},
        {{}, [](QJsonObject& d) { d["vertexZ"] = 7; }, "vertexZ is not an array of numbers"},
        {{}, [](QJsonObject& d) { d.remove("vertexZ"); }, "vertexZ is missing"},
        {{},
         [](QJsonObject& d) { d["vertexCount"] = 41; },
         "vertexCount differs from the source: only vertex coordinates can be changed"},
        {{},
         [](QJsonObject& d) {
             d["textureNames"] = setAt(d["textureNames"].toArray(), 2, "roof_gold");
         },
         "textureNames[2] differs from the source: only vertex coordinates can be changed"},
        {{},
         [](QJsonObject& d) {
             QJsonArray polygons = d["polygons"].toArray();
             QJsonObject second = polygons[1].toObject();
             // Changes one point and keeps the number of points, so the message must name a value
             // and not a length.
             second["points"] = setAt(second["points"].toArray(), 0, 1);
             polygons[1] = second;
             d["polygons"] = polygons;
         },
         "polygons[1].points[0] differs from the source"},
        {{},
         [](QJsonObject& d) {
             QJsonObject lists = d["lists"].toObject();
             QJsonArray rows = lists["List9"].toArray();
             // The new row gets index 40, behind the 40 rows of the source's List9, so the message
             // names the first row that is too many.
             rows.append("000041");
             lists["List9"] = rows;
             d["lists"] = lists;
         },
         "lists.List9[40] is not in the source: only vertex coordinates can be changed"},
        {{}, [](QJsonObject& d) { d.remove("heightCount"); }, "heightCount is missing"},
        {{},
         [](QJsonObject& d) { d["comment"] = "raised"; },
         "comment is not a field of the dump: only vertex coordinates can be changed"},
        {{},
         [](QJsonObject& d) {
             QJsonArray polygons = d["polygons"].toArray();
             QJsonObject middle = polygons[3].toObject();
             middle["comment"] = "kerb";
             polygons[3] = middle;
             d["polygons"] = polygons;
         },
         "polygons[3].comment is not in the source: only vertex coordinates can be changed"},
        // Differences are named in the order of the fields, not of the text.
        {reversedJson(changedCountAndList9), {}, "vertexCount differs from the source"},
        {reversedJson(changedList2AndList9), {}, "lists.List2[0] differs from the source"},
        {reversedJson(dump_).replace("\"vertexCount\" :\n40", "\"vertexCount\": 40, "
                                                              "\"vertexCount\": 41"),
         {},
         "vertexCount differs from the source"},
        // A syntax error anywhere wins over any difference before it.
        {truncatedAfterADifference, {}, truncatedMessage.constData()},
        {badPoint, {}, badPointMessage.constData()},
        {"{\"vertexX\": [1, 2", {}, "not valid JSON at byte"},
        {"[1, 2]", {}, "not a JSON object"},
    };
    const QByteArray before = "an older file that must survive";
    const QString dst = path("dst.psdl");
    // The target exists before the first run, so a refusal that emptied or replaced it would show.
    putFile(dst, before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        QJsonObject dump = dump_;
        // A raw case has no edit, and calling an empty std::function would throw.
        if (c.edit)
            c.edit(dump);
        putFile(path("edits.json"), c.raw.isEmpty() ? QJsonDocument(dump).toJson() : c.raw);
        // Listed after edits.json is written, or the file the test adds itself would count as a
        // difference in the first case.
        const QStringList listing = entries();
        const ToolRun run = psdltest::runPsdl({"apply", src_, path("edits.json"), dst});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("edits.json")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("nothing written")) << run.err.toStdString();
        EXPECT_EQ(fileBytes(dst), before);
        EXPECT_EQ(entries(), listing);
    }
}

TEST_F(PsdlEdit, ApplyReportsFilesItCannotUseAndBadUsage) {
    putFile(path("edits.json"), QJsonDocument(dump_).toJson());
    // A good file with only its first two bytes replaced, so the start of the file is what must be
    // refused.
    putFile(path("wrong.psdl"), "XY" + fileBytes(src_).mid(2));
    struct Case {
        QStringList arguments;
        int exitCode;
    };
    // apply exits with 1 for files it cannot use and with 2 for a wrong number of arguments. diff
    // keeps 1 for terrains that differ, so it exits with 2 for unreadable files as well as for bad
    // usage.
    const Case cases[] = {
        {{"apply", path("wrong.psdl"), path("edits.json"), path("dst.psdl")}, 1},
        {{"apply", src_, path("missing.json"), path("dst.psdl")}, 1},
        {{"apply", src_, path("edits.json"), path("no folder/dst.psdl")}, 1},
        {{"apply", src_, path("edits.json")}, 2},
        {{"apply", src_, path("edits.json"), path("dst.psdl"), path("more.psdl")}, 2},
        {{"diff", src_}, 2},
        {{"diff", src_, path("wrong.psdl")}, 2},
        {{"diff", path("missing.psdl"), src_}, 2},
        {{"diff", "--yaml", src_, src_}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ToolRun run = psdltest::runPsdl(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(run.err.isEmpty());
    }
    // No run may leave a target behind, the one with an argument too many included.
    EXPECT_FALSE(QFile::exists(path("dst.psdl")));
}

TEST_F(PsdlEdit, DiffSaysWhatChanged) {
    const QByteArray a = fileBytes(src_);
    const QJsonArray xs = dump_["vertexX"].toArray();
    const QJsonArray ys = dump_["vertexY"].toArray();
    const QJsonArray zs = dump_["vertexZ"].toArray();
    // Builds the text diff prints for a vertex from the dump's entry i. dx is the distance X has
    // moved, 0 for the side of A.
    auto vertexText = [&](qsizetype i, int dx) {
        return QStringLiteral("X %1 Y %2 Z %3")
            .arg(xs.at(i).toInt() + dx)
            .arg(ys.at(i).toInt())
            .arg(zs.at(i).toInt())
            .toUtf8();
    };
    QJsonObject moved = dump_;
    moved["vertexX"] = setAt(xs, 4, xs.at(4).toInt() + 3);
    // The bytes behind the vertices stay the same in both files, but the count at byte 8 changes.
    // That is why the cases below expect the first other difference there.
    const QByteArray fewer = withVertexCount(a, 38);
    const QByteArray more = withVertexCount(a, 42);
    // Changing one letter keeps the length, so the message must name the same byte for both files.
    // A name not found would give -1, which the ASSERT stops before it is used as an index.
    const qsizetype name = a.indexOf("street_asphalt");
    ASSERT_GT(name, 0);
    QByteArray renamed = a;
    renamed[name] = 'S';

    struct Case {
        const char* name;
        QByteArray b;
        int exitCode;
        // The complete output, line by line; the run must print these lines and nothing else.
        QList<QByteArray> lines;
    };
    // A title trailer counts only at the very end of a file. Two in a row leave the terrains the
    // same, but with other bytes behind it a trailer belongs to the rest of the file and the exit
    // code is 1. The single trailer in the moved case comes from the save.
    const Case cases[] = {
        {"identical",
         a,
         0,
         {"everything else is byte-identical (title trailers: 0 in A, 0 in B)", "same terrain"}},
        {"resaved twice",
         a + "QuenmarshQuenmarsh",
         0,
         {"everything else is byte-identical (title trailers: 0 in A, 2 in B)", "same terrain"}},
        {"a vertex moved",
         expectedSave(a, moved),
         1,
         {"vertex 5: " + vertexText(4, 0) + " -> " + vertexText(4, 3),
          "everything else is byte-identical (title trailers: 0 in A, 1 in B)",
          "terrains differ: 1 vertex, the rest identical"}},
        {"a texture name changed",
         renamed,
         1,
         {"everything else differs, first at byte " + QByteArray::number(name) +
              " of A (texture section) and byte " + QByteArray::number(name) +
              " of B (texture section)",
          "terrains differ: 0 vertices, the rest differs"}},
        {"two vertices fewer in B",
         fewer,
         1,
         {"vertex 39: " + vertexText(38, 0) + " -> (none)",
          "vertex 40: " + vertexText(39, 0) + " -> (none)",
          "everything else differs, first at byte 8 of A (file header) and byte 8 of B (file "
          "header)",
          "terrains differ: 2 vertices, the rest differs"}},
        {"two vertices more in B",
         more,
         1,
         {"vertex 41: (none) -> X 1 Y 2 Z 3", "vertex 42: (none) -> X 1 Y 2 Z 3",
          "everything else differs, first at byte 8 of A (file header) and byte 8 of B (file "
          "header)",
          "terrains differ: 2 vertices, the rest differs"}},
        {"bytes after the terrain",
         a + "more",
         1,
         {"everything else differs, first at byte " + QByteArray::number(a.size()) +
              " of A (end of the terrain) and byte " + QByteArray::number(a.size()) +
              " of B (rest of the file)",
          "terrains differ: 0 vertices, the rest differs"}},
        {"a trailer before other bytes",
         a + "Quenmarshmore",
         1,
         {"everything else differs, first at byte " + QByteArray::number(a.size()) +
              " of A (end of the terrain) and byte " + QByteArray::number(a.size()) +
              " of B (rest of the file)",
          "terrains differ: 0 vertices, the rest differs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putFile(path("b.psdl"), c.b);
        const ToolRun run = psdltest::runPsdl({"diff", src_, path("b.psdl")});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_EQ(run.out, c.lines.join('\n') + '\n');
        EXPECT_TRUE(run.err.isEmpty());
    }
}

TEST_F(PsdlEdit, DiffComparesTheRealsTheFileHolds) {
    // A save rounds 1.5 to 2 and writes -0 as 0: the file changed although
    // the tables read the same.
    struct Case {
        float x;
        QByteArray line;
        QByteArray jsonX; // X of A as --json writes it
    };
    // 1.5 changes its value in the save, while -0 and 0 compare equal as numbers and differ only
    // in the sign bit. A diff that compared rounded or plain numeric values would miss one or
    // both.
    const Case cases[] = {
        {1.5f, "vertex 1: X 1.5 Y -3 Z 2 -> X 2 Y -3 Z 2\n", "1.5"},
        {-0.0f, "vertex 1: X -0 Y -3 Z 2 -> X 0 Y -3 Z 2\n", "-0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const QString a = path("a.psdl");
        putFile(a, fractionalFile(c.x));
        ASSERT_EQ(psdltest::runPsdl({"resave", a, path("b.psdl")}).exitCode, 0);
        const ToolRun run = psdltest::runPsdl({"diff", a, path("b.psdl")});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.startsWith(c.line)) << run.out.toStdString();
        const ToolRun json = psdltest::runPsdl({"diff", "--json", a, path("b.psdl")});
        EXPECT_EQ(json.exitCode, 1);
        // The comma behind the number is part of the search, so 1.5 cannot match the start of a
        // longer number.
        EXPECT_TRUE(json.out.contains("\"vertices\":[{\"a\":[" + c.jsonX + ","))
            << json.out.toStdString();
    }
}

TEST_F(PsdlEdit, DiffJsonServesScripts) {
    QJsonObject moved = dump_;
    QJsonArray ys = dump_["vertexY"].toArray();
    const int y = ys.at(6).toInt();
    // Entry 6 is vertex 7, the number expected in the output below.
    moved["vertexY"] = setAt(ys, 6, y - 10);
    const QByteArray a = fileBytes(src_);
    putFile(path("b.psdl"), expectedSave(a, moved).append('!'));

    const ToolRun run = psdltest::runPsdl({"diff", "--json", src_, path("b.psdl")});
    EXPECT_EQ(run.exitCode, 1);
    QJsonParseError error;
    const QJsonObject out = QJsonDocument::fromJson(run.out, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
    EXPECT_FALSE(out["same"].toBool());
    // The extra parentheses keep the macro from taking the commas inside the braces as argument
    // separators.
    EXPECT_EQ(out["vertexCount"].toObject(), (QJsonObject{{"a", 40}, {"b", 40}}));
    const QJsonArray vertices = out["vertices"].toArray();
    // Only the moved vertex may be listed. The ASSERT also keeps at(0) below within the array.
    ASSERT_EQ(vertices.size(), 1);
    const QJsonObject vertex = vertices.at(0).toObject();
    EXPECT_EQ(vertex["vertex"].toInt(), 7);
    // The a and b arrays hold X, Y and Z in that order, so index 1 is the changed Y, and index 0
    // must be equal on both sides.
    EXPECT_EQ(vertex["a"].toArray().at(1).toInt(), y);
    EXPECT_EQ(vertex["b"].toArray().at(1).toInt(), y - 10);
    EXPECT_EQ(vertex["a"].toArray().at(0), vertex["b"].toArray().at(0));
    // The trailer is followed by '!', so it is the rest of the file, not a trailer.
    EXPECT_FALSE(out["restIdentical"].toBool());
    // The moved vertex does not change the length of the terrain, so B goes on with extra bytes
    // exactly where A ends.
    EXPECT_EQ(out["firstRestDifference"].toObject()["offsetB"].toInteger(), a.size());
    EXPECT_EQ(out["firstRestDifference"].toObject()["sectionB"].toString(), "rest of the file");
    EXPECT_EQ(out["titleTrailers"].toObject(), (QJsonObject{{"a", 0}, {"b", 0}}));

    // Every vertex only one file has, with null on the other side.
    putFile(path("fewer.psdl"), withVertexCount(a, 38));
    const ToolRun fewer = psdltest::runPsdl({"diff", "--json", src_, path("fewer.psdl")});
    EXPECT_EQ(fewer.exitCode, 1);
    const QJsonObject lost = QJsonDocument::fromJson(fewer.out).object();
    EXPECT_EQ(lost["vertexCount"].toObject(), (QJsonObject{{"a", 40}, {"b", 38}}));
    const QJsonArray gone = lost["vertices"].toArray();
    ASSERT_EQ(gone.size(), 2) << fewer.out.toStdString();
    for (qsizetype i = 0; i < 2; ++i) {
        const QJsonObject vertex = gone.at(i).toObject();
        // i = 0 is vertex 39, found at entry 38 of the dump, and i = 1 is vertex 40, the last one.
        EXPECT_EQ(vertex["vertex"].toInt(), 39 + i);
        EXPECT_EQ(vertex["a"].toArray().at(0).toInt(),
                  dump_["vertexX"].toArray().at(38 + i).toInt());
        EXPECT_TRUE(vertex["b"].isNull());
    }

    // A file compared with itself gives the exit code 0, where the two runs above gave 1.
    const ToolRun same = psdltest::runPsdl({"diff", "--json", src_, src_});
    EXPECT_EQ(same.exitCode, 0);
    EXPECT_TRUE(QJsonDocument::fromJson(same.out).object()["same"].toBool());
}

} // namespace
