// SPDX-License-Identifier: MIT
#include "fixture.h"
#include "vertex_editing.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quenmarsh::editing {
namespace {

using test::loadedSelection;
using test::sampleDocument;

// Covers the three ways a vertex changes: dropping its marker, setting its numbers directly and
// stepping its height. Each hands back the vertex's values before and after the change, which is
// what undo writes back through setVertex. drop works on sel.selectedVertex, while heightStep
// finds its vertex from a row text and sel.rowVertexMap and selects it. Refused edits are compared
// with a copy of the document taken beforehand, so a stray write to another compared field shows
// too.
TEST(Drop, MovesTheSelectedVertexByTheInverseMapping) {
    struct Case {
        std::int32_t viewExtent;
        float x, y;
        std::int32_t newX, newY;
    };
    // A coordinate is the drop point less half the extent, taken down to a whole number. At extent
    // 100, 29.5 - 50 = -20.5 gives -21, where cutting off the fraction would give -20; 85.2 - 50 =
    // 35.2 gives 35.
    const Case cases[] = {
        {10000, 5000.5f, 4999.9f, 0, -1},
        {10000, 4880.0f, 5340.0f, -120, 340},
        {10000, 4999.75f, 5000.0f, -1, 0}, // -0.25 goes down to -1
        {100, 29.5f, 85.2f, -21, 35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        auto doc = sampleDocument();
        auto sel = loadedSelection();
        sel.selectedVertex = 3;
        // The label keeps the numbers as loaded, so it must survive a move that changes X and Y.
        const auto label = doc.vertexLabel(3);

        const auto r = drop(doc, sel, c.x, c.y, c.viewExtent);
        ASSERT_TRUE(r);
        EXPECT_EQ(doc.vertexX[3], c.newX);
        EXPECT_EQ(doc.vertexY[3], c.newY);
        EXPECT_EQ(doc.vertexZ[3], 5);
        EXPECT_EQ(doc.vertexLabel(3), label);
        EXPECT_EQ(sel.selectedVertex, 3);
        // The marker stays exactly where it was dropped and is not snapped to the rounded vertex:
        // in the first case it remains at 5000.5 although X becomes 0.
        EXPECT_EQ(r->marker, (MarkerPlacement{c.x, c.y}));
        const CoordinateTexts fields{std::to_string(c.newX), std::to_string(c.newY), "5"};
        EXPECT_EQ(r->fields, fields);
        EXPECT_EQ(r->markerToolTip, "X: " + fields.x + "  Y: " + fields.y + "  Z: 5");
    }
}

TEST(Drop, DiagnosticRowsDescribeTheVertexBeforeTheMove) {
    auto doc = sampleDocument();
    auto sel = loadedSelection();
    sel.selectedVertex = 3;
    // This drop lands on the numbers the vertex already had: 4880.25 - 5000 = -119.75 goes down to
    // -120, and 340.5 goes down to 340. The "pos" rows are half the extent plus the old
    // coordinates, 5000 - 120 and 5000 + 340.
    const auto r = drop(doc, sel, 4880.25f, 5340.5f, 10000);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->diagnostics, (std::vector<std::string>{
                                  "X: 4880.25   Y: 5340.5",
                                  "tegnebordX 10000",
                                  "tegnebordy 10000",
                                  "X:-120.25 Y:340.5 Z:5",
                                  "pos X = 4880",
                                  "pos Y = 5340",
                                  "____________________________",
                                  "Xtegn(tal)= -120",
                                  "Ytegn(tal)= 340",
                              }));

    // Second drop of the same vertex: "pos" rows now show where the first put it,
    // reals follow the user's separator, and an unfilled label is an empty row.
    sel.selectedVertex = 4;
    // An odd extent shows that the half is not cut to a whole number: 25 / 2 = 12.5. Vertex 4
    // stood at (12, -340), so the "pos" rows give 24,5 and -327,5. The drop gives 12.5 - 12.5 = 0
    // for X and 3 - 12.5 = -9.5, down to -10, for Y.
    const auto again = drop(doc, sel, 12.5f, 3.0f, 25, ',');
    ASSERT_TRUE(again);
    EXPECT_EQ(again->diagnostics[0], "X: 12,5   Y: 3");
    EXPECT_EQ(again->diagnostics[3], "");
    EXPECT_EQ(again->diagnostics[4], "pos X = 24,5");
    EXPECT_EQ(again->diagnostics[5], "pos Y = -327,5");
    EXPECT_EQ(again->diagnostics[7], "Xtegn(tal)= 0");
    EXPECT_EQ(again->diagnostics[8], "Ytegn(tal)= -10");
}

// Vertex 0, a vertex beyond the file's count and any vertex once no document
// is loaded have entries in the tables, but no save can ever write them.
TEST(Drop, IsRefusedForAVertexNoFileHolds) {
    struct Case {
        bool loaded;
        double selectedVertex;
    };
    // The sample file has 12 vertices. The number is rounded before it is compared, so 12.6 counts
    // as vertex 13 and is refused. Vertex 3 is refused in the fourth case because no document is
    // loaded.
    const Case cases[] = {{true, 0}, {true, 13}, {true, 12.6}, {false, 3}, {false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.selectedVertex) + (c.loaded ? " loaded" : " after New"));
        auto doc = sampleDocument();
        Selection sel;
        sel.documentLoaded = c.loaded;
        sel.selectedVertex = c.selectedVertex;
        const auto before = doc;
        EXPECT_FALSE(drop(doc, sel, 10.0f, 20.0f, 100));
        EXPECT_TRUE(doc == before);
    }
    // The file's last vertex is held.
    auto doc = sampleDocument();
    auto sel = loadedSelection();
    sel.selectedVertex = 12;
    const auto r = drop(doc, sel, 10.0f, 20.0f, 100);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->change.vertex, 12);
    EXPECT_EQ(r->change.before, (VertexValues{100, 200, 300}));
    // 10 - 50 = -40 and 20 - 50 = -30. A drop has no height to give, so Z keeps its 300.
    EXPECT_EQ(r->change.after, (VertexValues{-40, -30, 300}));
}

