#include "dump.h"
#include "subcommands.h"
#include "tool_support.h"

#include "file_io.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace psdltool {

namespace {

// Edits larger than this are refused, so that an endless stream (a device,
// a pipe that never ends) cannot take all memory. The largest dump of a
// valid file is about 82 MB.
constexpr qint64 kEditsLimit = qint64{128} << 20;

const QString kOnlyVertices = QStringLiteral(": only vertex coordinates can be changed");

// The fields in the order the file holds what they describe, so that the
// first difference named is the first one a reader of the file would meet.
const std::array<const char*, 11> kDumpFields = {
    "vertexCount",  "heightCount",  "vertexX",      "vertexY",  "vertexZ", "vertexLabels",
    "textureCount", "textureNames", "polygonCount", "polygons", "lists"};
const std::array<const char*, 3> kVertexFields = {"vertexX", "vertexY", "vertexZ"};

QString valueText(const QJsonValue& value) {
    if (value.isUndefined())
        return QStringLiteral("nothing");
    // A one-element array prints any value the way JSON writes it.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

bool sameValue(const QJsonValue& a, const QJsonValue& b) {
    // 5 and 5.0 are the same number to a script that rewrote the file.
    if (a.isDouble() && b.isDouble())
        return a.toDouble() == b.toDouble();
    return a == b;
}

// The first place where `edits` departs from `source`, as a path such as
// "textureNames[3]" with what is wrong there; empty when they are equal.
std::optional<QString> firstDifference(const QJsonValue& source, const QJsonValue& edits,
                                       const QString& path) {
    if (edits.isUndefined())
        return path + QStringLiteral(" is missing");
    if (source.isArray() && edits.isArray()) {
        const QJsonArray a = source.toArray();
        const QJsonArray b = edits.toArray();
        for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
            const QString at = QStringLiteral("%1[%2]").arg(path).arg(i);
            if (i >= b.size())
                return at + QStringLiteral(" is missing");
            if (i >= a.size())
                return at + QStringLiteral(" is not in the source");
            if (auto difference = firstDifference(a.at(i), b.at(i), at))
                return difference;
        }
        return std::nullopt;
    }
    if (source.isObject() && edits.isObject()) {
        const QJsonObject a = source.toObject();
        const QJsonObject b = edits.toObject();
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (auto difference = firstDifference(it.value(), b.value(it.key()),
                                                  path + QLatin1Char('.') + it.key()))
                return difference;
        }
        for (auto it = b.begin(); it != b.end(); ++it) {
            if (!a.contains(it.key()))
                return path + QLatin1Char('.') + it.key() + QStringLiteral(" is not in the source");
        }
        return std::nullopt;
    }
    if (!sameValue(source, edits))
        return path + QStringLiteral(" differs from the source");
    return std::nullopt;
}

// One coordinate table from the edits: `count` whole numbers that a save
// writes exactly, or that the source itself holds at that place. Otherwise
// the reason, naming the field and the vertex.
std::optional<QString> readCoordinates(const QJsonObject& edits, const QString& field,
                                       std::int32_t count,
                                       const quenmarsh::ZeroedTable<std::int32_t>& held,
                                       std::vector<std::int32_t>& out) {
    const QJsonValue value = edits.value(field);
    if (value.isUndefined())
        return field + QStringLiteral(" is missing");
    if (!value.isArray())
        return field + QStringLiteral(" is not an array of numbers");
    const QJsonArray array = value.toArray();
    if (array.size() != count)
        return QStringLiteral("%1 has %2 entries, but the source has %3 vertices")
            .arg(field)
            .arg(array.size())
            .arg(count);
    out.resize(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const QJsonValue entry = array.at(i);
        const QString where = QStringLiteral("%1[%2] (vertex %3): %4")
                                  .arg(field)
                                  .arg(i)
                                  .arg(i + 1)
                                  .arg(valueText(entry));
        if (!entry.isDouble())
            return where + QStringLiteral(" is not a number");
        const double number = entry.toDouble();
        if (!std::isfinite(number) || number != std::trunc(number))
            return where + QStringLiteral(" is not a whole number");
        if (number < std::numeric_limits<std::int32_t>::min() ||
            number > std::numeric_limits<std::int32_t>::max())
            return where + QStringLiteral(" is outside the 32-bit range");
        const auto value = static_cast<std::int32_t>(number);
        // A 32-bit real holds every whole number up to 2^24, and past it
        // only some; what the source holds it can always hold again.
        const auto saved = static_cast<double>(static_cast<float>(value));
        if (value != held[static_cast<std::size_t>(i) + 1] && saved != number)
            return where + QStringLiteral(" cannot be saved exactly: the nearest number a 32-bit "
                                          "real holds is %1")
                               .arg(static_cast<qlonglong>(saved));
        out[static_cast<std::size_t>(i)] = value;
    }
    return std::nullopt;
}

