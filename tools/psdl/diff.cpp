// SPDX-License-Identifier: MIT
#include "subcommands.h"
#include "tool_support.h"

#include "number_text.h"
#include "psdl_layout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace psdltool {

namespace {

namespace psdl = quenmarsh::psdl;

// As diff(1).
constexpr int kTerrainsDiffer = 1;

// Where each section of a loaded file begins, worked out from the tables the
// load filled: the reader takes every section whole, so the counts and the
// name lengths give back its exact extent.
struct Sections {
    std::uint64_t heights = 0;
    std::uint64_t textures = 0;
    std::uint64_t polygons = 0;
    std::uint64_t rest = 0;     // whatever follows the last polygon record
    std::uint64_t trailers = 0; // the title trailers of earlier saves, to the end
    std::uint64_t end = 0;
    int trailerCount = 0;
};

std::uint64_t atLeastZero(std::int32_t count) {
    return static_cast<std::uint64_t>(std::max(count, 0));
}

Sections sectionsOf(const LoadedTerrain& terrain) {
    const quenmarsh::TerrainDocument& doc = terrain.doc;
    Sections s;
    s.heights = psdl::vertexSectionEnd(doc.vertexCount);
    s.textures = s.heights + 4 + 4 * atLeastZero(doc.heightCount);
    s.polygons = s.textures + 4;
    for (std::int32_t j = 1; j <= doc.textureCount; ++j)
        s.polygons += 1 + doc.textureNames[static_cast<std::size_t>(j)].size();
    s.rest = s.polygons + 8;
    for (std::int32_t p = 1; p <= doc.polygonCount; ++p) {
        const quenmarsh::PolygonCounts counts = doc.countsOf(p);
        s.rest += 8 + 4 * atLeastZero(counts.outlineCount) + 2 * atLeastZero(counts.attributeCount);
    }
    s.end = terrain.fileSize;
    s.trailers = s.end;
    // Only whole trailers, and only after the terrain proper: a trailer's
    // letters inside a polygon record are data. Read from the end back, a
    // block of trailers at a time.
    const std::size_t t = psdl::kTitleTrailer.size();
    std::vector<std::uint8_t> block(t * 4096);
    const quenmarsh::shell::SaveSource source = terrain.source();
    while (s.trailers >= s.rest + t) {
        const std::uint64_t units = std::min<std::uint64_t>(4096, (s.trailers - s.rest) / t);
        const std::uint64_t from = s.trailers - units * t;
        if (source.read(from, {block.data(), static_cast<std::size_t>(units * t)}))
            break;
        for (std::uint64_t u = units; u > 0; --u) {
            const std::string_view unit(reinterpret_cast<const char*>(block.data()) + (u - 1) * t,
                                        t);
            if (unit != psdl::kTitleTrailer)
                return s;
            s.trailers -= t;
            ++s.trailerCount;
        }
    }
    return s;
}

QString sectionName(const Sections& s, std::uint64_t offset) {
    if (offset < psdl::kHeaderSize)
        return QStringLiteral("file header");
    if (offset < s.textures)
        return QStringLiteral("height section");
    if (offset < s.polygons)
        return QStringLiteral("texture section");
    if (offset < s.rest)
        return QStringLiteral("polygon section");
    if (offset < s.trailers)
        return QStringLiteral("rest of the file");
    return QStringLiteral("end of the terrain");
}

// Everything but the vertex section and the trailers is "the rest": the
// header, then the file tail up to the trailers. Its length:
std::uint64_t restLength(const Sections& s) {
    return psdl::kHeaderSize + (s.trailers - s.heights);
}

// The file offset of position i of the rest.
std::uint64_t fileOffset(const Sections& s, std::uint64_t i) {
    return i < psdl::kHeaderSize ? i : s.heights + (i - psdl::kHeaderSize);
}

// The first position at which the rests of a and b differ, compared a piece
// at a time from the files; empty when they are the same. The reason when a
// file can no longer be read.
struct RestComparison {
    std::optional<std::uint64_t> mismatch;
    std::optional<QString> problem;
};

RestComparison compareRests(const LoadedTerrain& a, const Sections& sa, const LoadedTerrain& b,
                            const Sections& sb) {
    RestComparison result;
    const std::uint64_t lengthA = restLength(sa);
    const std::uint64_t lengthB = restLength(sb);
    const std::uint64_t common = std::min(lengthA, lengthB);
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    std::vector<std::uint8_t> pieceA(kPiece), pieceB(kPiece);
    const quenmarsh::shell::SaveSource sourceA = a.source();
    const quenmarsh::shell::SaveSource sourceB = b.source();
    for (std::uint64_t i = 0; i < common;) {
        // The header alone, then the tail: a piece never spans the vertex section.
        const std::uint64_t limit = i < psdl::kHeaderSize ? psdl::kHeaderSize : common;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, limit - i));
        if (auto problem = sourceA.read(fileOffset(sa, i), {pieceA.data(), n})) {
            result.problem = *problem;
            return result;
        }
        if (auto problem = sourceB.read(fileOffset(sb, i), {pieceB.data(), n})) {
            result.problem = *problem;
            return result;
        }
        const auto at = std::mismatch(
            pieceA.begin(), pieceA.begin() + static_cast<std::ptrdiff_t>(n), pieceB.begin());
        if (at.first != pieceA.begin() + static_cast<std::ptrdiff_t>(n)) {
            result.mismatch = i + static_cast<std::uint64_t>(at.first - pieceA.begin());
            return result;
        }
        i += n;
    }
    if (lengthA != lengthB)
        result.mismatch = common;
    return result;
}

