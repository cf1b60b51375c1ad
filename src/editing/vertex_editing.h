// SPDX-License-Identifier: MIT
#pragma once

// Changing one vertex at a time: dropping the marker on the canvas moves the
// selected vertex in X and Y, the height buttons (Command2 up, Command6
// down) step a vertex's Z. Nothing here redraws; the drawing keeps the old
// position until a drawing command runs again.

#include "inspection.h"
#include "terrain_document.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenmarsh::editing {

// The largest magnitude a typed coordinate may have: every whole number up to
// 2^24 survives being saved as a 32-bit real exactly, and none beyond it does.
inline constexpr std::int32_t kLargestExactCoordinate = 16777216;

// One vertex's whole-number coordinates.
struct VertexValues {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    friend bool operator==(const VertexValues&, const VertexValues&) = default;
};

// What one edit did to one vertex, enough to take it back and to do it again.
struct VertexChange {
    std::int32_t vertex = 0;
    VertexValues before;
    VertexValues after;
    bool changed() const { return before != after; }
    friend bool operator==(const VertexChange&, const VertexChange&) = default;
};

// The vertex an edit may change: `number`, rounded, when a document is loaded
// and the number is one of its vertices 1..vertexCount. Vertex 0 and the
// entries beyond the file's count are in the tables, but no file holds them:
// no save could ever write an edit made to them.
std::optional<std::int32_t> heldVertex(const TerrainDocument& doc, const Selection& sel,
                                       double number);

VertexValues vertexValues(const TerrainDocument& doc, std::int32_t vertex);

// What writing a vertex's coordinates changes in the window: the fields, the
// tooltip and the marker on the vertex's new point.
struct VertexWrite {
    VertexChange change;
    CoordinateTexts fields;
    std::string markerToolTip;
    MarkerPlacement marker;
};

// Writes all three coordinates of `vertex`, which must lie in 0..kMaxVertex.
// Typed coordinates, and the undo and redo of every edit, go through here.
VertexWrite setVertex(TerrainDocument& doc, std::int32_t vertex, const VertexValues& values,
                      std::int32_t viewExtent);

// What a drop changes in the window.
struct DropResult {
    MarkerPlacement marker;               // set its top, then its left; visibility unchanged
    std::vector<std::string> diagnostics; // List6 is cleared and gets these nine rows
    CoordinateTexts fields;               // Text1..Text3
    std::string markerToolTip;
    VertexChange change;
};

// The marker was released over the canvas at (x, y), canvas units. Writes
// vertexX/vertexY of sel.selectedVertex as floor(x - viewExtent / 2) and
// floor(y - viewExtent / 2), and never touches selectedVertex, vertexZ or the
// labels.
//
// Empty, with nothing changed, when the selected vertex is not one the loaded
// file holds (heldVertex) or a new coordinate does not fit 32 bits: such a
// drop is refused as if the marker had been released off the canvas.
std::optional<DropResult> drop(TerrainDocument& doc, const Selection& sel, float x, float y,
                               std::int32_t viewExtent, char decimalSeparator = '.');

// What a height button changes in the window.
struct HeightResult {
    std::optional<std::string> label8; // "No data" without a document
    std::optional<std::string> text3;
    // The step, when it wrote a height (which may have stayed at a 32-bit limit).
    std::optional<VertexChange> change;
    // The selected row stands for a vertex that the file does not hold, so
    // nothing was changed; the window says why.
    bool refused = false;
};

// Command2 (step +1) or Command6 (step -1). `selectedRowText` is the text of
// List5's selected row, empty when none is selected. The row's number is a
// position mapped through rowVertexMap in either view; 0 changes nothing.
//
// A row number outside rowVertexMap, or a mapped vertex the file does not
// hold (heldVertex), changes no table, leaves Text3 alone and is `refused`
// (selectedVertex still takes the number, as a pick's does). The height
// stops at the 32-bit limits instead of wrapping round.
HeightResult heightStep(TerrainDocument& doc, Selection& sel, std::string_view selectedRowText,
                        int step);

} // namespace quenmarsh::editing