// Checks the edits against the source's own dump and, when only vertex
// coordinates differ and every one is sound, puts them into `doc`.
std::optional<QString> takeEdits(const QJsonObject& source, const QJsonObject& edits,
                                 quenmarsh::TerrainDocument& doc) {
    std::array<std::vector<std::int32_t>, 3> tables;
    for (const char* name : kDumpFields) {
        const QString field = QLatin1String(name);
        if (field == QLatin1String("vertexLabels"))
            continue; // derived text; a script need not keep it current
        const auto vertexField =
            std::find_if(kVertexFields.begin(), kVertexFields.end(),
                         [&](const char* v) { return field == QLatin1String(v); });
        if (vertexField != kVertexFields.end()) {
            const auto index = static_cast<std::size_t>(vertexField - kVertexFields.begin());
            const quenmarsh::ZeroedTable<std::int32_t>& held = index == 0   ? doc.vertexX
                                                               : index == 1 ? doc.vertexY
                                                                            : doc.vertexZ;
            if (auto error = readCoordinates(edits, field, std::max(doc.vertexCount, 0), held,
                                             tables[index]))
                return error;
            continue;
        }
        if (auto difference = firstDifference(source.value(field), edits.value(field), field))
            return *difference + kOnlyVertices;
    }
    for (auto it = edits.begin(); it != edits.end(); ++it) {
        if (!source.contains(it.key()))
            return it.key() + QStringLiteral(" is not a field of the dump") + kOnlyVertices;
    }
    for (std::size_t i = 0; i < tables[0].size(); ++i) {
        doc.vertexX[i + 1] = tables[0][i];
        doc.vertexY[i + 1] = tables[1][i];
        doc.vertexZ[i + 1] = tables[2][i];
    }
    return std::nullopt;
}

bool readEdits(const QString& path, QByteArray& out) {
    if (auto error = quenmarsh::shell::readStream(path, out, kEditsLimit)) {
        printError(error->message);
        return false;
    }
    if (out.isEmpty()) {
        printError(QStringLiteral("%1: it is empty, not a dump; nothing written")
                       .arg(path == QLatin1String("-") ? QStringLiteral("standard input") : path));
        return false;
    }
    return true;
}

} // namespace

int runApply(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Load SRC, take its vertex coordinates from EDITS and write to DST exactly "
                       "what the editor's Save writes for SRC with those coordinates. EDITS is "
                       "the output of 'psdl dump SRC' with some of vertexX, vertexY and vertexZ "
                       "changed; everything else in it must still equal SRC's dump (vertexLabels "
                       "may be stale or left out). Every coordinate must be a whole number that "
                       "a 32-bit real holds exactly (any up to 16777216 in magnitude, and past "
                       "that every value SRC itself holds). EDITS may be a pipe; at most 128 MiB "
                       "are read. On any refusal nothing is written. DST may "
                       "be SRC; it is replaced only once the new file is complete."));
    parser.addPositionalArgument(QStringLiteral("SRC"),
                                 QStringLiteral("The terrain file to load."));
    parser.addPositionalArgument(QStringLiteral("EDITS"),
                                 QStringLiteral("The edited dump (JSON); - reads standard input."));
    parser.addPositionalArgument(QStringLiteral("DST"), QStringLiteral("Where to save."));
    if (auto status = parseSubcommand(parser, QStringLiteral("apply"), arguments, 3, 3))
        return *status;

    const QString source = parser.positionalArguments().at(0);
    const QString editsPath = parser.positionalArguments().at(1);
    const QString destination = parser.positionalArguments().at(2);
    const QString editsName =
        editsPath == QLatin1String("-") ? QStringLiteral("standard input") : editsPath;

    LoadedTerrain terrain;
    if (!loadTerrainFileOrReport(source, terrain, true))
        return kFileFailed;
    QByteArray editsBytes;
    if (!readEdits(editsPath, editsBytes))
        return kFileFailed;

    auto refuse = [&](const QString& reason) {
        printError(QStringLiteral("%1: %2; nothing written").arg(editsName, reason));
        return kFileFailed;
    };
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(editsBytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return refuse(QStringLiteral("not valid JSON at byte %1: %2")
                          .arg(parseError.offset)
                          .arg(parseError.errorString()));
    editsBytes = QByteArray(); // the parsed tree is all that is needed from here
    if (!json.isObject())
        return refuse(QStringLiteral("not a JSON object, as psdl dump writes"));

    quenmarsh::TerrainDocument edited = terrain.doc;
    if (auto error = takeEdits(dumpObject(terrain), json.object(), edited))
        return refuse(*error);

    return saveComposed(source, terrain, edited, destination);
}

} // namespace psdltool