// A vertex as the file stores it, X Y Z, the reals unrounded: a file whose
// reals were rounded by a save differs from its source there.
using Point = std::array<float, 3>;

std::optional<Point> pointOf(const quenmarsh::TerrainDocument& doc, std::int32_t v) {
    if (v > doc.vertexCount)
        return std::nullopt;
    const std::array<float, 3>& r = doc.vertexReals[static_cast<std::size_t>(v)];
    return Point{r[0], r[2], r[1]};
}

// As the file holds them: -0 and 0 are different bytes, and a save that
// turns one into the other changed the file.
bool sameBits(const std::optional<Point>& a, const std::optional<Point>& b) {
    if (!a || !b)
        return !a && !b;
    for (std::size_t i = 0; i < 3; ++i)
        if (std::bit_cast<std::uint32_t>((*a)[i]) != std::bit_cast<std::uint32_t>((*b)[i]))
            return false;
    return true;
}

QString realText(float value) {
    if (value == 0 && std::signbit(value))
        return QStringLiteral("-0");
    return QString::fromStdString(quenmarsh::singleToText(value));
}

QString pointText(const std::optional<Point>& p) {
    if (!p)
        return QStringLiteral("(none)");
    return QStringLiteral("X %1 Y %2 Z %3")
        .arg(realText((*p)[0]), realText((*p)[1]), realText((*p)[2]));
}

// JSON has a -0 of its own, which Qt's writer prints as 0 and many
// readers take for the integer 0; "-0.0" keeps the sign for every reader.
QByteArray realJson(float value) {
    if (value == 0 && std::signbit(value))
        return "-0.0";
    return QByteArray::number(static_cast<double>(value), 'g', QLocale::FloatingPointShortest);
}

QByteArray pointJson(const std::optional<Point>& p) {
    if (!p)
        return "null";
    return '[' + realJson((*p)[0]) + ',' + realJson((*p)[1]) + ',' + realJson((*p)[2]) + ']';
}

} // namespace

