// SPDX-License-Identifier: MIT
#include "view_geometry.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quenmarsh::view;

// Pins down the arithmetic between world units, canvas units and pixels with exact numbers. World
// zero lies at the middle of a canvas whose side is the extent, so the conversions add or take off
// half the extent. Zooming changes that extent, while the scroll bars and the pixel scale place a
// canvas of fixed size behind the viewport. The tests share no state and can run in any order.
TEST(ViewGeometry, WorldToCanvasAndBack) {
    struct Case {
        std::int64_t world;
        std::int32_t extent;
        float canvas;
    };
    for (const Case& c : std::vector<Case>{{-20, 100, 30.0f},
                                           {35, 100, 85.0f},
                                           {0, 100, 50.0f},
                                           {0, 10000, 5000.0f},
                                           {-120, 10000, 4880.0f},
                                           {340, 10000, 5340.0f},
                                           {7, 3000, 1507.0f}}) {
        EXPECT_EQ(worldToCanvas(c.world, c.extent), c.canvas) << c.world << " @ " << c.extent;
        // The way back must give the starting number exactly; these whole values fit a float
        // without rounding, so plain equality holds. For 7 at 3000 the canvas place is 7 + 1500 =
        // 1507, and 1507 - 1500 is 7 again.
        EXPECT_EQ(canvasToWorld(c.canvas, c.extent), c.world) << c.world << " @ " << c.extent;
    }
}

TEST(ViewGeometry, CanvasToWorldFloorsEveryHalf) {
    struct Case {
        float canvas;
        std::int32_t extent;
        std::int64_t world;
    };
    for (const Case& c : std::vector<Case>{{29.5f, 100, -21},
                                           {85.2f, 100, 35},
                                           {49.5f, 100, -1}, // -0.5 goes down
                                           {49.75f, 100, -1},
                                           {52.7f, 100, 2},
                                           {50.0f, 100, 0},
                                           {0.0f, 100, -50},
                                           {-0.25f, 0, -1},
                                           {4999.5f, 10000, -1}}) {
        // Rounding is towards minus infinity, not towards zero: 29.5 - 50 is -20.5 and must give
        // -21, where a plain cast would give -20.
        EXPECT_EQ(canvasToWorld(c.canvas, c.extent), c.world) << c.canvas << " @ " << c.extent;
    }
}

TEST(ViewGeometry, ZoomSequences) {
    std::vector<std::int32_t> in{10000};
    for (int i = 0; i < 20; ++i)
        in.push_back(zoomedIn(in.back()));
    // The step drops from 1000 to 100 once the extent reaches 1000, and 100 is the floor, so the
    // last two calls change nothing.
    EXPECT_EQ(in, (std::vector<std::int32_t>{10000, 9000, 8000, 7000, 6000, 5000, 4000,
                                             3000,  2000, 1000, 900,  800,  700,  600,
                                             500,   400,  300,  200,  100,  100,  100}));
    std::vector<std::int32_t> out{100};
    for (int i = 0; i < 12; ++i)
        out.push_back(zoomedOut(out.back()));
    EXPECT_EQ(out, (std::vector<std::int32_t>{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000,
                                              2000, 3000, 4000}));

    struct Step {
        std::int32_t from;
        std::int32_t in;
        std::int32_t out;
    };
    for (const Step& s : std::vector<Step>{{1000, 900, 2000},
                                           {900, 800, 1000},
                                           {2000, 1000, 3000},
                                           {101, 1, 201}, // stays off the grid, as written
                                           {99, 99, 109},
                                           {10, 10, 20},
                                           {9, 9, 9}, // below 10 nothing acts
                                           {-5, -5, -5}}) {
        EXPECT_EQ(zoomedIn(s.from), s.in) << s.from;
        EXPECT_EQ(zoomedOut(s.from), s.out) << s.from;
        // Acting is not the same as changing: 99 and 10 count as acting, though zooming in leaves
        // both as they are.
        EXPECT_EQ(zoomActs(s.from), s.from >= 10) << s.from;
    }
}

TEST(ViewGeometry, ScrollSetupForTheStandardSizes) {
    const auto s = scrollsetup(kViewportWidth, kViewportHeight, kCanvasSide, kCanvasSide);
    // The range is the viewport less the canvas, about 6.8 - 3000, rounded to -2993. The middle is
    // half of that rounded number, -1496.5, which goes to the even -1496; halving before rounding
    // would give -1497.
    EXPECT_EQ(s.vbar, (ScrollBarSettings{0, -2993, -1496, 7, 1}));
    EXPECT_EQ(s.hbar, (ScrollBarSettings{0, -2991, -1496, 9, 2}));
    // A canvas smaller than the viewport gives a positive range; the halves
    // round to even.
    EXPECT_EQ(barSettings(6.795001, 2), (ScrollBarSettings{0, 5, 2, 7, 1}));
    EXPECT_EQ(barSettings(8.594999, 1.5), (ScrollBarSettings{0, 7, 4, 9, 2}));
}

TEST(ViewGeometry, CanvasInPixels) {
    // The 641 x 489 pixel viewport: about 74.6 and 72.0 pixels per unit, so
    // the 3000-unit canvas is over 200,000 pixels a side.
    const auto scale = viewportPixelScale(641, 489);
    EXPECT_EQ(unitsToPixels(kViewportWidth, scale.x), 641);
    EXPECT_EQ(unitsToPixels(kViewportHeight, scale.y), 489);
    // The scale must keep its fraction: a rounded 74.6 pixels per unit would give 223800 here.
    EXPECT_EQ(unitsToPixels(kCanvasSide, scale.x), 223735);
    EXPECT_EQ(unitsToPixels(kCanvasSide, scale.y), 215894);
    EXPECT_EQ(unitsToPixels(-1496, scale.x), -111569);
    EXPECT_EQ(unitsToPixels(0, scale.y), 0);
}
