// SPDX-License-Identifier: MIT
#include "dump.h"
#include "subcommands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <string>
#include <string_view>

namespace psdltool {

// Turns a loaded terrain into JSON, either as Qt values for single polygons, row lists and texture
// names, or as one complete object streamed to standard output. For the stream, runDump loads the
// file and writeDump walks its tables, passing text to a JsonWriter that sends its buffer on
// whenever it grows large and once more when destroyed. Both forms take a polygon's points from
// pointCount and pointAt, so they agree on how many there are and what each holds.
std::int64_t pointCount(const quenmarsh::TerrainDocument& doc, std::int32_t p) {
    const quenmarsh::PolygonCounts counts = doc.countsOf(p);
    // Each count is clamped before the addition, so -1 and 5 give 5, not 4. The 64-bit sum cannot
    // overflow even when both counts are near the 32-bit limit.
    return std::int64_t{std::max(counts.outlineCount, 0)} + std::max(counts.attributeCount, 0);
}

// k counts from 1 and may exceed 32 bits, so the range test has to come before the narrowing cast.
std::int32_t pointAt(const quenmarsh::TerrainDocument& doc, std::int32_t p, std::int64_t k) {
    // Positions past the table's columns read as 0, like any unset entry.
    return k <= quenmarsh::kMaxPointListPosition
               ? doc.pointLists.at(p, static_cast<std::int32_t>(k))
               : 0;
}

QJsonObject polygonJson(const quenmarsh::TerrainDocument& doc, std::int32_t p) {
    const quenmarsh::PolygonCounts counts = doc.countsOf(p);
    QJsonArray points;
    for (std::int64_t k = 1, n = pointCount(doc, p); k <= n; ++k)
        points.append(pointAt(doc, p, k));
    // The counts go out as stored, negatives included, while points follows the clamped total:
    // counts of -1 and 2 come with two points.
    return QJsonObject{{QStringLiteral("outlineCount"), counts.outlineCount},
                       {QStringLiteral("attributeCount"), counts.attributeCount},
                       {QStringLiteral("points"), points}};
}

QJsonArray rowsJson(const std::vector<std::string>& rows) {
    QJsonArray out;
    for (const std::string& row : rows)
        out.append(fromBytes(row));
    return out;
}

QJsonArray textureNamesJson(const quenmarsh::TerrainDocument& doc) {
    QJsonArray names;
    // Names are numbered from 1, so entry 0 is left out; a zero or negative count gives an empty
    // array.
    for (std::int32_t j = 1; j <= doc.textureCount; ++j)
        names.append(fromBytes(doc.textureNames[static_cast<std::size_t>(j)]));
    return names;
}

namespace {

// The dump written as it is made, a piece at a time, rather than built as a
// tree first: a tree of the point lists of a large file takes several times
// the text. Members are written in the order a JSON object keeps its keys
// (sorted), with the pieces dump.h describes.
class JsonWriter {
public:
    // Text still below the flush threshold goes out here, so the output is complete only once the
    // writer has left scope.
    ~JsonWriter() { flush(); }
    void raw(std::string_view text) {
        buffer_.append(text.data(), static_cast<qsizetype>(text.size()));
        // Tested after the append, so a piece is never split and the buffer can pass 65536 bytes
        // by the length of the last piece.
        if (buffer_.size() > (1 << 16))
            flush();
    }
    void number(std::int64_t value) { raw(std::to_string(value)); }
    // Bytes read as Latin-1, written as UTF-8 with JSON's escapes.
    void string(const std::string& bytes) {
        QByteArray out = "\"";
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            if (b == '"' || b == '\\') {
                out += '\\';
                out += c;
            } else if (b < 0x20) {
                out += QByteArray("\\u00") + QByteArray::number(b, 16).rightJustified(2, '0');
            } else if (b < 0x80) {
                out += c;
            } else {
                // Latin-1 codes end at 0xFF, so two UTF-8 bytes are enough: 0xE9 becomes 0xC3
                // 0xA9.
                out += static_cast<char>(0xC0 | (b >> 6));
                out += static_cast<char>(0x80 | (b & 0x3F));
            }
        }
        out += '"';
        raw(std::string_view(out.constData(), static_cast<std::size_t>(out.size())));
    }
    // The callback gets a zero-based index and must write exactly one value, since only the commas
    // between values are added here. A count of zero or less gives [].
    template <class Each> void array(std::int64_t count, Each each) {
        raw("[");
        for (std::int64_t i = 0; i < count; ++i) {
            if (i > 0)
                raw(",");
            each(i);
        }
        raw("]");
    }
    void flush() {
        printOutRaw(buffer_);
        buffer_.clear();
    }

private:
    QByteArray buffer_;
};

void writeDump(const LoadedTerrain& terrain) {
    const quenmarsh::TerrainDocument& doc = terrain.doc;
    const quenmarsh::LoadRows& rows = terrain.rows;
    // Clamped for the loops only; the vertexCount member below still shows the stored value.
    const std::int64_t n = std::max(doc.vertexCount, 0);
    JsonWriter out;
    const auto rowsArray = [&](const std::vector<std::string>& list) {
        out.array(static_cast<std::int64_t>(list.size()),
                  [&](std::int64_t i) { out.string(list[static_cast<std::size_t>(i)]); });
    };
    // Takes the accessor as a member pointer, so the three coordinate tables share one loop; i + 1
    // turns the array index into a vertex number.
    const auto table = [&](std::int32_t (quenmarsh::TerrainDocument::*value)(std::int64_t) const) {
        out.array(n, [&](std::int64_t i) { out.number((doc.*value)(i + 1)); });
    };
    out.raw("{\"heightCount\":");
    out.number(doc.heightCount);
    out.raw(",\"lists\":{");
    for (const DumpList& list : kDumpLists) {
        // Comparing addresses finds the first entry, which works only while the loop variable is a
        // reference and not a copy.
        if (&list != &kDumpLists.front())
            out.raw(",");
        out.string(list.name);
        out.raw(":");
        rowsArray(rows.*list.rows);
    }
    out.raw("},\"polygonCount\":");
    out.number(doc.polygonCount);
    out.raw(",\"polygons\":");
    out.array(std::max(doc.polygonCount, 0), [&](std::int64_t i) {
        const auto p = static_cast<std::int32_t>(i + 1);
        const quenmarsh::PolygonCounts counts = doc.countsOf(p);
        out.raw("{\"attributeCount\":");
        out.number(counts.attributeCount);
        out.raw(",\"outlineCount\":");
        out.number(counts.outlineCount);
        out.raw(",\"points\":");
        out.array(pointCount(doc, p), [&](std::int64_t k) { out.number(pointAt(doc, p, k + 1)); });
        out.raw("}");
    });
    out.raw(",\"textureCount\":");
    out.number(doc.textureCount);
    out.raw(",\"textureNames\":");
    out.array(std::max(doc.textureCount, 0), [&](std::int64_t j) {
        out.string(doc.textureNames[static_cast<std::size_t>(j + 1)]);
    });
    out.raw(",\"vertexCount\":");
    out.number(doc.vertexCount);
    out.raw(",\"vertexLabels\":");
    out.array(n, [&](std::int64_t i) { out.string(doc.vertexLabel(i + 1, '.')); });
    out.raw(",\"vertexX\":");
    table(&quenmarsh::TerrainDocument::x);
    out.raw(",\"vertexY\":");
    table(&quenmarsh::TerrainDocument::y);
    out.raw(",\"vertexZ\":");
    table(&quenmarsh::TerrainDocument::z);
    // The earlier literals carry the commas and key names, so a new member needs its own leading
    // comma and its place in the sorted order.
    out.raw("}\n");
}

} // namespace

int runDump(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Load a terrain file and write its tables and the editor's list rows as "
                       "one JSON object on standard output."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The terrain file."));
    if (auto status = parseSubcommand(parser, QStringLiteral("dump"), arguments, 1, 1))
        return *status;

    const QString path = parser.positionalArguments().constFirst();
    LoadedTerrain terrain;
    // A failed load returns before writeDump starts, so no partial object is written. The true
    // goes with the list rows that writeDump reads; check passes false and uses none.
    if (!loadTerrainFileOrReport(path, terrain, true))
        return kFileFailed;
    // Compact: the point lists of a large file run to millions of numbers.
    writeDump(terrain);
    return kSuccess;
}

} // namespace psdltool
