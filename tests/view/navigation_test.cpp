// SPDX-License-Identifier: MIT
#include "navigation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace quenmarsh;
using namespace quenmarsh::view;

namespace {

// The bars as the window sets them up for the 3000-unit canvas.
const ScrollSetup kBars = scrollsetup(kViewportWidth, kViewportHeight, kCanvasSide, kCanvasSide);

TEST(Navigation, NotchSteps) {
    struct Case {
        std::int32_t extent;
        bool in;
        NotchSteps expected;
    };
    for (const Case& c : std::vector<Case>{
             {10000, false, {13000, 3}}, // 12000 is short of 12500
             {10000, true, {8000, 2}},   // 8000 is exactly 0.8 of it
             {1000, true, {800, 2}},
             {1000, false, {2000, 1}}, // one step is more than enough, and the least
             {200, true, {100, 1}},
             {100, true, {100, 0}}, // a step changes nothing there
             {100, false, {200, 1}},
             {1000000, false, {1250000, 250}},
             {16776000, false, {16777000, 1}}, // the next step would pass 2^24
             {16777000, false, {16777000, 0}},
             {20000000, false, {20000000, 0}}, // the buttons went beyond: only in
             {20000000, true, {16000000, 4000}},
             {5, true, {5, 0}}, // below 10 no zoom acts
             {5, false, {5, 0}},
         }) {
        EXPECT_EQ(notchSteps(c.extent, c.in), c.expected) << c.extent << (c.in ? " in" : " out");
    }
}

TEST(Navigation, BarKeepingPoint) {
    const ScrollBarSettings upright{0, 100, 0, 0, 0};
    struct Case {
        double at;
        std::int32_t bar, from, to;
        ScrollBarSettings limits;
        std::int32_t expected;
    };
    for (const Case& c : std::vector<Case>{
             // World -500 under the viewport's left edge: canvas 1000 at 3000
             // becomes canvas 2500 of 6000, 1250 units in.
             {0, -1000, 3000, 6000, kBars.hbar, -1250},
             // The world's middle stays in the canvas's middle.
             {5, -1495, 3000, 1500, kBars.hbar, -1495},
             {3.5, -1000, 10000, 13000, kBars.vbar, -1115},
             // Held by the bar's limits at either end, in either order.
             {0, 0, 6000, 3000, kBars.hbar, 0},
             {8, -2991, 6000, 3000, kBars.hbar, -2991},
             {0, 50, 3000, 6000, upright, 0},
             {0, -150, 3000, 6000, upright, 0},
             {0, 400, 6000, 3000, upright, 100},
         }) {
        EXPECT_EQ(barKeepingPoint(c.at, c.bar, c.from, c.to, kCanvasSide, c.limits), c.expected)
            << c.at << " " << c.bar << " " << c.from << " -> " << c.to;
    }
}

// Over real notches, the world point under the pointer moves by less than
// one bar unit wherever the bars can follow.
TEST(Navigation, NotchKeepsTheWorldPointUnderThePointer) {
    for (const bool in : {true, false})
        for (const double at : {0.0, 2.5, 8.5})
            for (std::int32_t extent : {300, 3000, 10000, 250000}) {
                const std::int32_t bar = -1400;
                const NotchSteps n = notchSteps(extent, in);
                const std::int32_t after =
                    barKeepingPoint(at, bar, extent, n.extent, kCanvasSide, kBars.hbar);
                const double before = (at - bar) * extent / kCanvasSide - extent / 2.0;
                const double now = (at - after) * n.extent / kCanvasSide - n.extent / 2.0;
                EXPECT_LE(std::abs(now - before), n.extent / kCanvasSide / 2 + 1e-9)
                    << extent << (in ? " in at " : " out at ") << at;
            }
}

TEST(Navigation, BarCentring) {
    struct Case {
        double canvasAt;
        std::int32_t extent;
        double viewport;
        ScrollBarSettings limits;
        std::int32_t expected;
    };
    for (const Case& c : std::vector<Case>{
             {5000, 10000, kViewportWidth, kBars.hbar, -1496},  // 4.2975 - 1500
             {2500, 5000, kViewportHeight, kBars.vbar, -1497},  // 3.3975 - 1500
             {1000, 3000, kViewportWidth, kBars.hbar, -996},    // 4.2975 - 1000
             {0, 10000, kViewportWidth, kBars.hbar, 0},         // the canvas's edge
             {10000, 10000, kViewportWidth, kBars.hbar, -2991}, // its far edge
         }) {
        EXPECT_EQ(barCentring(c.canvasAt, c.extent, kCanvasSide, c.viewport, c.limits), c.expected)
            << c.canvasAt << " @ " << c.extent;
    }
}

// The canvas goes to the pixel nearest the edge asked for: the bar takes the
// nearest whole unit and the nudge the pixels between; at a bar's limit the
// canvas stops with the bar.
TEST(Navigation, PlaceEdge) {
    const double perUnit = 74.578;
    struct Case {
        double edge;
        ScrollBarSettings limits;
        EdgePlace expected;
    };
    for (const Case& c : std::vector<Case>{
             {-1000.0, kBars.hbar, {-1000, 0}},
             {-1000.3, kBars.hbar, {-1000, -22}}, // -74600.8 px is -74601; -1000 is -74578
             {-999.6, kBars.hbar, {-1000, 30}},
             {-1000.5, kBars.hbar, {-1000, -37}}, // ties to the even unit
             {-0.4, kBars.hbar, {0, -30}},
             {0.4, kBars.hbar, {0, 0}}, // past the first end: held there
             {-2990.7, kBars.hbar, {-2991, 23}},
             {-2991.3, kBars.hbar, {-2991, 0}}, // past the far end
         }) {
        EXPECT_EQ(placeEdge(c.edge, perUnit, c.limits), c.expected) << c.edge;
    }
}

TEST(Navigation, HomeView) {
    struct Case {
        std::vector<std::int32_t> xs, ys;
        HomeView expected;
        bool fits = true;
    };
    for (const Case& c : std::vector<Case>{
             {{0}, {0}, {100, -1496, -1497}},
             {{3, 5, -7}, {40, -2, 11}, {22000, -1496, -1499}},
             {{-1000, 1000}, {0, 0}, {770000, -1496, -1497}},
             // Far from the origin: the canvas must reach it first.
             {{50000, 60000}, {-20000, -15000}, {3637000, -1541, -1482}},
             // Too wide for exact canvas coordinates: as far as they go.
             {{-8000000, 8000000}, {0, 0}, {16777000, -1496, -1497}, false},
         }) {
        TerrainDocument doc;
        doc.vertexCount = static_cast<std::int32_t>(c.xs.size());
        for (std::size_t i = 0; i < c.xs.size(); ++i) {
            doc.vertexX[i + 1] = c.xs[i];
            doc.vertexY[i + 1] = c.ys[i];
        }
        const auto home = homeView(doc, ViewArea{.bars = kBars});
        ASSERT_TRUE(home) << c.xs.front();
        EXPECT_EQ(*home, c.expected) << c.xs.front();
        // Every vertex inside the viewport.
        for (std::size_t i = 0; i < c.xs.size() && c.fits; ++i) {
            const double u = (c.xs[i] + home->extent / 2.0) * kCanvasSide / home->extent;
            const double v = (c.ys[i] + home->extent / 2.0) * kCanvasSide / home->extent;
            EXPECT_GT(u + home->hbar, 0);
            EXPECT_LT(u + home->hbar, kViewportWidth);
            EXPECT_GT(v + home->vbar, 0);
            EXPECT_LT(v + home->vbar, kViewportHeight);
        }
    }
    EXPECT_FALSE(homeView(TerrainDocument{}, ViewArea{.bars = kBars}));
}

// Records what a notch draws and what it asks of the window, in order.
class Recorder final : public Surface, public ViewHost {
public:
    std::vector<std::string> events;
    void clear() override { events.push_back("clear"); }
    void applySquare(double l, double t, double r, double b) override {
        events.push_back("square " + num(l) + " " + num(t) + " " + num(r) + " " + num(b));
    }
    void setPoint(float x, float y, Rgb) override {
        events.push_back("point " + num(x) + " " + num(y));
    }
    void drawLine(float, float, float, float, Rgb) override { events.push_back("line"); }
    void setMarkerTop(float v) override { events.push_back("marker top " + num(v)); }
    void setMarkerLeft(float v) override { events.push_back("marker left " + num(v)); }
    static std::string num(double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v);
        return buf;
    }
};