// What an undo and a redo need: the numbers before and after, exactly, and
// writing them back gives the tables as they were.
TEST(SetVertex, WritesAllThreeAndTakingTheChangeBackRestoresTheTables) {
    auto doc = sampleDocument();
    const auto original = doc;
    // Takes the vertex number as an argument, so undo does not depend on what is selected at the
    // time.
    const auto w = setVertex(doc, 3, {16777216, -16777216, -1}, 10000);
    EXPECT_EQ(w.change.vertex, 3);
    EXPECT_EQ(w.change.before, (VertexValues{-120, 340, 5}));
    EXPECT_EQ(w.change.after, (VertexValues{16777216, -16777216, -1}));
    EXPECT_EQ(w.fields, (CoordinateTexts{"16777216", "-16777216", "-1"}));
    EXPECT_EQ(w.markerToolTip, "X: 16777216  Y: -16777216  Z: -1");
    // Half of the extent is added to numbers of 2^24, and both sums are even, so a float still
    // holds them exactly.
    EXPECT_EQ(w.marker, (MarkerPlacement{16782216.0f, -16772216.0f}));
    EXPECT_EQ(doc.vertexLabel(3), original.vertexLabel(3));
    // The before values go back through the same function; comparing the whole document then shows
    // that nothing else was altered.
    setVertex(doc, 3, w.change.before, 10000);
    EXPECT_TRUE(doc == original);
}

