// SPDX-License-Identifier: MIT
#include "fixture.h"
#include "inspection.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace quenmarsh::editing {
namespace {

using Rows = std::vector<std::string>;
using test::loadedSelection;
using test::sampleDocument;

// Checks what the lists and labels show when a polygon, a row or a vertex is picked, and where the
// marker lands. polygonPick fills the rows and, in the normal view, sel.rowVertexMap; rowPick and
// arrow then read a number through that map or, in the detailed view, as the vertex itself. The
// Selection carries this state from call to call, so the order of picks matters. Markers stand at
// half the view extent plus the coordinate.
TEST(PolygonShow, RowsOfBothViews) {
    struct Case {
        const char* selectorText;
        bool detailed;
        double currentPolygon; // kept as set, not rounded
        Rows rows;
    };
    // The detailed view has two header rows and then positions 1 to c1 + c2 of the point list. The
    // second header is the attribute count less 3, so polygon 1 gives 6 - 3 = 3 and polygon 3
    // gives 2 - 3 = -1. Polygon 1 lists 4 + 6 = 10 positions: the outline, two zeros at positions
    // 5 and 6, then the stored words from position 7 on.
    const Case cases[] = {
        {"1", false, 1, {"1", "2", "3", "4"}},
        {"1",
         true,
         1,
         {"1.Antal :4", "2.Antal :3", "3", "1", "4", "2", "0", "0", "12", "2", "1", "3"}},
        {"2", false, 2, {}},
        {"2", true, 2, {"1.Antal :0", "2.Antal :2", "0", "0", "4", "1", "12"}},
        {"3", true, 3, {"1.Antal :2", "2.Antal :-1", "-5", "4", "0", "0"}},
        // The selector's text is rounded half to even as a polygon number.
        {"2.5", true, 2.5, {"1.Antal :0", "2.Antal :2", "0", "0", "4", "1", "12"}},
        {"1.5", false, 1.5, {}},
        {"9999", true, 9999, {"1.Antal :0", "2.Antal :-3"}},
        {"", false, 0, {}},
    };
    const auto doc = sampleDocument();
    for (const auto& c : cases) {
        auto sel = loadedSelection();
        EXPECT_EQ(polygonPick(doc, sel, c.selectorText, c.detailed), c.rows)
            << c.selectorText << (c.detailed ? " detailed" : " normal");
        // The selection keeps the unrounded number: "2.5" shows polygon 2 but leaves
        // currentPolygon at 2.5.
        EXPECT_EQ(sel.currentPolygon, c.currentPolygon);
    }
}

TEST(PolygonShow, OnlyNormalFillsWriteRowVertexMapAndNothingClearsIt) {
    const auto doc = sampleDocument();
    auto sel = loadedSelection();
    // Copies entries 0 to 5. Rows count from 1, so entry 0 stays 0 through these fills.
    const auto head = [&] {
        return std::vector<std::int32_t>(sel.rowVertexMap.begin(), sel.rowVertexMap.begin() + 6);
    };

    polygonPick(doc, sel, "1", false);
    EXPECT_EQ(head(), (std::vector<std::int32_t>{0, 3, 1, 4, 2, 0}));
    polygonPick(doc, sel, "3", false); // shorter: entries 3 and 4 keep polygon 1's
    EXPECT_EQ(head(), (std::vector<std::int32_t>{0, -5, 4, 4, 2, 0}));
    polygonPick(doc, sel, "1", true);
    polygonPick(doc, sel, "2", false); // no outline: writes nothing
    EXPECT_EQ(head(), (std::vector<std::int32_t>{0, -5, 4, 4, 2, 0}));
}

TEST(PolygonShow, CountsLeftByABrokenLoadStopAtTheLastPosition) {
    auto doc = sampleDocument();
    // The largest and smallest counts: taken at face value they would run far past the 7000
    // positions the rows stop at.
    doc.polygonCounts[5] = {INT_MAX, INT_MIN};
    doc.pointLists.set(5, 7000, 9);
    auto sel = loadedSelection();

    const Rows normal = polygonPick(doc, sel, "5", false);
    ASSERT_EQ(normal.size(), 7000u);
    EXPECT_EQ(normal.back(), "7000");
    EXPECT_EQ(sel.rowVertexMap[7000], 9);
    // The fill ends at position 7000, so the next entry of the map still has its starting value.
    EXPECT_EQ(sel.rowVertexMap[7001], 0);

    // Takes the polygon from sel.currentPolygon, which the pick above left at 5. The 7002 rows are
    // two headers and 7000 positions.
    const Rows detailed = polygonshow(doc, sel, true);
    ASSERT_EQ(detailed.size(), 7002u);
    EXPECT_EQ(detailed[0], "1.Antal :2147483647");
    // INT_MIN - 3 does not fit in 32 bits, so the subtraction has to be done in a wider type to
    // give this text.
    EXPECT_EQ(detailed[1], "2.Antal :-2147483651");
    EXPECT_EQ(detailed.back(), "9");
}

// One row picked and everything it should produce. An empty optional means the pick returns
// nothing for that control, which differs from returning an empty text.
struct PickCase {
    const char* rowText;
    bool detailed;
    const char* label8;
    double selectedVertex;
    std::optional<CoordinateTexts> fields;
    std::optional<std::string> toolTip;
    std::optional<MarkerPlacement> marker;
};

void expectPick(const PickResult& r, const Selection& sel, const PickCase& c) {
    // Both views are tried with the same row texts, so a failure has to name the view as well as
    // the row.
    SCOPED_TRACE(std::string("row \"") + c.rowText + (c.detailed ? "\" detailed" : "\" normal"));
    EXPECT_EQ(r.label8, c.label8);
    EXPECT_EQ(sel.selectedVertex, c.selectedVertex);
    EXPECT_EQ(r.fields, c.fields);
    EXPECT_EQ(r.markerToolTip, c.toolTip);
    EXPECT_EQ(r.marker, c.marker);
}

// Label8 shows the number read from the row, not the vertex it leads to: row "1" in the normal
// view shows "1" while vertex 3 is selected. With an extent of 10000, vertex 3 at (-120, 340) is
// marked at 5000 - 120 = 4880 and 5000 + 340 = 5340.
TEST(RowPick, ViewInEffectDecidesHowTheRowIsRead) {
    using F = CoordinateTexts;
    using M = MarkerPlacement;
    const auto none = std::nullopt;
    // List5 was filled from polygon 1 in the normal view: rowVertexMap 1..4 = 3 1 4 2.
    const PickCase cases[] = {
        {"1", false, "1", 3, F{"-120", "340", "5"}, "X: -120  Y: 340  Z: 5", M{4880, 5340}},
        {"3", false, "3", 4, F{"12", "-340", "7"}, "X: 12  Y: -340  Z: 7", M{5012, 4660}},
        // No row selected: row 0 of the map, vertex 0 at the centre.
        {"", false, "0", 0, F{"0", "0", "0"}, "X: 0  Y: 0  Z: 0", M{5000, 5000}},
        // The detailed view takes the number as the vertex and keeps the tooltip.
        {"1.Antal :4", true, "1", 1, F{"10", "20", "30"}, none, M{5010, 5020}},
        {"2.Antal :3", true, "2", 2, F{"-5", "7", "0"}, none, M{4995, 5007}},
        {"12", true, "12", 12, F{"100", "200", "300"}, none, M{5100, 5200}},
        // A normal-view row picked in the detailed view: position 3 read as vertex 3.
        {"3", true, "3", 3, F{"-120", "340", "5"}, none, M{4880, 5340}},
        {"0", true, "0", 0, F{"0", "0", "0"}, none, M{5000, 5000}},
        // Negative numbers stop after Label8 and leave selectedVertex negative.
        {"-5", true, "-5", -5, none, none, none},
        {"-2", false, "-2", -2, none, none, none},
        {"5", false, "5", -5, none, none, none},
        // Numbers with no table entry stop the same way.
        {"50001", true, "50001", 50001, none, none, none},
        {"100001", false, "100001", 100001, none, none, none},
        {"6", false, "6", 60000, none, none, none},
    };
    const auto doc = sampleDocument();
    for (const auto& c : cases) {
        auto sel = loadedSelection();
        polygonPick(doc, sel, "1", false);
        // Set after the fill, which writes entries 1 to 4 for polygon 1. Rows "5" and "6" now lead
        // to a negative vertex and to one beyond the tables.
        sel.rowVertexMap[5] = -5;
        sel.rowVertexMap[6] = 60000;
        const auto r = rowPick(doc, sel, c.rowText, c.detailed, 10000);
        expectPick(r, sel, c);
    }
}

TEST(RowPick, DetailedListPickedInNormalViewMapsTheVertexAsAPosition) {
    const auto doc = sampleDocument();
    auto sel = loadedSelection();
    polygonPick(doc, sel, "1", false);
    const Rows rows = polygonshow(doc, sel, true);
    ASSERT_EQ(rows[2], "3"); // vertex 3, read now as position 3 -> vertex 4
    const auto r = rowPick(doc, sel, rows[2], false, 100);
    EXPECT_EQ(sel.selectedVertex, 4);
    EXPECT_EQ(r.markerToolTip, "X: 12  Y: -340  Z: 7");
    // The marker is not held inside the view: 50 + 12 = 62, but 50 - 340 = -290.
    EXPECT_EQ(r.marker, (MarkerPlacement{62, -290}));
}

TEST(Arrow, ReadsLabel8ByTheViewInEffect) {
    const auto doc = sampleDocument();
    auto sel = loadedSelection();
    polygonPick(doc, sel, "1", false);
    EXPECT_EQ(arrow(doc, sel, "2", false, 100), (MarkerPlacement{60, 70})); // map[2] = vertex 1
    // arrow selects the vertex as well as placing the marker, so the selection follows whichever
    // view was in effect.
    EXPECT_EQ(sel.selectedVertex, 1);
    EXPECT_EQ(arrow(doc, sel, "2", true, 100), (MarkerPlacement{45, 57})); // vertex 2
    EXPECT_EQ(sel.selectedVertex, 2);
    // Text without a leading number reads as 0, so the marker goes to vertex 0 at the middle, 3000
    // / 2 = 1500.
    EXPECT_EQ(arrow(doc, sel, "No data", true, 3000), (MarkerPlacement{1500, 1500}));
    // Position 100001 lies beyond the map and gives no marker; nor does the negative vertex number
    // in the next call.
    EXPECT_EQ(arrow(doc, sel, "100001", false, 100), std::nullopt);
    EXPECT_EQ(arrow(doc, sel, "-1", true, 100), std::nullopt);
}

TEST(VertexPick, RowIsTheVertexNumberInEitherView) {
    using F = CoordinateTexts;
    using M = MarkerPlacement;
    const auto none = std::nullopt;
    const PickCase cases[] = {
        {"000012", false, "12", 12, F{"100", "200", "300"}, "X: 100  Y: 200  Z: 300",
         M{5100, 5200}},
        {"000003", false, "3", 3, F{"-120", "340", "5"}, "X: -120  Y: 340  Z: 5", M{4880, 5340}},
        {"", false, "0", 0, F{"0", "0", "0"}, "X: 0  Y: 0  Z: 0", M{5000, 5000}},
        {"-1", false, "-1", -1, none, none, none},
        {"-0.4", false, "-0.4", -0.4, none, none, none}, // negative, though it rounds to 0
        {"050001", false, "50001", 50001, none, none, none},
    };
    const auto doc = sampleDocument();
    for (const auto& c : cases) {
        auto sel = loadedSelection();
        // Filling the map first makes a wrong lookup visible: row "000003" read through it would
        // select vertex 4 instead of 3.
        polygonPick(doc, sel, "1", false); // the map plays no part
        expectPick(vertexPick(doc, sel, c.rowText, 10000), sel, c);
    }
}

TEST(Picks, WithoutADocumentOnlySayNoData) {
    const auto doc = sampleDocument();
    Selection sel;
    sel.selectedVertex = 7;
    // The document has its tables filled here; it is the unset documentLoaded flag that stops the
    // picks.
    for (const auto& r : {rowPick(doc, sel, "1", false, 10000), rowPick(doc, sel, "1", true, 10000),
                          vertexPick(doc, sel, "000001", 10000)}) {
        EXPECT_EQ(r.label8, "No data");
        EXPECT_FALSE(r.fields || r.markerToolTip || r.marker);
    }
    // A pick without a document returns before it touches the selection, so the earlier vertex
    // stays selected.
    EXPECT_EQ(sel.selectedVertex, 7);
}

} // namespace
} // namespace quenmarsh::editing
