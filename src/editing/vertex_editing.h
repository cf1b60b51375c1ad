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

// What a drop changes in the window.
struct DropResult {
    MarkerPlacement marker;               // set its top, then its left; visibility unchanged
    std::vector<std::string> diagnostics; // List6 is cleared and gets these nine rows
    CoordinateTexts fields;               // Text1..Text3
    std::string markerToolTip;
};

// The marker was released over the canvas at (x, y), canvas units. Writes
// vertexX/vertexY of sel.selectedVertex as floor(x - viewExtent / 2) and
// floor(y - viewExtent / 2). It works on whatever the tables hold, loaded
// or not, and never touches selectedVertex, vertexZ or the labels.
//
// Empty, with nothing changed, when the selected vertex has no entry in the
// vertex tables (0..kMaxVertex) or a new coordinate does not fit 32 bits:
// such a drop is refused as if the marker had been released off the canvas.
std::optional<DropResult> drop(TerrainDocument& doc, const Selection& sel, float x, float y,
                               std::int32_t viewExtent, char decimalSeparator = '.');

// What a height button changes in the window.
struct HeightResult {
    std::optional<std::string> label8; // "No data" without a document
    std::optional<std::string> text3;
};

// Command2 (step +1) or Command6 (step -1). `selectedRowText` is the text of
// List5's selected row, empty when none is selected. The row's number is a
// position mapped through rowVertexMap in either view; 0 changes nothing.
//
// A row number outside rowVertexMap, or a mapped vertex outside the vertex
// tables, changes no table and leaves Text3 alone (selectedVertex still
// takes the number, as a pick's does). The height stops at the 32-bit
// limits instead of wrapping round.
HeightResult heightStep(TerrainDocument& doc, Selection& sel, std::string_view selectedRowText,
                        int step);

} // namespace quenmarsh::editing