int runDiff(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Say what an edit changed between two terrain files: each vertex whose X, "
                       "Y or Z differs, with its values in A and in B; whether everything else is "
                       "byte-identical (the title trailers that saves append are not part of the "
                       "terrain); and a closing summary. Exit status 0 when the terrains are the "
                       "same, 1 when they differ, 2 on bad usage or a file that does not load."));
    const QCommandLineOption json(
        QStringLiteral("json"),
        QStringLiteral("Write one JSON object for scripts instead: same, vertexCount {a, b}, "
                       "vertices [{vertex, a, b}] with a and b as [X, Y, Z] "
                       "or null where the file has no such vertex, "
                       "restIdentical, firstRestDifference {offsetA, "
                       "sectionA, offsetB, sectionB} or null, "
                       "titleTrailers {a, b}."));
    parser.addOption(json);
    parser.addPositionalArgument(QStringLiteral("A"), QStringLiteral("The terrain before."));
    parser.addPositionalArgument(QStringLiteral("B"), QStringLiteral("The terrain after."));
    if (auto status = parseSubcommand(parser, QStringLiteral("diff"), arguments, 2, 2))
        return *status;

    const QString pathA = parser.positionalArguments().at(0);
    const QString pathB = parser.positionalArguments().at(1);
    LoadedTerrain a, b;
    // As diff(1): a file that cannot be compared is trouble, not a difference.
    if (!loadTerrainFileOrReport(pathA, a, false) || !loadTerrainFileOrReport(pathB, b, false))
        return kBadUsage;

    QStringList lines;
    QByteArray vertices; // the JSON array's entries, written here to keep -0
    qsizetype vertexCount = 0;
    const std::int32_t last = std::max({a.doc.vertexCount, b.doc.vertexCount, 0});
    for (std::int32_t v = 1; v <= last; ++v) {
        const std::optional<Point> before = pointOf(a.doc, v);
        const std::optional<Point> after = pointOf(b.doc, v);
        if (sameBits(before, after))
            continue;
        lines << QStringLiteral("vertex %1: %2 -> %3")
                     .arg(v)
                     .arg(pointText(before), pointText(after));
        vertices += (vertexCount++ == 0 ? "{\"a\":" : ",{\"a\":") + pointJson(before) +
                    ",\"b\":" + pointJson(after) + ",\"vertex\":" + QByteArray::number(v) + '}';
    }

    const Sections sa = sectionsOf(a);
    const Sections sb = sectionsOf(b);
    const RestComparison compared = compareRests(a, sa, b, sb);
    if (compared.problem) {
        printError(QStringLiteral("diff: %1").arg(*compared.problem));
        return kBadUsage;
    }
    const bool restSame = !compared.mismatch;
    QJsonValue firstDifference(QJsonValue::Null);
    if (restSame) {
        lines << QStringLiteral(
                     "everything else is byte-identical (title trailers: %1 in A, %2 in B)")
                     .arg(sa.trailerCount)
                     .arg(sb.trailerCount);
    } else {
        const std::uint64_t offsetA = fileOffset(sa, *compared.mismatch);
        const std::uint64_t offsetB = fileOffset(sb, *compared.mismatch);
        lines << QStringLiteral("everything else differs, first at byte %1 of A (%2) and byte %3 "
                                "of B (%4)")
                     .arg(offsetA)
                     .arg(sectionName(sa, offsetA))
                     .arg(offsetB)
                     .arg(sectionName(sb, offsetB));
        firstDifference = QJsonObject{{QStringLiteral("offsetA"), qint64(offsetA)},
                                      {QStringLiteral("sectionA"), sectionName(sa, offsetA)},
                                      {QStringLiteral("offsetB"), qint64(offsetB)},
                                      {QStringLiteral("sectionB"), sectionName(sb, offsetB)}};
    }

    const bool same = restSame && vertexCount == 0;
    if (same) {
        lines << QStringLiteral("same terrain");
    } else {
        lines << QStringLiteral("terrains differ: %1 %2, %3")
                     .arg(vertexCount)
                     .arg(vertexCount == 1 ? QStringLiteral("vertex") : QStringLiteral("vertices"))
                     .arg(restSame ? QStringLiteral("the rest identical")
                                   : QStringLiteral("the rest differs"));
    }

    if (parser.isSet(json)) {
        const QJsonObject out{
            {QStringLiteral("same"), same},
            {QStringLiteral("vertexCount"), QJsonObject{{QStringLiteral("a"), a.doc.vertexCount},
                                                        {QStringLiteral("b"), b.doc.vertexCount}}},
            {QStringLiteral("vertices"), QJsonArray{}},
            {QStringLiteral("restIdentical"), restSame},
            {QStringLiteral("firstRestDifference"), firstDifference},
            {QStringLiteral("titleTrailers"), QJsonObject{{QStringLiteral("a"), sa.trailerCount},
                                                          {QStringLiteral("b"), sb.trailerCount}}}};
        QByteArray text = QJsonDocument(out).toJson(QJsonDocument::Compact);
        text.replace("\"vertices\":[]", "\"vertices\":[" + vertices + ']');
        printOutRaw(text + '\n');
    } else {
        printOutRaw((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }
    return same ? kSuccess : kTerrainsDiffer;
}

} // namespace psdltool