struct ZoomTo : ::testing::Test {
    TerrainDocument doc;
    Selection sel;
    ViewState state;
    Recorder rec;
    View view{doc, sel, state, rec, rec};
    ZoomTo() {
        sel.documentLoaded = true;
        state.viewExtent = 100;
        state.modes.vertexPointsMode = true;
        doc.vertexCount = 2;
        doc.vertexX[1] = 10;
        doc.vertexY[1] = -20;
        doc.vertexX[2] = -30;
        doc.vertexY[2] = 40;
    }
};

TEST_F(ZoomTo, RedrawsTheModeOnceAndTheMarkerFollowsItsVertex) {
    zoomTo(view, 200, 2);
    EXPECT_EQ(state.viewExtent, 200);
    EXPECT_EQ(rec.events,
              (std::vector<std::string>{"square 0 0 200 200", "marker top 140", "marker left 70",
                                        "clear", "clear", "point 110 80", "point 70 140"}));
}

TEST_F(ZoomTo, LeavesTheMarkerAloneWhenItFollowsNoVertex) {
    state.modes = {.vertexPointsMode = false, .polygonPointsMode = false, .polygonsMode = false};
    zoomTo(view, 300, std::nullopt);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"square 0 0 300 300", "clear"}));
}

TEST_F(ZoomTo, WithoutADocumentOnlyTheExtentChanges) {
    sel.documentLoaded = false;
    zoomTo(view, 400, 1);
    EXPECT_EQ(state.viewExtent, 400);
    EXPECT_TRUE(rec.events.empty());
}

} // namespace