TEST(Drop, IsRefusedWhenTheVertexOrTheResultHasNoPlace) {
    struct Case {
        double selectedVertex;
        float x, y;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The first row has vertex numbers that are negative, beyond the tables or, like 1e300, too
    // large for an integer; 50000.6 rounds to 50001. The second row uses vertex 1, which the file
    // does hold, so the refusal comes from the coordinate: beyond 32 bits, infinite or not a
    // number. Such values must be caught before the conversion to an integer, which C++ leaves
    // undefined for them.
    const Case cases[] = {
        {-1, 10, 10},  {50001, 10, 10}, {50000.6, 10, 10}, {1e300, 10, 10},
        {1, 3e9f, 10}, {1, 10, -3e9f},  {1, inf, 10},      {1, 10, std::nanf("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.selectedVertex) + " at " + std::to_string(c.x) + ", " +
                     std::to_string(c.y));
        auto doc = sampleDocument();
        auto sel = loadedSelection();
        sel.selectedVertex = c.selectedVertex;
        const auto before = doc;
        EXPECT_FALSE(drop(doc, sel, c.x, c.y, 100));
        EXPECT_TRUE(doc == before);
    }
}

TEST(HeightStep, DownThenUpReturnsToZero) {
    auto doc = sampleDocument();
    auto sel = loadedSelection();
    // The map is set by hand, so the result does not depend on a polygon having been shown first.
    sel.rowVertexMap[4] = 2; // vertex 2 stands at height 0

    auto r = heightStep(doc, sel, "4", -1);
    EXPECT_EQ(r.text3, "-1");
    EXPECT_EQ(r.label8, std::nullopt);
    ASSERT_TRUE(r.change);
    EXPECT_EQ(r.change->vertex, 2);
    EXPECT_EQ(r.change->before, (VertexValues{-5, 7, 0}));
    // X and Y are part of the change although a step moves Z alone, so undo can treat it like a
    // drop.
    EXPECT_EQ(r.change->after, (VertexValues{-5, 7, -1}));
    EXPECT_FALSE(r.refused);
    EXPECT_EQ(doc.vertexZ[2], -1);
    EXPECT_EQ(sel.selectedVertex, 2);
    r = heightStep(doc, sel, "4", +1);
    EXPECT_EQ(r.text3, "0");
    EXPECT_EQ(doc.vertexZ[2], 0);
}

TEST(HeightStep, RowIsAlwaysAPositionMappedThroughRowVertexMap) {
    auto doc = sampleDocument();
    auto sel = loadedSelection();
    sel.rowVertexMap[1] = 3;
    // The detailed view's first header row reads as 1: vertex rowVertexMap[1].
    const auto r = heightStep(doc, sel, "1.Antal :4", +1);
    EXPECT_EQ(r.text3, "6");
    EXPECT_EQ(doc.vertexZ[3], 6);
    // Vertex 1 keeps its height of 30, which shows that the row was not taken as a vertex number.
    EXPECT_EQ(doc.vertexZ[1], 30);
    EXPECT_EQ(sel.selectedVertex, 3);
}

TEST(HeightStep, NoRowSelectedShowsVertexZeroAndChangesNothing) {
    auto doc = sampleDocument();
    // A height other than 0 tells the shown value apart from an empty default, and from the 10
    // that a step would give.
    doc.vertexZ[0] = 9;
    auto sel = loadedSelection();
    sel.selectedVertex = 3;
    const auto before = doc;
    const auto r = heightStep(doc, sel, "", +1);
    EXPECT_EQ(r.text3, "9");
    // An empty row reads as position 0 and leads to vertex 0. That vertex becomes selected and its
    // height is shown, but no file stores it, so the step is not applied.
    EXPECT_EQ(sel.selectedVertex, 0);
    EXPECT_TRUE(doc == before);
}

TEST(HeightStep, WithoutADocumentSaysNoDataAndShowsTheSelectedHeight) {
    auto doc = sampleDocument();
    Selection sel;
    sel.rowVertexMap[1] = 3;
    sel.selectedVertex = 4;
    const auto before = doc;
    auto r = heightStep(doc, sel, "1", +1);
    EXPECT_EQ(r.label8, "No data");
    // The text is the height of the selected vertex 4, not the 5 of vertex 3 to which row "1" is
    // mapped.
    EXPECT_EQ(r.text3, "7");
    EXPECT_EQ(sel.selectedVertex, 4);
    sel.selectedVertex = -3;
    r = heightStep(doc, sel, "1", +1);
    EXPECT_EQ(r.label8, "No data");
    // A negative selection has no table entry to read a height from, so the text is left out.
    EXPECT_EQ(r.text3, std::nullopt);
    EXPECT_TRUE(doc == before);
}

TEST(HeightStep, RowsOfNoVertexTheFileHoldsChangeNothing) {
    struct Case {
        const char* row;
        double selectedVertex;
    };
    const Case cases[] = {
        {"-2", -2},         // a detailed-view row of a negative vertex number
        {"100001", 100001}, // beyond rowVertexMap
        {"5", -5},          // rowVertexMap holds a negative vertex number
        {"6", 60000},       // rowVertexMap holds a vertex beyond the tables
        {"7", 0},           // a row no fill has mapped: vertex 0, which no file holds
        {"8", 13},          // a vertex beyond the file's count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        auto doc = sampleDocument();
        auto sel = loadedSelection();
        sel.rowVertexMap[5] = -5;
        sel.rowVertexMap[6] = 60000;
        sel.rowVertexMap[7] = 0;
        sel.rowVertexMap[8] = 13;
        const auto before = doc;
        for (int step : {+1, -1}) {
            const auto r = heightStep(doc, sel, c.row, step);
            EXPECT_EQ(r.text3, std::nullopt);
            EXPECT_EQ(r.label8, std::nullopt);
            EXPECT_EQ(r.change, std::nullopt);
            EXPECT_TRUE(r.refused);
            // The selection moves even though the step is refused. It takes the mapped vertex or,
            // where the map has no such position, the number of the row itself.
            EXPECT_EQ(sel.selectedVertex, c.selectedVertex);
        }
        EXPECT_TRUE(doc == before);
    }
}

TEST(HeightStep, StopsAtThe32BitLimits) {
    auto doc = sampleDocument();
    auto sel = loadedSelection();
    sel.rowVertexMap[1] = 1;
    sel.rowVertexMap[2] = 2;
    doc.vertexZ[1] = INT_MAX;
    doc.vertexZ[2] = INT_MIN;
    // Adding 1 to INT_MAX would overflow, which is undefined for signed integers, so the step
    // keeps the limit value.
    EXPECT_EQ(heightStep(doc, sel, "1", +1).text3, "2147483647");
    EXPECT_EQ(heightStep(doc, sel, "2", -1).text3, "-2147483648");
    // A vertex at the limit is not stuck: a step in the other direction still works.
    EXPECT_EQ(heightStep(doc, sel, "1", -1).text3, "2147483646");
    // At the limit the step writes the height it had: nothing to take back.
    const auto r = heightStep(doc, sel, "2", -1);
    ASSERT_TRUE(r.change);
    // A change is still returned here, with equal values before and after. changed() tells such an
    // empty step apart from one worth an undo entry.
    EXPECT_FALSE(r.change->changed());
}

} // namespace
} // namespace quenmarsh::editing
