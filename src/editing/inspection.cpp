// SPDX-License-Identifier: MIT
#include "inspection.h"

#include "number_text.h"
#include "view_geometry.h"

#include <algorithm>

namespace quenmarsh::editing {

// Every position a fill can list also has a row in rowVertexMap.
static_assert(kMaxPointListPosition <= kMaxRowVertexMap);

namespace {

// Turns a vertex's world X and Y into canvas units for the marker's corner. The index is used
// unchecked, so a caller passes it through tableIndex first.
MarkerPlacement placementOf(const TerrainDocument& doc, std::int32_t vertex,
                            std::int32_t viewExtent) {
    const auto v = static_cast<std::size_t>(vertex);
    return {view::worldToCanvas(doc.vertexX[v], viewExtent),
            view::worldToCanvas(doc.vertexY[v], viewExtent)};
}

} // namespace

// Reads the tables straight, so 0 and the entries beyond the file's vertex count are readable here
// too, as long as the index is no higher than kMaxVertex. A negative number would turn into a huge
// index in the cast.
CoordinateTexts coordinateTexts(const TerrainDocument& doc, std::int32_t vertex) {
    const auto v = static_cast<std::size_t>(vertex);
    return {intToText(doc.vertexX[v]), intToText(doc.vertexY[v]), intToText(doc.vertexZ[v])};
}

std::string markerToolTip(const CoordinateTexts& fields) {
    return "X: " + fields.x + "  Y: " + fields.y + "  Z: " + fields.z;
}

// The range is tested after rounding, so -0.4 becomes 0 and passes, and maxIndex + 0.4 still
// passes. Callers that must turn away every negative number test the sign themselves beforehand.
std::optional<std::int32_t> tableIndex(double number, std::int32_t maxIndex) {
    const auto index = roundToInt32(number);
    if (!index || *index < 0 || *index > maxIndex)
        return std::nullopt;
    return index;
}

std::vector<std::string> polygonshow(const TerrainDocument& doc, Selection& sel, bool detailed) {
    // A polygon number with no entry in the tables has no counts and no points.
    const std::int32_t polygon = roundToInt32(sel.currentPolygon).value_or(-1);
    // The counts are widened to 64 bits, so that adding two damaged 32-bit counts below cannot
    // overflow.
    const PolygonCounts counts = doc.countsOf(polygon);
    const std::int64_t c1 = counts.outlineCount;
    const std::int64_t c2 = counts.attributeCount;
    // A load that stopped part-way can leave counts far beyond (or below) the
    // positions pointLists holds; only positions the table has are listed.
    const std::int64_t lastOutline = std::min<std::int64_t>(c1, kMaxPointListPosition);
    // The attribute entries follow the outline in the same row of pointLists. With c1 = 4 and c2 =
    // 5, positions 1 to 4 are the outline and 5 to 9 the attributes.
    const std::int64_t lastAttribute = std::min<std::int64_t>(c1 + c2, kMaxPointListPosition);

    std::vector<std::string> rows;
    if (detailed) {
        rows.push_back("1.Antal :" + intToText(c1));
        // The second heading shows three less than the stored count: c2 = 5 gives "2.Antal :2",
        // and a polygon without counts gives -3.
        rows.push_back("2.Antal :" + intToText(c2 - 3));
        for (std::int64_t k = 1; k <= lastOutline; ++k)
            rows.push_back(intToText(doc.pointLists.at(polygon, static_cast<std::int32_t>(k))));
        // A damaged negative c1 would start the loop below the table, so the start is raised to 0.
        // With a sound count it is simply the position after the outline.
        for (std::int64_t k = std::max<std::int64_t>(c1 + 1, 0); k <= lastAttribute; ++k)
            rows.push_back(intToText(doc.pointLists.at(polygon, static_cast<std::int32_t>(k))));
    } else {
        // The normal view lists positions, not vertices, and notes in rowVertexMap which vertex
        // each position stands for. Entries above c1 keep what an earlier, longer polygon left
        // there.
        for (std::int64_t k = 1; k <= lastOutline; ++k) {
            const auto position = static_cast<std::int32_t>(k);
            sel.rowVertexMap[static_cast<std::size_t>(position)] =
                doc.pointLists.at(polygon, position);
            rows.push_back(intToText(position));
        }
    }
    return rows;
}

std::vector<std::string> polygonPick(const TerrainDocument& doc, Selection& sel,
                                     std::string_view selectorText, bool detailed) {
    // The number is kept unrounded; polygonshow rounds it at the moment of use.
    sel.currentPolygon = textToNumber(selectorText);
    return polygonshow(doc, sel, detailed);
}

// In either view selectedVertex is set before the vertex is range-checked, so it can change
// although no marker position comes back. A normal-view row outside rowVertexMap is the exception:
// it returns with selectedVertex untouched.
std::optional<MarkerPlacement> arrow(const TerrainDocument& doc, Selection& sel,
                                     std::string_view label8Caption, bool detailed,
                                     std::int32_t viewExtent) {
    const double caption = textToNumber(label8Caption);
    if (!detailed) {
        const auto row = tableIndex(caption, kMaxRowVertexMap);
        if (!row)
            return std::nullopt;
        sel.selectedVertex = sel.rowVertexMap[static_cast<std::size_t>(*row)];
    } else {
        sel.selectedVertex = caption;
    }
    const auto vertex = tableIndex(sel.selectedVertex, kMaxVertex);
    if (!vertex)
        return std::nullopt;
    return placementOf(doc, *vertex, viewExtent);
}

PickResult rowPick(const TerrainDocument& doc, Selection& sel, std::string_view rowText,
                   bool detailed, std::int32_t viewExtent, char decimalSeparator) {
    // Without a document the pick changes Label8 and nothing else; even selectedVertex keeps its
    // value.
    if (!sel.documentLoaded)
        return {std::string(kNoData), {}, {}, {}};
    const double number = textToNumber(rowText);
    sel.selectedVertex = number;
    PickResult result{doubleToText(number, decimalSeparator), {}, {}, {}};
    // This tests the unrounded number: -0.4 stops here, although tableIndex would round it to row
    // 0. By now selectedVertex and Label8 have taken the number.
    if (number < 0)
        return result;

    if (detailed) {
        // The row shows a vertex number. The tooltip stays as the last
        // normal-view or vertex pick left it.
        const auto vertex = tableIndex(number, kMaxVertex);
        if (!vertex)
            return result;
        result.fields = coordinateTexts(doc, *vertex);
        result.marker = arrow(doc, sel, result.label8, true, viewExtent);
        return result;
    }

    const auto row = tableIndex(number, kMaxRowVertexMap);
    if (!row)
        return result;
    // Label8 keeps the row while the fields follow the vertex: if rowVertexMap[3] is 57, picking
    // row 3 captions 3 and shows the coordinates of vertex 57.
    const std::int32_t mapped = sel.rowVertexMap[static_cast<std::size_t>(*row)];
    sel.selectedVertex = mapped;
    const auto vertex = tableIndex(mapped, kMaxVertex);
    if (!vertex)
        return result;
    result.fields = coordinateTexts(doc, *vertex);
    result.markerToolTip = markerToolTip(*result.fields);
    // The caption passed on is the row, not the mapped vertex, because arrow does its own lookup
    // in rowVertexMap. Passing the vertex would map it twice.
    result.marker = arrow(doc, sel, result.label8, false, viewExtent);
    return result;
}

PickResult vertexPick(const TerrainDocument& doc, Selection& sel, std::string_view rowText,
                      std::int32_t viewExtent, char decimalSeparator) {
    if (!sel.documentLoaded)
        return {std::string(kNoData), {}, {}, {}};
    const double number = textToNumber(rowText);
    sel.selectedVertex = number;
    PickResult result{doubleToText(number, decimalSeparator), {}, {}, {}};
    const auto vertex = tableIndex(number, kMaxVertex);
    if (number < 0 || !vertex)
        return result;
    result.fields = coordinateTexts(doc, *vertex);
    result.markerToolTip = markerToolTip(*result.fields);
    // The marker is placed directly instead of through arrow, which in the normal view would take
    // the vertex number for a row.
    result.marker = placementOf(doc, *vertex, viewExtent);
    return result;
}

} // namespace quenmarsh::editing
