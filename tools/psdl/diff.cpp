#include "subcommands.h"
#include "tool_support.h"

#include "number_text.h"
#include "psdl_layout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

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
    s.end = static_cast<std::uint64_t>(terrain.bytes.size());
    s.trailers = s.end;
    // Only whole trailers, and only after the terrain proper: a trailer's
    // letters inside a polygon record are data.
    const std::string_view bytes(reinterpret_cast<const char*>(terrain.bytes.data()),
                                 terrain.bytes.size());
    while (s.trailers >= s.rest + psdl::kTitleTrailer.size() &&
           bytes.substr(s.trailers - psdl::kTitleTrailer.size(), psdl::kTitleTrailer.size()) ==
               psdl::kTitleTrailer) {
        s.trailers -= psdl::kTitleTrailer.size();
        ++s.trailerCount;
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

// Everything but the vertex section and the trailers: the header, then the
// file tail up to the trailers.
QByteArray restOf(const LoadedTerrain& terrain, const Sections& s) {
    const auto* bytes = reinterpret_cast<const char*>(terrain.bytes.data());
    return QByteArray(bytes, static_cast<qsizetype>(psdl::kHeaderSize)) +
           QByteArray(bytes + s.heights, static_cast<qsizetype>(s.trailers - s.heights));
}

// The file offset of position i of restOf().
std::uint64_t fileOffset(const Sections& s, qsizetype i) {
    const auto at = static_cast<std::uint64_t>(i);
    return at < psdl::kHeaderSize ? at : s.heights + (at - psdl::kHeaderSize);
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

QString pointText(const std::optional<Point>& p) {
    if (!p)
        return QStringLiteral("(none)");
    return QStringLiteral("X %1 Y %2 Z %3")
        .arg(QString::fromStdString(quenmarsh::singleToText((*p)[0])),
             QString::fromStdString(quenmarsh::singleToText((*p)[1])),
             QString::fromStdString(quenmarsh::singleToText((*p)[2])));
}

QJsonValue pointJson(const std::optional<Point>& p) {
    if (!p)
        return QJsonValue(QJsonValue::Null);
    return QJsonArray{(*p)[0], (*p)[1], (*p)[2]};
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
    QJsonArray vertices;
    const std::int32_t last = std::max({a.doc.vertexCount, b.doc.vertexCount, 0});
    for (std::int32_t v = 1; v <= last; ++v) {
        const std::optional<Point> before = pointOf(a.doc, v);
        const std::optional<Point> after = pointOf(b.doc, v);
        if (before == after)
            continue;
        lines << QStringLiteral("vertex %1: %2 -> %3")
                     .arg(v)
                     .arg(pointText(before), pointText(after));
        vertices.append(QJsonObject{{QStringLiteral("vertex"), v},
                                    {QStringLiteral("a"), pointJson(before)},
                                    {QStringLiteral("b"), pointJson(after)}});
    }

    const Sections sa = sectionsOf(a);
    const Sections sb = sectionsOf(b);
    const QByteArray restA = restOf(a, sa);
    const QByteArray restB = restOf(b, sb);
    const bool restSame = restA == restB;
    QJsonValue firstDifference(QJsonValue::Null);
    if (restSame) {
        lines << QStringLiteral(
                     "everything else is byte-identical (title trailers: %1 in A, %2 in B)")
                     .arg(sa.trailerCount)
                     .arg(sb.trailerCount);
    } else {
        const auto mismatch = std::mismatch(restA.begin(), restA.end(), restB.begin(), restB.end());
        const qsizetype i = mismatch.first - restA.begin();
        const std::uint64_t offsetA = fileOffset(sa, i);
        const std::uint64_t offsetB = fileOffset(sb, i);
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

    const bool same = restSame && vertices.isEmpty();
    if (same) {
        lines << QStringLiteral("same terrain");
    } else {
        lines << QStringLiteral("terrains differ: %1 %2, %3")
                     .arg(vertices.size())
                     .arg(vertices.size() == 1 ? QStringLiteral("vertex")
                                               : QStringLiteral("vertices"))
                     .arg(restSame ? QStringLiteral("the rest identical")
                                   : QStringLiteral("the rest differs"));
    }

    if (parser.isSet(json)) {
        const QJsonObject out{
            {QStringLiteral("same"), same},
            {QStringLiteral("vertexCount"), QJsonObject{{QStringLiteral("a"), a.doc.vertexCount},
                                                        {QStringLiteral("b"), b.doc.vertexCount}}},
            {QStringLiteral("vertices"), vertices},
            {QStringLiteral("restIdentical"), restSame},
            {QStringLiteral("firstRestDifference"), firstDifference},
            {QStringLiteral("titleTrailers"), QJsonObject{{QStringLiteral("a"), sa.trailerCount},
                                                          {QStringLiteral("b"), sb.trailerCount}}}};
        printOutRaw(QJsonDocument(out).toJson(QJsonDocument::Compact) + '\n');
    } else {
        printOutRaw((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }
    return same ? kSuccess : kTerrainsDiffer;
}

} // namespace psdltool
