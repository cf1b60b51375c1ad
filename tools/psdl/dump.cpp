#include "dump.h"
#include "subcommands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace psdltool {

namespace {

QJsonArray rowsArray(const std::vector<std::string>& rows) {
    QJsonArray out;
    for (const std::string& row : rows)
        out.append(fromBytes(row));
    return out;
}

} // namespace

QJsonObject dumpObject(const LoadedTerrain& terrain) {
    const quenmarsh::TerrainDocument& doc = terrain.doc;
    QJsonArray xs, ys, zs, labels;
    for (std::int32_t v = 1; v <= doc.vertexCount; ++v) {
        xs.append(doc.x(v));
        ys.append(doc.y(v));
        zs.append(doc.z(v));
        labels.append(fromBytes(doc.vertexLabel(v, '.')));
    }
    QJsonArray names;
    for (std::int32_t j = 1; j <= doc.textureCount; ++j)
        names.append(fromBytes(doc.textureNames[static_cast<std::size_t>(j)]));

    QJsonArray polygons;
    for (std::int32_t p = 1; p <= doc.polygonCount; ++p) {
        const quenmarsh::PolygonCounts counts = doc.countsOf(p);
        // Positions past the table's columns read as 0, like any unset entry.
        const std::int64_t positions =
            std::int64_t{std::max(counts.outlineCount, 0)} + std::max(counts.attributeCount, 0);
        QJsonArray points;
        for (std::int64_t k = 1; k <= positions; ++k)
            points.append(k <= quenmarsh::kMaxPointListPosition
                              ? doc.pointLists.at(p, static_cast<std::int32_t>(k))
                              : 0);
        polygons.append(QJsonObject{{QStringLiteral("outlineCount"), counts.outlineCount},
                                    {QStringLiteral("attributeCount"), counts.attributeCount},
                                    {QStringLiteral("points"), points}});
    }

    const quenmarsh::LoadRows& rows = terrain.rows;
    const QJsonObject lists{{QStringLiteral("List2"), rowsArray(rows.list2)},
                            {QStringLiteral("List6"), rowsArray(rows.list6)},
                            {QStringLiteral("List7"), rowsArray(rows.list7)},
                            {QStringLiteral("List8"), rowsArray(rows.list8)},
                            {QStringLiteral("List9"), rowsArray(rows.list9)},
                            {QStringLiteral("Combo1"), rowsArray(rows.combo1)}};

    return QJsonObject{{QStringLiteral("vertexCount"), doc.vertexCount},
                       {QStringLiteral("heightCount"), doc.heightCount},
                       {QStringLiteral("vertexX"), xs},
                       {QStringLiteral("vertexY"), ys},
                       {QStringLiteral("vertexZ"), zs},
                       {QStringLiteral("vertexLabels"), labels},
                       {QStringLiteral("textureCount"), doc.textureCount},
                       {QStringLiteral("textureNames"), names},
                       {QStringLiteral("polygonCount"), doc.polygonCount},
                       {QStringLiteral("polygons"), polygons},
                       {QStringLiteral("lists"), lists}};
}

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
    if (!loadTerrainFileOrReport(path, terrain, true))
        return kFileFailed;
    // Compact: the point lists of a large file run to millions of numbers.
    printOutRaw(QJsonDocument(dumpObject(terrain)).toJson(QJsonDocument::Compact) + '\n');
    return kSuccess;
}

} // namespace psdltool
