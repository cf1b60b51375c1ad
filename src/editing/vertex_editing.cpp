// SPDX-License-Identifier: MIT
#include "vertex_editing.h"

#include "number_text.h"
#include "view_geometry.h"

#include <algorithm>
#include <limits>

namespace quenmarsh::editing {

namespace {

// Narrows without wrapping: 2147483647 passes, 2147483648 comes back empty.
std::optional<std::int32_t> fitInt32(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace

// The number is rounded before the test, so 0.6 counts as vertex 1 and 0.4 as vertex 0, which is
// refused. Going through tableIndex also keeps the result inside the tables if vertexCount is
// larger than they are.
std::optional<std::int32_t> heldVertex(const TerrainDocument& doc, const Selection& sel,
                                       double number) {
    if (!sel.documentLoaded)
        return std::nullopt;
    const auto vertex = tableIndex(number, kMaxVertex);
    if (!vertex || *vertex < 1 || *vertex > doc.vertexCount)
        return std::nullopt;
    return vertex;
}

VertexValues vertexValues(const TerrainDocument& doc, std::int32_t vertex) {
    return {doc.x(vertex), doc.y(vertex), doc.z(vertex)};
}

// Does not ask heldVertex whether the file holds the vertex; that decision belongs to the caller.
// To take an edit back, call it with the change's `before` values, to repeat it with `after`.
VertexWrite setVertex(TerrainDocument& doc, std::int32_t vertex, const VertexValues& values,
                      std::int32_t viewExtent) {
    const auto v = static_cast<std::size_t>(vertex);
    VertexWrite result;
    // The old values must be copied before the three writes below, or `before` would equal
    // `after`.
    result.change = {vertex, vertexValues(doc, vertex), values};
    doc.vertexX[v] = values.x;
    doc.vertexY[v] = values.y;
    doc.vertexZ[v] = values.z;
    result.fields = coordinateTexts(doc, vertex);
    result.markerToolTip = markerToolTip(result.fields);
    // The marker is recomputed from the whole-number coordinates, whereas drop leaves it exactly
    // where it was released.
    result.marker = {view::worldToCanvas(values.x, viewExtent),
                     view::worldToCanvas(values.y, viewExtent)};
    return result;
}

std::optional<DropResult> drop(TerrainDocument& doc, const Selection& sel, float x, float y,
                               std::int32_t viewExtent, char decimalSeparator) {
    const auto vertex = heldVertex(doc, sel, sel.selectedVertex);
    if (!vertex)
        return std::nullopt;
    // canvasToWorld saturates (and sends NaN to the lower end), so anything
    // that does not fit 32 bits is caught here rather than wrapped.
    const auto newX = fitInt32(view::canvasToWorld(x, viewExtent));
    // Both axes are converted and checked before either is written, so a refused drop cannot leave
    // a vertex moved on one axis.
    const auto newY = fitInt32(view::canvasToWorld(y, viewExtent));
    if (!newX || !newY)
        return std::nullopt;

    const auto v = static_cast<std::size_t>(*vertex);
    // Half the extent is the distance between world and canvas origins: with an extent of 10000,
    // world X 12 is reported as "pos X = 5012".
    const double half = viewExtent / 2.0;
    DropResult result;
    // The marker keeps the fraction that the vertex loses: dropped at x = 5012.7 with an extent of
    // 10000, the vertex gets X 12 while the marker stays at 5012.7.
    result.marker = {x, y};
    // The diagnostics describe the vertex as it was before the move.
    result.diagnostics = {
        "X: " + singleToText(x, decimalSeparator) + "   Y: " + singleToText(y, decimalSeparator),
        "tegnebordX " + intToText(viewExtent),
        "tegnebordy " + intToText(viewExtent),
        doc.vertexLabel(*vertex, decimalSeparator),
        "pos X = " + doubleToText(doc.vertexX[v] + half, decimalSeparator),
        "pos Y = " + doubleToText(doc.vertexY[v] + half, decimalSeparator),
        std::string(28, '_'),
        "Xtegn(tal)= " + intToText(*newX),
        "Ytegn(tal)= " + intToText(*newY),
    };
    result.change.vertex = *vertex;
    // Z is in both snapshots although a drop leaves it alone, so the change can be handed to
    // setVertex, which writes all three coordinates.
    result.change.before = vertexValues(doc, *vertex);
    doc.vertexX[v] = *newX;
    doc.vertexY[v] = *newY;
    result.change.after = vertexValues(doc, *vertex);
    result.fields = coordinateTexts(doc, *vertex);
    result.markerToolTip = markerToolTip(result.fields);
    return result;
}

// `shown` collects the vertex whose height goes to Text3 at the end. It is filled on the paths
// without a document and with row 0 as well, so Text3 can be rewritten although no height changed.
HeightResult heightStep(TerrainDocument& doc, Selection& sel, std::string_view selectedRowText,
                        int step) {
    HeightResult result;
    std::optional<std::int32_t> shown;
    if (!sel.documentLoaded) {
        result.label8 = std::string(kNoData);
        shown = tableIndex(sel.selectedVertex, kMaxVertex);
    } else {
        const double number = textToNumber(selectedRowText);
        sel.selectedVertex = number;
        // Compared before rounding: exactly 0 shows the height of vertex 0 without a step, while
        // 0.3 goes on and is looked up as row 0 of rowVertexMap.
        if (number == 0) {
            shown = 0;
        } else {
            // The row is always a position, in the detailed view too.
            const auto row = tableIndex(number, kMaxRowVertexMap);
            // Set in advance so that both early returns below carry it, and cleared once the
            // vertex is known to be one the file holds.
            result.refused = true;
            if (!row)
                return result;
            const std::int32_t mapped = sel.rowVertexMap[static_cast<std::size_t>(*row)];
            sel.selectedVertex = mapped;
            shown = heldVertex(doc, sel, mapped);
            if (!shown)
                return result;
            result.refused = false;
            VertexChange change{*shown, vertexValues(doc, *shown), {}};
            auto& z = doc.vertexZ[static_cast<std::size_t>(*shown)];
            // The sum is made in 64 bits and then clamped. At 2147483647 a step of +1 leaves the
            // height as it is; a change is still returned, but its changed() is false.
            z = static_cast<std::int32_t>(std::clamp<std::int64_t>(
                std::int64_t{z} + step, std::numeric_limits<std::int32_t>::min(),
                std::numeric_limits<std::int32_t>::max()));
            change.after = vertexValues(doc, *shown);
            result.change = change;
        }
    }
    if (shown)
        result.text3 = intToText(doc.vertexZ[static_cast<std::size_t>(*shown)]);
    return result;
}

} // namespace quenmarsh::editing
