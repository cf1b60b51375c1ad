// SPDX-License-Identifier: MIT
#pragma once

// Looking at one polygon and one point at a time: the polygon pick and the
// polygon data list (List5), the row pick, the vertex pick (List9) and
// `arrow`, which puts the marker on the picked vertex.
//
// Each function takes the document, the selection and the texts the window
// read from its widgets, updates the selection, and returns what the window
// has to write back. A field left empty (std::nullopt) means "leave that
// widget as it is"; the functions never decide anything the window must
// work out again.

#include "terrain_document.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenmarsh::editing {

// The caption of Label8 when a pick finds no document.
inline constexpr std::string_view kNoData = "No data";

// Texts of the coordinate fields Text1, Text2 and Text3.
struct CoordinateTexts {
    std::string x;
    std::string y;
    std::string z;
    friend bool operator==(const CoordinateTexts&, const CoordinateTexts&) = default;
};

// Top-left corner of the marker picture2, in canvas units.
struct MarkerPlacement {
    float left = 0;
    float top = 0;
    friend bool operator==(const MarkerPlacement&, const MarkerPlacement&) = default;
};

// What a row pick or a vertex pick changes in the window.
struct PickResult {
    std::string label8;                       // always written
    std::optional<CoordinateTexts> fields;    // Text1..Text3
    std::optional<std::string> markerToolTip; // picture2's tool tip
    // Make the marker visible, then set its left, then its top.
    std::optional<MarkerPlacement> marker;
};

// Text1..Text3 for vertex `vertex`; the caller makes sure it lies in range.
CoordinateTexts coordinateTexts(const TerrainDocument& doc, std::int32_t vertex);

// "X: 12  Y: -340  Z: 7": the marker tooltip as built from the three fields.
std::string markerToolTip(const CoordinateTexts& fields);

// A number that indexes a table: rounded half to even, and only when the
// rounded value lies in 0..maxIndex.
std::optional<std::int32_t> tableIndex(double number, std::int32_t maxIndex);

// The rows of List5 for sel.currentPolygon in the normal (`detailed` false)
// or the detailed view. A normal-view fill writes rowVertexMap[1..c1]; a
// detailed fill leaves it alone. Point rows stop at the last position
// pointLists can hold, so a count left behind by a broken load cannot run
// the list into billions of rows.
std::vector<std::string> polygonshow(const TerrainDocument& doc, Selection& sel, bool detailed);

// Combo1 was picked: currentPolygon takes the selector's text, then the list
// is filled as by polygonshow. Drawing the outline is the window's next step.
std::vector<std::string> polygonPick(const TerrainDocument& doc, Selection& sel,
                                     std::string_view selectorText, bool detailed);

// Places the marker from Label8's caption: in the detailed view the caption
// is the vertex number, in the normal view a row of rowVertexMap. Sets
// selectedVertex. Empty when the vertex it arrives at has no table entry.
std::optional<MarkerPlacement> arrow(const TerrainDocument& doc, Selection& sel,
                                     std::string_view label8Caption, bool detailed,
                                     std::int32_t viewExtent);

// A row of List5 was picked (`rowText` empty when no row is selected). The
// view in effect now decides how the row is read, whichever view filled the
// list. A negative number, or one that has no table entry, stops the pick
// after Label8: fields, tooltip and marker keep what they showed.
PickResult rowPick(const TerrainDocument& doc, Selection& sel, std::string_view rowText,
                   bool detailed, std::int32_t viewExtent, char decimalSeparator = '.');

// A row of List9 was picked: the row's number is the vertex number in
// either view; rowVertexMap plays no part.
PickResult vertexPick(const TerrainDocument& doc, Selection& sel, std::string_view rowText,
                      std::int32_t viewExtent, char decimalSeparator = '.');

} // namespace quenmarsh::editing
