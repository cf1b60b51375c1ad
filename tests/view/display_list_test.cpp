// SPDX-License-Identifier: MIT
#include "canvas_model.h"
#include "display_list.h"
#include "fork_join.h"
#include "picture_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

using namespace quenmarsh::view;

namespace {

constexpr Rgb kBlue = rgb(0, 0, 128);
constexpr Rgb kGreen = rgb(0, 128, 0);

using Key = std::tuple<int, int>;

// A draw as the tests below make it, in unrounded pixels: a point at
// (x1, y1), whole numbers, or a line.
struct Draw {
    bool line;
    double x1, y1, x2, y2;
    Rgb colour;
};

// What `draws` in order leave inside `area` of a w x h canvas, as paintInto
// sets it over a picture of zeros.
std::vector<std::uint32_t> paintedInOrder(const std::vector<Draw>& draws, const PxRect& area,
                                          std::int32_t w, std::int32_t h) {
    const auto aw = area.right - area.left, ah = area.bottom - area.top;
    std::vector<std::uint32_t> px(std::size_t(aw * ah), 0);
    for (const Draw& d : draws) {
        const auto put = [&](int x, int y) {
            px[std::size_t((y - area.top) * aw + (x - area.left))] = 0xFF000000u | d.colour;
        };
        if (!d.line) {
            if (area.contains(std::int64_t(d.x1), std::int64_t(d.y1)))
                put(int(d.x1), int(d.y1));
        } else if (const auto l = pixelLine(d.x1, d.y1, d.x2, d.y2, w, h)) {
            forEachLinePixel(*l, area, put);
        }
    }
    return px;
}

int differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int n = 0;
    for (std::size_t q = 0; q < a.size(); ++q)
        n += a[q] != b[q];
    return n;
}

// Adds `draws` to `list` one by one, in order.
void drawOn(DisplayList& list, const std::vector<Draw>& draws) {
    for (const Draw& d : draws) {
        if (d.line)
            list.addLine(d.x1, d.y1, d.x2, d.y2, d.colour);
        else
            list.addPoint(std::int64_t(d.x1), std::int64_t(d.y1), d.colour);
    }
}

// What paintInto sets inside `area`, over a picture of zeros.
std::vector<std::uint32_t> paintedBy(const DisplayList& list, const PxRect& area) {
    const auto aw = area.right - area.left, ah = area.bottom - area.top;
    std::vector<std::uint32_t> px(std::size_t(aw * ah), 0);
    list.paintInto(area, px.data(), aw);
    return px;
}

// The pixels paintInto sets inside `area`, by place.
std::set<Key> placesIn(const DisplayList& list, const PxRect& area) {
    const auto px = paintedBy(list, area);
    const auto aw = area.right - area.left;
    std::set<Key> out;
    for (std::size_t q = 0; q < px.size(); ++q)
        if (px[q])
            out.insert(
                {int(area.left + std::int64_t(q) % aw), int(area.top + std::int64_t(q) / aw)});
    return out;
}

// The colour paintInto gives pixel (x, y), 0 where nothing was drawn.
Rgb colourAt(const DisplayList& list, std::int64_t x, std::int64_t y) {
    return paintedBy(list, PxRect{x, y, x + 1, y + 1})[0] & 0xFFFFFFu;
}

// The pixels of l inside `clip`.
std::set<Key> pixelsOf(const PxLine& l, const PxRect& clip) {
    std::set<Key> out;
    forEachLinePixel(l, clip, [&](int x, int y) { out.insert({x, y}); });
    return out;
}

} // namespace

TEST(DisplayList, AnAreaShowsWhatLiesInItHoweverFarFromALinesEnds) {
    const std::vector<Draw> draws{
        {false, 10, 10, 0, 0, kBlue},        {false, 1000, 1000, 0, 0, kBlue},
        {false, 1001, 1000, 0, 0, kBlue},    {false, 3999, 2999, 0, 0, kBlue},
        {true, 0, 2000, 3999, 2000, kGreen}, // long, across the canvas
        {true, 100, 100, 120, 130, kGreen},  // short, top left
        {true, 2000, 0, 2000, 2999, kBlue}}; // long, down the middle
    DisplayList list(4000, 3000);
    drawOn(list, draws);

    EXPECT_EQ(placesIn(list, PxRect{990, 990, 1010, 1010}),
              (std::set<Key>{{1000, 1000}, {1001, 1000}}));
    // Far along the long lines, nowhere near their ends.
    const PxRect across{3000, 1990, 3010, 2010}, down{1990, 500, 2010, 510};
    EXPECT_EQ(placesIn(list, across), pixelsOf({0, 2000, 3999, 2000}, across));
    EXPECT_EQ(placesIn(list, down), pixelsOf({2000, 0, 2000, 2999}, down));
    for (const PxRect& area : {PxRect{0, 0, 200, 200}, PxRect{11, 11, 990, 990},
                               PxRect{1500, 1500, 2600, 2600}, PxRect{3990, 2990, 4000, 3000}})
        EXPECT_EQ(differing(paintedBy(list, area), paintedInOrder(draws, area, 4000, 3000)), 0)
            << area.left << "," << area.top;
    // Nothing beyond the canvas.
    EXPECT_EQ(placesIn(list, PxRect{3990, 2990, 5000, 5000}), (std::set<Key>{{3999, 2999}}));
    EXPECT_TRUE(placesIn(list, PxRect{5000, 5000, 6000, 6000}).empty());
}

TEST(DisplayList, DrawsKeepTheirOrderWithinACell) {
    DisplayList list(1000, 1000);
    list.addPoint(5, 5, kBlue);
    list.addLine(0, 5, 20, 5, kGreen); // over the point
    list.addPoint(6, 5, kBlue);        // over the line
    list.addPoint(7, 5, kBlue);
    EXPECT_EQ(colourAt(list, 5, 5), kGreen);
    EXPECT_EQ(colourAt(list, 6, 5), kBlue);
    EXPECT_EQ(colourAt(list, 7, 5), kBlue);
    EXPECT_EQ(colourAt(list, 8, 5), kGreen);
    EXPECT_EQ(placesIn(list, PxRect{0, 0, 30, 30}), pixelsOf({0, 5, 20, 5}, {0, 0, 30, 30}));
}

TEST(DisplayList, ExactRepeatsCollapseOnlyWhileNothingElseCoversTheCell) {
    DisplayList list(2000, 2000);
    for (int i = 0; i < 100000; ++i)
        list.addPoint(300 + i % 3, 300, kBlue);
    auto s = list.stats();
    EXPECT_EQ(s.pointsDrawn, 100000u);
    EXPECT_EQ(s.pointsKept, 3u);
    EXPECT_EQ(s.runs, 1u);

    for (int i = 0; i < 1000; ++i)
        list.addLine(10, 10, 1500, 700, kGreen);
    s = list.stats();
    EXPECT_EQ(s.linesKept, 1u);
    const auto refs = s.lineRefs;
    EXPECT_GE(refs, 6u); // one per cell it crosses

    // Blue over one of the line's cells: the green line again must go on top
    // there, so it is kept again (as the same stored line).
    list.addPoint(10, 10, kBlue);
    list.addLine(10, 10, 1500, 700, kGreen);
    s = list.stats();
    EXPECT_EQ(s.linesKept, 1u);
    EXPECT_GT(s.lineRefs, refs);
    EXPECT_EQ(colourAt(list, 10, 10), kGreen);

    // And a blue point drawn after green is not the same as before it.
    list.addPoint(300, 300, kGreen);
    list.addPoint(300, 300, kBlue);
    EXPECT_EQ(list.stats().runs, s.runs + 2);
    EXPECT_EQ(colourAt(list, 300, 300), kBlue);
}

TEST(DisplayList, ManyDistinctPixelsInOneCellAllSurvive) {
    // Enough pixels in one cell that the run turns into a bitmap.
    DisplayList list(600, 600);
    std::set<Key> drawn;
    for (int i = 0; i < 20000; ++i) {
        const int x = 256 + (i * 37) % 256, y = 256 + (i * 101) % 256;
        list.addPoint(x, y, kBlue);
        drawn.insert({x, y});
    }
    EXPECT_EQ(placesIn(list, PxRect{0, 0, 600, 600}), drawn);
    EXPECT_EQ(list.stats().pointsKept, drawn.size());
    // Cut by the rect inside the cell too.
    std::set<Key> corner;
    for (const auto& k : drawn)
        if (std::get<0>(k) < 300 && std::get<1>(k) < 280)
            corner.insert(k);
    EXPECT_EQ(placesIn(list, PxRect{0, 0, 300, 280}), corner);
}

TEST(DisplayList, WhatFallsOffTheCanvas) {
    DisplayList list(1000, 800);
    list.addPoint(-1, 5, kBlue);
    list.addPoint(1000, 5, kBlue);
    list.addPoint(5, 800, kBlue);
    list.addLine(-50, -50, -10, 900, kGreen); // passes beside the canvas
    list.addLine(2000, 0, 3000, 1e12, kGreen);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.stats().linesDrawn, 0u);

    // A line from far away is cut short but still crosses the canvas where
    // it would have.
    list.addLine(-1e12, 400, 1e12, 400, kGreen);
    list.addLine(500, -3e9, 500, 3e9, kBlue);
    const PxRect whole{0, 0, 1000, 800};
    std::set<Key> both = pixelsOf({0, 400, 999, 400}, whole);
    both.merge(pixelsOf({500, 0, 500, 799}, whole));
    EXPECT_EQ(placesIn(list, whole), both);
    EXPECT_EQ(colourAt(list, 500, 400), kBlue);

    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(placesIn(list, whole).empty());
}

TEST(DisplayList, ResizeKeepsWhatStillFits) {
    DisplayList list(2000, 2000);
    list.addPoint(100, 100, kBlue);
    list.addPoint(1900, 1900, kBlue);
    list.resize(1000, 1000);
    EXPECT_EQ(placesIn(list, PxRect{0, 0, 2000, 2000}), (std::set<Key>{{100, 100}}));
    list.resize(2000, 2000);
    EXPECT_EQ(placesIn(list, PxRect{0, 0, 2000, 2000}), (std::set<Key>{{100, 100}}));
}

TEST(DisplayList, LinePixels) {
    const auto pixels = [](const PxLine& l, const PxRect& clip) {
        std::vector<Key> out;
        forEachLinePixel(l, clip, [&](int x, int y) { out.push_back({x, y}); });
        std::sort(out.begin(), out.end());
        return out;
    };
    const PxRect all{-100, -100, 100, 100};
    // Both ends drawn; a half across goes to the higher coordinate.
    EXPECT_EQ(pixels({0, 0, 4, 2}, all),
              (std::vector<Key>{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
    EXPECT_EQ(pixels({3, 3, 3, 3}, all), (std::vector<Key>{{3, 3}}));
    EXPECT_EQ(pixels({0, 0, 0, -3}, all), (std::vector<Key>{{0, -3}, {0, -2}, {0, -1}, {0, 0}}));

    // Either direction gives the same pixels, and a clip only leaves some out.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> c(-90, 90);
    for (int i = 0; i < 500; ++i) {
        const PxLine l{c(rng), c(rng), c(rng), c(rng)};
        const auto full = pixels(l, all);
        const auto major = std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1));
        ASSERT_EQ(full.size(), static_cast<std::size_t>(major + 1));
        ASSERT_EQ(pixels({l.x2, l.y2, l.x1, l.y1}, all), full);
        const PxRect clip{c(rng), c(rng), c(rng) + 60, c(rng) + 60};
        std::vector<Key> inside;
        for (const auto& k : full)
            if (clip.contains(std::get<0>(k), std::get<1>(k)))
                inside.push_back(k);
        ASSERT_EQ(pixels(l, clip), inside);
    }
}

TEST(CanvasModel, MapsTheSquareOntoThePixelsAndKeepsDrawings) {
    CanvasModel canvas(1000, 500);
    canvas.applySquare(0, 0, 100, 100);
    canvas.setPoint(30, 85, kBlue); // world (-20, 35) at extent 100
    EXPECT_EQ(placesIn(canvas.displayList(), PxRect{0, 0, 1000, 500}), (std::set<Key>{{300, 425}}));
    EXPECT_DOUBLE_EQ(canvas.toCanvasX(300), 30);
    EXPECT_DOUBLE_EQ(canvas.toCanvasY(425), 85);

    // A new square changes where new drawings go, not what is drawn.
    canvas.applySquare(0, 0, 200, 200);
    canvas.setPoint(30, 85, kBlue);
    EXPECT_EQ(placesIn(canvas.displayList(), PxRect{0, 0, 1000, 500}),
              (std::set<Key>{{300, 425}, {150, 213}}));

    // A square without area is refused.
    canvas.applySquare(0, 0, 0, 100);
    EXPECT_EQ(canvas.square(), (Square{0, 0, 200, 200}));

    canvas.drawLine(0, 0, 200, 200, kGreen);
    const PxRect whole{0, 0, 1000, 500};
    std::set<Key> drawn = pixelsOf({0, 0, 1000, 500}, whole);
    drawn.insert({{300, 425}, {150, 213}});
    EXPECT_EQ(placesIn(canvas.displayList(), whole), drawn);
    canvas.clear();
    EXPECT_TRUE(canvas.displayList().empty());
}

TEST(DisplayList, LongLinesClippedGiveTheWholeLinesPixels) {
    // Lines thousands of pixels long at every angle, cut to small clips
    // anywhere along them: exactly the whole line's pixels inside the clip.
    const auto pixels = [](const PxLine& l, const PxRect& clip) {
        std::vector<Key> out;
        forEachLinePixel(l, clip, [&](int x, int y) { out.push_back({x, y}); });
        std::sort(out.begin(), out.end());
        return out;
    };
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> angle(0, 6.2832);
    std::uniform_int_distribution<int> length(3000, 40000), start(-20000, 20000), side(1, 300);
    std::uniform_real_distribution<double> along(-0.1, 1.1);
    const PxRect all{-200000, -200000, 200000, 200000};
    for (int i = 0; i < 300; ++i) {
        const double a = angle(rng);
        const int len = length(rng);
        const PxLine l{start(rng), start(rng), 0, 0};
        const PxLine line{l.x1, l.y1, l.x1 + int(std::lround(len * std::cos(a))),
                          l.y1 + int(std::lround(len * std::sin(a)))};
        const auto whole = pixels(line, all);
        for (int k = 0; k < 8; ++k) {
            // A clip centred near the line (or a little off it) somewhere along it.
            const double t = along(rng);
            const int cx = line.x1 + int((line.x2 - line.x1) * t) + side(rng) / 4 - 37;
            const int cy = line.y1 + int((line.y2 - line.y1) * t) + side(rng) / 4 - 37;
            const PxRect clip{cx - side(rng), cy - side(rng), cx + side(rng), cy + side(rng)};
            std::vector<Key> inside;
            for (const auto& p : whole)
                if (clip.contains(std::get<0>(p), std::get<1>(p)))
                    inside.push_back(p);
            ASSERT_EQ(pixels(line, clip), inside) << i << " " << k;
        }
    }
}

TEST(DisplayList, LongLinesKeepTheirPlaceInTheDrawingOrder) {
    // Long and short lines and points in three colours, interleaved and
    // repeated: painting any area gives what drawing every operation in
    // order, each cut to the area, gives.
    constexpr Rgb kRed = rgb(200, 0, 0);
    const std::int32_t w = 40000, h = 9000;
    DisplayList list(w, h);
    struct Op {
        bool line;
        PxLine at;
        Rgb colour;
    };
    std::vector<Op> ops;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> x(-3000, w + 3000), y(-3000, h + 3000), pick(0, 9);
    const Rgb colours[] = {kBlue, kGreen, kRed};
    for (int i = 0; i < 6000; ++i) {
        const Rgb c = colours[pick(rng) % 3];
        if (pick(rng) < 3 && !ops.empty()) {
            // Something drawn before, again, maybe in another colour.
            Op again = ops[std::uniform_int_distribution<std::size_t>(0, ops.size() - 1)(rng)];
            again.colour = c;
            ops.push_back(again);
        } else if (pick(rng) < 4) {
            ops.push_back({false, {x(rng), y(rng), 0, 0}, c});
        } else {
            const int reach = pick(rng) < 5 ? 300 : 60000;
            std::uniform_int_distribution<int> d(-reach, reach);
            const int x1 = x(rng), y1 = y(rng);
            ops.push_back({true, {x1, y1, x1 + d(rng), y1 + d(rng)}, c});
        }
        const Op& op = ops.back();
        if (op.line)
            list.addLine(op.at.x1, op.at.y1, op.at.x2, op.at.y2, op.colour);
        else
            list.addPoint(op.at.x1, op.at.y1, op.colour);
    }
    ASSERT_GT(list.stats().longDraws, 100u);

    std::uniform_int_distribution<int> ax(0, w - 700), ay(0, h - 500);
    std::vector<PxRect> areas{{0, 0, 2000, 1500}, {w - 641, h - 489, w, h}};
    for (int k = 0; k < 12; ++k) {
        const int left = ax(rng), top = ay(rng);
        areas.push_back({left, top, left + 641, top + 489});
    }
    for (const PxRect& area : areas) {
        const auto aw = area.right - area.left, ah = area.bottom - area.top;
        std::vector<std::uint32_t> truth(std::size_t(aw * ah), 0), painted(truth.size(), 0);
        for (const Op& op : ops) {
            const auto put = [&](int px, int py) {
                truth[std::size_t((py - area.top) * aw + (px - area.left))] =
                    0xFF000000u | op.colour;
            };
            if (op.line)
                forEachLinePixel(op.at, area, put);
            else if (area.contains(op.at.x1, op.at.y1))
                put(op.at.x1, op.at.y1);
        }
        list.paintInto(area, painted.data(), aw);
        ASSERT_TRUE(painted == truth) << area.left << "," << area.top;
    }
}

TEST(DisplayList, LinesAddedTogetherAsSetsPaintAsLinesAddedOneByOne) {
    // Long and short lines, ends far off the canvas, repeats in the same and
    // in the other colour, in batches of every size handed over together as
    // line sets (some in several sets), with points between them: every area
    // paints as the draws in order paint it. A short line drawn again after a
    // long line crossed it must show on top again.
    constexpr Rgb kRed = rgb(200, 0, 0);
    const std::int32_t w = 30000, h = 20000;
    DisplayList together(w, h), oneByOne(w, h);
    std::vector<Draw> ops;
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> x(-2000, w + 2000), y(-2000, h + 2000), far(-4e6, 4e6);
    std::uniform_int_distribution<int> pick(0, 9);
    const Rgb colours[] = {kBlue, kGreen, kRed};
    const std::array<Rgb, 2> setColours{kBlue, kGreen}; // a set's lines are in one of two
    for (const std::size_t batch : {1, 7, 5000, 40000, 3, 70000, 2, 12000}) {
        const std::size_t first = ops.size();
        for (std::size_t i = 0; i < batch; ++i) {
            const Rgb c = setColours[pick(rng) % 2];
            if (pick(rng) < 2 && !ops.empty()) {
                Draw again =
                    ops[std::uniform_int_distribution<std::size_t>(0, ops.size() - 1)(rng)];
                again.line = true;
                again.colour = pick(rng) < 5 && again.colour != kRed ? again.colour : c;
                ops.push_back(again);
                continue;
            }
            const double reach = pick(rng) < 3 ? 200 : 50000;
            std::uniform_real_distribution<double> d(-reach, reach);
            const double x1 = x(rng), y1 = y(rng);
            if (pick(rng) == 0)
                ops.push_back({true, far(rng), far(rng), far(rng), far(rng), c});
            else
                ops.push_back({true, x1, y1, x1 + d(rng), y1 + d(rng), c});
        }
        // Each draw between two points of its own.
        for (std::size_t from = first; from < ops.size(); from += kPackedPoints / 2) {
            const std::size_t n = std::min(kPackedPoints / 2, ops.size() - from);
            auto draws = std::make_shared<PackedDrawTable>();
            std::vector<DisplayList::PixelSpot> at(kPackedPoints);
            for (std::size_t i = 0; i < n; ++i) {
                const Draw& op = ops[from + i];
                at[2 * i] = {op.x1, op.y1};
                at[2 * i + 1] = {op.x2, op.y2};
                draws->push_back(std::uint32_t(2 * i) << 16 | std::uint32_t(2 * i + 1) << 1 |
                                 (op.colour == setColours[1] ? 1u : 0u));
            }
            together.addLineSet(std::move(draws), at, setColours);
        }
        for (std::size_t i = first; i < ops.size(); ++i)
            oneByOne.addLine(ops[i].x1, ops[i].y1, ops[i].x2, ops[i].y2, ops[i].colour);
        // A few points over them.
        for (int k = 0; k < 50; ++k) {
            const Draw p{false, std::floor(x(rng)), std::floor(y(rng)), 0, 0, colours[k % 3]};
            ops.push_back(p);
            together.addPoint(std::int64_t(p.x1), std::int64_t(p.y1), p.colour);
            oneByOne.addPoint(std::int64_t(p.x1), std::int64_t(p.y1), p.colour);
        }
    }
    ASSERT_GT(oneByOne.stats().longDraws, 50000u);
    ASSERT_EQ(
        together.stats().setDraws,
        std::size_t(std::count_if(ops.begin(), ops.end(), [](const Draw& d) { return d.line; })));

    std::uniform_int_distribution<int> ax(0, w - 700), ay(0, h - 500);
    std::vector<PxRect> areas{{0, 0, 641, 489}, {w - 641, h - 489, w, h}};
    for (int k = 0; k < 10; ++k) {
        const int left = ax(rng), top = ay(rng);
        areas.push_back({left, top, left + 641, top + 489});
    }
    for (const PxRect& area : areas) {
        const auto aw = area.right - area.left;
        const auto truth = paintedInOrder(ops, area, w, h);
        for (const DisplayList* list : {&together, &oneByOne}) {
            std::vector<std::uint32_t> painted(truth.size(), 0);
            list->paintInto(area, painted.data(), aw);
            EXPECT_EQ(differing(painted, truth), 0)
                << (list == &together ? "together " : "one by one ") << area.left << ","
                << area.top;
        }
    }
}

TEST(DisplayList, LineSetsPaintAsTheirLinesAddedOneByOne) {
    // Sets of lines between numbered points, among single lines and points:
    // points far off the canvas, not numbers at all, or so far out that the
    // quick pass cannot be trusted with them; a set drawn again the same
    // (which hides the first) and with its points moved (which does not).
    // Every area, and every cell's runs as a painter gets them, shows what
    // the draws one by one show. The small canvas is crossed so often that
    // it paints from the latest draw back.
    constexpr Rgb kRed = rgb(200, 0, 0);
    const Rgb colours[] = {kBlue, kGreen, kRed};
    struct Case {
        std::int32_t w, h;
        std::size_t pairs;
        double far;
    };
    for (const Case c : {Case{30000, 20000, 20000, 4e6}, Case{700, 600, 30000, 3e3}}) {
        DisplayList sets(c.w, c.h);
        std::vector<Draw> ops;
        std::mt19937 rng(c.w);
        std::uniform_real_distribution<double> x(-500, c.w + 500), y(-500, c.h + 500),
            far(-c.far, c.far);
        std::uniform_int_distribution<int> pick(0, 99);
        const auto table = [&](double wild) {
            std::vector<DisplayList::PixelSpot> at(kPackedPoints);
            for (auto& p : at) {
                const int k = pick(rng);
                p = k < 5   ? DisplayList::PixelSpot{far(rng), far(rng)}
                    : k < 6 ? DisplayList::PixelSpot{std::nan(""), y(rng)}
                    : k < 7 ? DisplayList::PixelSpot{x(rng) * 3e7, y(rng)}
                            : DisplayList::PixelSpot{x(rng), y(rng)};
            }
            at[7] = {wild, wild / 3};
            return at;
        };
        auto draws = std::make_shared<PackedDrawTable>();
        std::uniform_int_distribution<std::uint32_t> vertex(0, 3000);
        for (std::size_t i = 0; i < c.pairs; ++i)
            draws->push_back(vertex(rng) << 16 | vertex(rng) << 1 | (pick(rng) < 30 ? 1u : 0u));
        const auto addSet = [&](const PackedLineDraws& d,
                                const std::vector<DisplayList::PixelSpot>& at,
                                std::array<Rgb, 2> two) {
            sets.addLineSet(d, at, two);
            for (const std::uint32_t k : *d) {
                const auto& a = at[k >> 16];
                const auto& b = at[(k >> 1) & 0x7FFF];
                ops.push_back({true, a.x, a.y, b.x, b.y, two[k & 1]});
            }
        };
        const auto others = [&](int count) {
            for (int k = 0; k < count; ++k) {
                const Rgb colour = colours[k % 3];
                const double x1 = x(rng), y1 = y(rng);
                if (k % 4 == 0) {
                    ops.push_back({false, std::floor(x1), std::floor(y1), 0, 0, colour});
                    sets.addPoint(std::int64_t(x1), std::int64_t(y1), colour);
                    continue;
                }
                const double reach = k % 3 ? 100 : 3 * c.w;
                std::uniform_real_distribution<double> d(-reach, reach);
                ops.push_back({true, x1, y1, x1 + d(rng), y1 + d(rng), colour});
                sets.addLine(ops.back().x1, ops.back().y1, ops.back().x2, ops.back().y2, colour);
            }
        };
        const auto first = table(100), moved = table(200);
        others(300);
        addSet(draws, first, {kGreen, kBlue});
        others(300);
        addSet(draws, moved, {kGreen, kBlue});
        others(50);
        addSet(draws, first, {kGreen, kBlue});
        addSet(draws, table(1e30), {kRed, kGreen});
        others(300);
        EXPECT_EQ(sets.stats().setDraws, 3 * c.pairs);

        std::uniform_int_distribution<int> ax(0, c.w - 300), ay(0, c.h - 200);
        std::vector<PxRect> areas{{0, 0, c.w, c.h}};
        for (int k = 0; k < 8; ++k) {
            const int left = ax(rng), top = ay(rng);
            areas.push_back(intersect({left, top, left + 641, top + 489}, {0, 0, c.w, c.h}));
        }
        for (const PxRect& area : areas) {
            const auto aw = area.right - area.left, ah = area.bottom - area.top;
            if (aw * ah > 1000000)
                continue;
            const auto truth = paintedInOrder(ops, area, c.w, c.h);
            std::vector<std::uint32_t> painted(truth.size(), 0);
            sets.paintInto(area, painted.data(), aw);
            EXPECT_EQ(differing(painted, truth), 0)
                << c.w << " wide, area at " << area.left << "," << area.top;
        }
    }
}

TEST(DisplayList, APointAfterALineSetLiesOverItsLines) {
    // A point of the set's last colour, in a cell whose last run has that
    // colour from before the set, must not join that run: the set's line of
    // the other colour, drawn in between, lies under it.
    DisplayList list(100, 100);
    list.addPoint(5, 5, kGreen);
    std::vector<DisplayList::PixelSpot> at(kPackedPoints);
    at[1] = {0, 50}, at[2] = {99, 50}, at[3] = {0, 90}, at[4] = {99, 90};
    const auto draws =
        std::make_shared<PackedDrawTable>(PackedDrawTable{1 << 16 | 2 << 1 | 1, 3 << 16 | 4 << 1});
    list.addLineSet(draws, at, {kGreen, kBlue});
    // Drawn again with nothing between: nothing changes, not even a count.
    const auto drawn = list.stats().linesDrawn;
    list.addLineSet(draws, at, {kGreen, kBlue});
    EXPECT_EQ(list.stats().linesDrawn, drawn);
    list.addPoint(50, 50, kGreen);
    std::vector<std::uint32_t> px(100 * 100, 0);
    list.paintInto(PxRect{0, 0, 100, 100}, px.data(), 100);
    EXPECT_EQ(px[50 * 100 + 50], 0xFF000000u | kGreen);
    EXPECT_EQ(px[50 * 100 + 49], 0xFF000000u | kBlue);
    EXPECT_EQ(px[5 * 100 + 5], 0xFF000000u | kGreen);
}

TEST(DisplayList, MillionsOfSetDrawsPaintFromTheLatestBack) {
    // A set of over a million short lines that cover the canvas many times,
    // points and lines before, between and after it, and a second small set
    // of long lines: painted a slice of the set at a time from the latest
    // back, every area (full ones that stop early, and one reaching past
    // where the set draws, which never fills) shows the draws in order.
    constexpr Rgb kRed = rgb(200, 0, 0);
    const std::int32_t w = 900, h = 700;
    DisplayList list(w, h);
    std::vector<Draw> ops;
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> x(-20, w + 20), y(-20, h + 20), step(-9, 9);
    const auto others = [&](int count, Rgb colour) {
        for (int k = 0; k < count; ++k) {
            const double x1 = x(rng), y1 = y(rng);
            if (k % 2) {
                ops.push_back({false, std::floor(x1), std::floor(y1), 0, 0, colour});
                list.addPoint(std::int64_t(x1), std::int64_t(y1), colour);
            } else {
                ops.push_back({true, x1, y1, x(rng), y(rng), colour});
                list.addLine(ops.back().x1, ops.back().y1, ops.back().x2, ops.back().y2, colour);
            }
        }
    };
    const auto addSet = [&](const PackedLineDraws& d, const std::vector<DisplayList::PixelSpot>& at,
                            std::array<Rgb, 2> two) {
        list.addLineSet(d, at, two);
        for (const std::uint32_t k : *d)
            ops.push_back({true, at[k >> 16].x, at[k >> 16].y, at[(k >> 1) & 0x7FFF].x,
                           at[(k >> 1) & 0x7FFF].y, two[k & 1]});
    };
    // A walk over the canvas's left 800 pixels: neighbouring points lie close.
    std::vector<DisplayList::PixelSpot> walk(kPackedPoints);
    double px = 400, py = 350;
    for (auto& p : walk) {
        px = std::clamp(px + step(rng), 0.0, 800.0),
        py = std::clamp(py + step(rng), 0.0, double(h));
        p = {px, py};
    }
    auto many = std::make_shared<PackedDrawTable>();
    std::uniform_int_distribution<std::uint32_t> k(0, kPackedPoints - 2);
    for (int i = 0; i < 1100000; ++i) {
        const std::uint32_t a = k(rng);
        many->push_back(a << 16 | (a + 1) << 1 | (i % 3 == 0 ? 1u : 0u));
    }
    std::vector<DisplayList::PixelSpot> spread(kPackedPoints);
    for (auto& p : spread)
        p = {x(rng), y(rng)};
    auto few = std::make_shared<PackedDrawTable>();
    for (std::uint32_t i = 0; i < 200; ++i)
        few->push_back(i << 16 | (i + 300) << 1 | (i % 2));

    others(300, kRed);
    addSet(many, walk, {kGreen, kBlue});
    others(200, kRed);
    addSet(few, spread, {kRed, kGreen});
    others(100, kBlue);

    for (const PxRect& area : {PxRect{0, 0, w, h}, PxRect{100, 50, 741, 539},
                               PxRect{600, 300, 900, 700}, PxRect{3, 1, 260, 90}}) {
        const auto truth = paintedInOrder(ops, area, w, h);
        std::vector<std::uint32_t> painted(truth.size(), 0);
        list.paintInto(area, painted.data(), area.right - area.left);
        EXPECT_EQ(differing(painted, truth), 0) << "area at " << area.left << "," << area.top;
    }
}

TEST(DisplayList, SetsOfManySlicesPaintInBandsAsTheirDrawsInOrder) {
    // Sets of millions of draws, more slices than a frame of two bands
    // takes, with points and lines before, between and after them: on a
    // machine of several cores the frame is painted in as many bands, which
    // look at each slice together, each painting every band's share of it,
    // and stop only once all are full. The later set crosses the top rows
    // over and over, whose band fills long before the others; the earlier
    // one walks the whole canvas in short steps and never fills it.
    constexpr Rgb kRed = rgb(200, 0, 0);
    const std::int32_t w = 800, h = 640;
    DisplayList list(w, h);
    std::vector<Draw> ops;
    std::mt19937 rng(29);
    std::uniform_real_distribution<double> x(0, w), y(0, h), top(0, h / 4.0), step(-6, 6);
    const auto others = [&](int count, Rgb colour) {
        for (int k = 0; k < count; ++k) {
            ops.push_back({true, x(rng), y(rng), x(rng), y(rng), colour});
            list.addLine(ops.back().x1, ops.back().y1, ops.back().x2, ops.back().y2, colour);
            ops.push_back({false, std::floor(x(rng)), std::floor(y(rng)), 0, 0, colour});
            list.addPoint(std::int64_t(ops.back().x1), std::int64_t(ops.back().y1), colour);
        }
    };
    std::uniform_int_distribution<std::uint32_t> k(0, kPackedPoints - 2);
    const auto addSet = [&](int draws, bool acrossTheTop, std::array<Rgb, 2> two) {
        std::vector<DisplayList::PixelSpot> at(kPackedPoints);
        double px = w / 2.0, py = h / 2.0;
        for (auto& p : at) {
            px = std::clamp(px + step(rng), 0.0, 760.0),
            py = std::clamp(py + step(rng), 0.0, 1.0 * h);
            p = acrossTheTop ? DisplayList::PixelSpot{x(rng), top(rng)}
                             : DisplayList::PixelSpot{px, py};
        }
        auto d = std::make_shared<PackedDrawTable>();
        for (int i = 0; i < draws; ++i) {
            const std::uint32_t a = k(rng), b = acrossTheTop ? k(rng) : a + 1;
            d->push_back(a << 16 | b << 1 | (rng() % 2));
        }
        list.addLineSet(d, at, two);
        for (const std::uint32_t q : *d)
            ops.push_back({true, at[q >> 16].x, at[q >> 16].y, at[(q >> 1) & 0x7FFF].x,
                           at[(q >> 1) & 0x7FFF].y, two[q & 1]});
    };
    others(200, kRed);
    addSet(1300000, false, {kGreen, kBlue});
    others(100, kBlue);
    addSet(1200000, true, {kRed, kGreen});
    others(50, kGreen);
    for (const PxRect& area :
         {PxRect{0, 0, w, h}, PxRect{40, 10, 690, 600}, PxRect{0, 200, w, 300}}) {
        const auto truth = paintedInOrder(ops, area, w, h);
        EXPECT_EQ(differing(paintedBy(list, area), truth), 0)
            << "area at " << area.left << "," << area.top;
    }
}

TEST(DisplayList, ASetsRepeatedPairsPaintAsTheirLatestDraw) {
    // A set of hundreds of thousands of draws over a few thousand pairs,
    // each drawn again and again in either colour, many from the same
    // point to others and back: painted from the latest back, a draw whose
    // pair was painted already is passed over, and every other must still
    // show. Two sets at different places share their pairs' numbers; the
    // area reaches past where the sets draw, so it never fills.
    const std::int32_t w = 600, h = 500;
    DisplayList list(w, h);
    std::vector<Draw> ops;
    std::mt19937 rng(61);
    std::uniform_real_distribution<double> x(0, 480), y(0, 400);
    std::uniform_int_distribution<std::uint32_t> from(0, 29), to(0, 199);
    const auto addSet = [&](double shift) {
        std::vector<DisplayList::PixelSpot> at(kPackedPoints);
        for (auto& p : at)
            p = {x(rng) + shift, y(rng) + shift};
        auto d = std::make_shared<PackedDrawTable>();
        for (int i = 0; i < 300000; ++i) {
            const std::uint32_t a = from(rng), b = 30 + to(rng);
            d->push_back((i % 2 ? a << 16 | b << 1 : b << 16 | a << 1) | (rng() % 2));
        }
        list.addLineSet(d, at, {kGreen, kBlue});
        for (const std::uint32_t k : *d)
            ops.push_back({true, at[k >> 16].x, at[k >> 16].y, at[(k >> 1) & 0x7FFF].x,
                           at[(k >> 1) & 0x7FFF].y, k & 1 ? kBlue : kGreen});
    };
    addSet(0);
    addSet(90);
    const PxRect area{0, 0, w, h};
    const auto truth = paintedInOrder(ops, area, w, h);
    std::vector<std::uint32_t> painted(truth.size(), 0);
    list.paintInto(area, painted.data(), w);
    EXPECT_EQ(differing(painted, truth), 0);
}

TEST(DisplayList, DenseCellsPaintAsTheDrawsInOrder) {
    // So many lines over a small canvas (short and long, three colours,
    // repeats, points between) that each pixel is drawn dozens of times:
    // painting from the latest draw back must still give the draws in order.
    constexpr Rgb kRed = rgb(200, 0, 0);
    const Rgb colours[] = {kBlue, kGreen, kRed};
    for (const int count : {3000, 60000}) {
        const std::int32_t w = 700, h = 600;
        DisplayList list(w, h);
        std::mt19937 rng(static_cast<unsigned>(count));
        std::uniform_int_distribution<int> x(-50, w + 50), y(-50, h + 50), pick(0, 9);
        struct Op {
            bool line;
            PxLine at;
            Rgb colour;
        };
        std::vector<Op> ops;
        for (int i = 0; i < count; ++i) {
            const Rgb c = colours[pick(rng) % 3];
            if (pick(rng) == 0) {
                ops.push_back({false, {x(rng), y(rng), 0, 0}, c});
                list.addPoint(ops.back().at.x1, ops.back().at.y1, c);
                continue;
            }
            if (pick(rng) == 0 && !ops.empty()) {
                Op again = ops[std::uniform_int_distribution<std::size_t>(0, ops.size() - 1)(rng)];
                again.colour = c;
                ops.push_back(again);
            } else {
                const int x1 = x(rng), y1 = y(rng);
                const int reach = pick(rng) < 5 ? 40 : 5000;
                std::uniform_int_distribution<int> d(-reach, reach);
                ops.push_back({true, {x1, y1, x1 + d(rng), y1 + d(rng)}, c});
            }
            const Op& op = ops.back();
            if (op.line)
                list.addLine(op.at.x1, op.at.y1, op.at.x2, op.at.y2, op.colour);
            else
                list.addPoint(op.at.x1, op.at.y1, op.colour);
        }
        for (const PxRect& area : {PxRect{0, 0, w, h}, PxRect{100, 37, 641, 526}}) {
            const auto aw = area.right - area.left, ah = area.bottom - area.top;
            std::vector<std::uint32_t> truth(std::size_t(aw * ah), 0), painted(truth.size(), 0);
            for (const Op& op : ops) {
                const auto put = [&](int px, int py) {
                    truth[std::size_t((py - area.top) * aw + (px - area.left))] =
                        0xFF000000u | op.colour;
                };
                if (op.line)
                    forEachLinePixel(op.at, area, put);
                else if (area.contains(op.at.x1, op.at.y1))
                    put(op.at.x1, op.at.y1);
            }
            list.paintInto(area, painted.data(), aw);
            int differ = 0;
            for (std::size_t q = 0; q < truth.size(); ++q)
                differ += painted[q] != truth[q];
            EXPECT_EQ(differ, 0) << count << " lines, area at " << area.left;
        }
    }
}

TEST(DisplayList, AnAreaPastTheCanvasPaintsItsCanvasPartInAWiderPicture) {
    // A canvas crossed so often that it paints from the latest draw back
    // (lines and points between them), painted in areas that run past its sides into pictures of
    // wider rows (a window larger than the canvas): the canvas part comes out as it does alone, and
    // every other pixel keeps what it held.
    const std::int32_t w = 300, h = 250;
    DisplayList list(w, h);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> x(-40, w + 40), y(-40, h + 40);
    for (int i = 0; i < 20000; ++i) {
        list.addLine(x(rng), y(rng), x(rng), y(rng), i % 3 ? kBlue : kGreen);
        if (i % 8 == 0)
            list.addPoint(x(rng), y(rng), kGreen);
    }
    constexpr std::uint32_t kHeld = 0x12345678;
    for (const PxRect& area : {PxRect{-20, -10, w + 30, h + 20}, PxRect{120, 90, w + 70, h + 45}}) {
        const PxRect part = intersect(area, PxRect{0, 0, w, h});
        const auto pw = part.right - part.left;
        std::vector<std::uint32_t> alone(std::size_t(pw * (part.bottom - part.top)), kHeld);
        list.paintInto(part, alone.data(), pw);
        const auto stride = area.right - area.left + 13;
        std::vector<std::uint32_t> wide(std::size_t(stride * (area.bottom - area.top)), kHeld);
        list.paintInto(area, wide.data(), stride);
        int differ = 0;
        for (std::int64_t py = area.top; py < area.bottom; ++py)
            for (std::int64_t px = area.left; px < area.left + stride; ++px) {
                const std::uint32_t want =
                    part.contains(px, py)
                        ? alone[std::size_t((py - part.top) * pw + (px - part.left))]
                        : kHeld;
                differ += wide[std::size_t((py - area.top) * stride + (px - area.left))] != want;
            }
        EXPECT_EQ(differ, 0) << "area at " << area.left << "," << area.top;
    }
}

TEST(PictureSurface, SetsThePixelsTheDisplayListPaints) {
    // The same draws on a picture and on a canvas's display list, the
    // display list painted over a picture of the background: the same
    // pixels. The draws include lines that run far off the picture, points
    // outside it, squares that move between draws, and (in the second case)
    // more colours than a palette holds, and are enough that the picture
    // sets them in batches over two threads.
    struct Case {
        int colours;
        int draws;
    };
    for (const Case c : {Case{3, 70000}, Case{300, 9000}}) {
        const std::int32_t w = 301, h = 257;
        const Rgb white = rgb(255, 255, 255);
        PictureSurface picture(w, h, white);
        CanvasModel canvas(w, h);
        std::mt19937 rng(static_cast<unsigned>(c.colours));
        std::uniform_real_distribution<float> near(-40, 340), far(-3e6f, 3e6f);
        std::vector<Rgb> colours;
        for (int i = 0; i < c.colours; ++i)
            colours.push_back(rgb(unsigned(i * 7), unsigned(i * 13), unsigned(i % 200)));
        for (int i = 0; i < c.draws; ++i) {
            Surface* both[] = {&picture, &canvas};
            const Rgb colour = colours[rng() % colours.size()];
            if (i % 5000 == 0) {
                const double l = near(rng) / 4, t = near(rng) / 4;
                for (auto* s : both)
                    s->applySquare(l, t, l + 250 + i % 7, t + 260 - i % 11);
            }
            const auto pick = [&] { return rng() % 8 == 0 ? far(rng) : near(rng); };
            const float x1 = pick(), y1 = pick(), x2 = pick(), y2 = pick();
            for (auto* s : both) {
                if (i % 3 == 0)
                    s->setPoint(x1, y1, colour);
                else
                    s->drawLine(x1, y1, x2, y2, colour);
            }
        }
        std::vector<std::uint32_t> painted(std::size_t(w * h), 0xFF000000u | white);
        canvas.displayList().paintInto(PxRect{0, 0, w, h}, painted.data(), w);
        EXPECT_EQ(picture.palette().empty(), c.colours > 256);
        int differ = 0;
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x)
                differ += (0xFF000000u | picture.pixel(x, y)) != painted[std::size_t(y * w + x)];
        EXPECT_EQ(differ, 0) << c.colours << " colours";
    }
}

TEST(PictureSurface, LineSetsSetThePixelsOfTheirLinesDrawnOneByOne) {
    // Line sets, some parts kept as tables and some made as they are
    // painted, against the same lines drawn one by one: the same pixels and
    // the same palette. The cases take each way a set is painted: lines
    // over every pixel many times (from the last back, on one thread or
    // two), lines too few for that, and a set whose colours no longer fit
    // the palette. Some points lie far off the picture or are not numbers.
    struct Case {
        const char* what;
        std::int32_t w, h;
        int draws;           // over three parts
        float reach;         // of a line, in canvas units (the square is 100 wide)
        int colours;         // of points drawn before the set
        bool details;        // whether some draws are in the second colour
        bool inside = false; // every point within a diamond in the middle
    };
    for (const Case c : {Case{"two threads", 120, 90, 140000, 120, 3, true},
                         Case{"one thread, one colour", 60, 50, 40000, 120, 3, false},
                         Case{"few lines", 300, 200, 3000, 8, 3, true},
                         Case{"a full palette", 70, 64, 90000, 120, 255, true},
                         Case{"one row", 257, 1, 70000, 120, 3, true},
                         Case{"one column", 1, 130, 70000, 120, 3, true},
                         Case{"cells wider than 32 pixels", 9000, 2, 70000, 120, 3, true},
                         Case{"points within a diamond", 150, 110, 140000, 120, 3, true, true}}) {
        std::mt19937 rng(static_cast<unsigned>(c.draws));
        std::uniform_real_distribution<float> on(-2, 70), step(-c.reach, c.reach), corner(75, 100);
        std::vector<Surface::Spot> at(kPackedPoints);
        const int points = 400, cornerPoints = 20;
        for (int k = 0; k < points; ++k) {
            const auto x = on(rng), y = on(rng);
            at[std::size_t(k)] = k % 50 == 7  ? Surface::Spot{x * 3e4f, -y * 2e4f}
                                 : k == 11    ? Surface::Spot{std::nanf(""), y}
                                 : k % 2 == 0 ? Surface::Spot{x, y}
                                              : Surface::Spot{x + step(rng), y + step(rng)};
        }
        if (c.inside) {
            // No point off the picture, not even an unused one: the lines
            // never reach the picture's corners.
            std::uniform_real_distribution<float> any(-35, 35);
            for (auto& spot : at) {
                const float u = any(rng), v = any(rng) * (1 - std::abs(u) / 35);
                spot = {50 + u, 50 + v};
            }
        }
        // Short lines in a corner, and the points off the square, only in
        // the earliest draws: the later ones, between even points, never
        // leave the square's upper left.
        for (int k = points; k < points + cornerPoints; ++k)
            at[std::size_t(k)] = {corner(rng), corner(rng)};
        std::vector<std::uint32_t> draws;
        for (int i = 0; i < c.draws; ++i) {
            const bool early = i < c.draws / 4;
            const bool inCorner = early && rng() % 4 == 0;
            const auto pick = [&] {
                return std::uint32_t(inCorner ? points + int(rng() % cornerPoints)
                                     : early  ? int(rng() % points)
                                              : 2 * int(rng() % (points / 2)));
            };
            const auto a = pick(), b = pick();
            draws.push_back(a << 16 | b << 1 | (c.details && rng() % 5 == 0 ? 1u : 0u));
        }
        // First a line from a point that is not a number, which draws
        // nothing, then the second colour, where there is one, on a line
        // over the picture: the palette takes that colour first.
        draws[0] = 11u << 16 | 2u << 1;
        draws[1] = 2u << 16 | 4u << 1 | (c.details ? 1u : 0u);
        const std::array<Rgb, 2> colours{rgb(0, 100, 0), rgb(0, 0, 128)};
        const auto start = [&](PictureSurface& s) {
            s.applySquare(0, 0, 100, 100);
            for (int k = 0; k < c.colours - 1; ++k)
                s.setPoint(float(k % 97), float(k / 97 * 13), rgb(unsigned(k), 7, 9));
        };
        PictureSurface oneByOne(c.w, c.h, rgb(255, 255, 255));
        start(oneByOne);
        for (const std::uint32_t d : draws) {
            const auto a = at[d >> 16], b = at[(d >> 1) & 0x7FFF];
            oneByOne.drawLine(a.x, a.y, b.x, b.y, colours[d & 1]);
        }
        // A draw after the set lies over it.
        oneByOne.drawLine(0, 50, 100, 50, rgb(200, 0, 0));
        // Three parts: a table, a part that makes its draws, a table.
        const std::size_t cut1 = draws.size() / 3, cut2 = draws.size() * 2 / 3;
        const auto table = [&](std::size_t first, std::size_t last) {
            return std::make_shared<const PackedDrawTable>(draws.begin() + std::ptrdiff_t(first),
                                                           draws.begin() + std::ptrdiff_t(last));
        };
        Surface::LineSetPart made{nullptr, cut2 - cut1,
                                  [&](std::size_t first, std::size_t last,
                                      const std::uint8_t* passOver, std::uint32_t* out) {
                                      std::size_t kept = 0;
                                      for (std::size_t k = cut1 + first; k < cut1 + last; ++k) {
                                          const std::uint32_t d = draws[k];
                                          if (!passOver ||
                                              !(passOver[d >> 16] && passOver[(d >> 1) & 0x7FFF]))
                                              out[kept++] = d;
                                      }
                                      return kept;
                                  }};
        const Surface::LineSetPart parts[] = {
            {table(0, cut1), cut1, {}}, made, {table(cut2, draws.size()), draws.size() - cut2, {}}};
        // Or the third part as draws that another thread makes from the
        // last back, in pieces of many sizes, while the set is painted,
        // after the first two.
        for (const bool streamed : {false, true}) {
            PictureSurface set(c.w, c.h, rgb(255, 255, 255));
            start(set);
            if (!streamed) {
                set.drawLineSets(parts, at, colours);
            } else {
                const std::vector<std::uint32_t> back(draws.rbegin(),
                                                      draws.rend() - std::ptrdiff_t(cut2));
                Surface::DrawStream stream;
                Surface::LineSetPart part;
                part.stream = &stream;
                std::jthread maker([&] {
                    std::mt19937 pieces(5);
                    stream.start(back.data());
                    for (std::size_t n = 0; n < back.size(); std::this_thread::yield()) {
                        n = std::min(back.size(), n + 1 + pieces() % 9000);
                        stream.made(n);
                    }
                    stream.finish(back.size(), {parts[0], parts[1]});
                });
                set.drawLineSets(std::span(&part, 1), at, colours);
            }
            set.drawLine(0, 50, 100, 50, rgb(200, 0, 0));
            EXPECT_EQ(set.palette(), oneByOne.palette()) << c.what << streamed;
            int differ = 0;
            for (std::int32_t y = 0; y < c.h; ++y)
                for (std::int32_t x = 0; x < c.w; ++x)
                    differ += set.pixel(x, y) != oneByOne.pixel(x, y);
            EXPECT_EQ(differ, 0) << c.what << streamed;
        }
    }
}

TEST(PictureSurface, LinesReachingIntoUnsetPixelsSetThem) {
    // The latest lines of a set cover all of a picture but its lower right
    // quarter. Earlier ones start in the covered part, near the quarter's
    // sides and its corner, and some of them reach a few pixels into it:
    // those, and only those, must show there.
    const int n = 64;
    std::vector<Surface::Spot> at(kPackedPoints);
    std::vector<std::uint32_t> draws;
    std::mt19937 rng(9);
    std::uint32_t next = 0;
    const auto line = [&](float x1, float y1, float x2, float y2, std::uint32_t colour) {
        at[next] = {x1, y1};
        at[next + 1] = {x2, y2};
        draws.push_back(next << 16 | (next + 1) << 1 | colour);
        next += 2;
    };
    // The quarter's edges are ragged, and the lines run every way.
    std::uniform_int_distribution<int> near(18, 40), along(0, n - 1), step(-7, 12);
    for (int i = 0; i < 12000; ++i) {
        const bool side = rng() % 2 == 0;
        const int x = side ? near(rng) : along(rng), y = side ? along(rng) : near(rng);
        line(float(x), float(y), float(std::clamp(x + step(rng), 0, n - 1)),
             float(std::clamp(y + step(rng), 0, n - 1)), rng() % 2);
    }
    const std::size_t early = draws.size();
    for (int again = 0; again < 25; ++again)
        for (int y = 0; y < n; ++y) {
            const int end = y < n / 2 - 2 + y % 3 ? n - 1 : n / 2 - 3 + (y * 7) % 5;
            line(0, float(y), float(end), float(y), 0);
        }
    const std::array<Rgb, 2> colours{rgb(0, 100, 0), rgb(0, 0, 128)};
    PictureSurface set(n, n, rgb(255, 255, 255)), oneByOne(n, n, rgb(255, 255, 255));
    for (auto* s : {&set, &oneByOne})
        s->applySquare(0, 0, n, n);
    const auto table = [&](std::size_t first, std::size_t last) {
        return Surface::LineSetPart{
            std::make_shared<const PackedDrawTable>(draws.begin() + std::ptrdiff_t(first),
                                                    draws.begin() + std::ptrdiff_t(last)),
            last - first,
            {}};
    };
    const Surface::LineSetPart parts[] = {table(0, early), table(early, draws.size())};
    set.drawLineSets(parts, at, colours);
    for (const std::uint32_t d : draws) {
        const auto a = at[d >> 16], b = at[(d >> 1) & 0x7FFF];
        oneByOne.drawLine(a.x, a.y, b.x, b.y, colours[d & 1]);
    }
    int differ = 0, quarter = 0;
    for (std::int32_t y = 0; y < n; ++y)
        for (std::int32_t x = 0; x < n; ++x) {
            differ += set.pixel(x, y) != oneByOne.pixel(x, y);
            quarter += x >= n / 2 + 2 && y >= n / 2 && oneByOne.pixel(x, y) != rgb(255, 255, 255);
        }
    EXPECT_GT(quarter, 100);
    EXPECT_EQ(differ, 0);
}

namespace {

// The colours of the line sets below: of outlines, and of detail lines.
const std::array<Rgb, 2> kSetColours{rgb(0, 100, 0), rgb(0, 0, 128)};

// Lines as a line set takes them, each between two points of its own (after
// 16,000 lines, the first lines' points are taken again).
struct OwnPointLines {
    std::vector<Surface::Spot> at = std::vector<Surface::Spot>(kPackedPoints);
    std::vector<std::uint32_t> draws;
    std::uint32_t next = 0;
    void add(float x1, float y1, float x2, float y2, std::uint32_t colour) {
        at[next] = {x1, y1};
        at[next + 1] = {x2, y2};
        draws.push_back(next << 16 | (next + 1) << 1 | colour);
        next = (next + 2) % 32000;
    }
};

// The same draws, a table of them, as a line set on `set` and line by line
// on `oneByOne`, both over the square of their size; gives how many pixels
// of the two differ.
int drawBothWays(PictureSurface& set, PictureSurface& oneByOne, const OwnPointLines& lines) {
    const auto& at = lines.at;
    const auto& draws = lines.draws;
    for (auto* s : {&set, &oneByOne})
        s->applySquare(0, 0, s->width(), s->height());
    const Surface::LineSetPart part{
        std::make_shared<const PackedDrawTable>(draws.begin(), draws.end()), draws.size(), {}};
    set.drawLineSets(std::span(&part, 1), at, kSetColours);
    for (const std::uint32_t d : draws) {
        const auto a = at[d >> 16], b = at[(d >> 1) & 0x7FFF];
        oneByOne.drawLine(a.x, a.y, b.x, b.y, kSetColours[d & 1]);
    }
    int differ = 0;
    for (std::int32_t y = 0; y < set.height(); ++y)
        for (std::int32_t x = 0; x < set.width(); ++x)
            differ += set.pixel(x, y) != oneByOne.pixel(x, y);
    return differ;
}

} // namespace

TEST(PictureSurface, BandsFillingBehindTheLatestLinesReachAcrossTheirSplit) {
    // Two threads, each with a band of rows, fill what the latest lines left
    // open: a gap in each band along the rows where the bands meet. Only
    // lines from deep in one band across the split, through the gaps, can
    // set those, and a band must not take the other band's side of its
    // full rectangle as full unless the rectangle reaches the split.
    const std::int32_t w = 120, h = 100, split = 48; // where the bands meet
    OwnPointLines lines;
    const auto inGap = [&](int x, int y) {
        return (y >= split - 3 && y < split && x >= 60 && x < 80) ||
               (y >= split && y < split + 3 && x >= 20 && x < 40);
    };
    // Earliest, many short lines far from the gaps, reusing a few points.
    std::mt19937 rng(31);
    for (int k = 0; k < 200; ++k)
        lines.at[std::size_t(k)] = {float(2 + rng() % 40), float(2 + rng() % 30)};
    for (int i = 0; i < 70000; ++i)
        lines.draws.push_back(std::uint32_t(rng() % 200) << 16 | std::uint32_t(rng() % 200) << 1);
    lines.next = 200;
    // Then the lines across the split, each through one gap.
    for (int x = 20; x < 80; ++x)
        if (x < 40 || x >= 60)
            lines.add(float(x), x < 40 ? 90.f : 10.f, float(x), x < 40 ? 10.f : 90.f, 1);
    // The latest lines cover every row many times over, but for the gaps.
    for (int again = 0; again < 12; ++again)
        for (int y = 0; y < h; ++y) {
            int x = 0;
            while (x < w) {
                int end = x;
                while (end < w && !inGap(end, y))
                    ++end;
                if (end > x)
                    lines.add(float(x), float(y), float(end - 1), float(y), 0);
                x = end;
                while (x < w && inGap(x, y))
                    ++x;
            }
        }
    PictureSurface set(w, h, rgb(255, 255, 255)), oneByOne(w, h, rgb(255, 255, 255));
    EXPECT_EQ(drawBothWays(set, oneByOne, lines), 0);
    int across = 0;
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            across += inGap(x, y) && oneByOne.pixel(x, y) == kSetColours[1];
    EXPECT_EQ(across, 2 * 3 * 20);
}

TEST(PictureSurface, BandsSplitWhereTheLatestLinesLieEvenAtThePicturesEdge) {
    // The bands split the rows where the latest lines' pixels split evenly,
    // which may be anywhere: here those lines fill a few rows at the
    // top, the middle, the bottom or only the last row, over earlier lines
    // all over the picture in both colours.
    const std::int32_t w = 120, h = 128;
    struct Case {
        int firstRow, rows;
    };
    for (const Case c : {Case{0, 8}, Case{60, 8}, Case{117, 11}, Case{127, 1}}) {
        SCOPED_TRACE(c.firstRow);
        OwnPointLines lines;
        std::mt19937 rng(53);
        std::uniform_real_distribution<float> x(0, w - 1), y(0, h - 1);
        for (int i = 0; i < 70000; ++i)
            lines.add(x(rng), y(rng), x(rng), y(rng), rng() % 2);
        // Enough of them to be all the latest lines the bands start from.
        for (int again = 0; again < 1200 / c.rows; ++again)
            for (int row = c.firstRow; row < c.firstRow + c.rows; ++row)
                lines.add(0, float(row), float(w - 1), float(row), again % 2);
        PictureSurface set(w, h, rgb(255, 255, 255)), oneByOne(w, h, rgb(255, 255, 255));
        EXPECT_EQ(drawBothWays(set, oneByOne, lines), 0);
    }
}

TEST(PictureSurface, LinesLeavingTheFullMiddleSetTheFewPixelsOpenBeyondIt) {
    // The latest lines set every pixel but a few scattered ones near the
    // picture's sides. Earlier lines, in either colour, run from the full
    // middle out to those sides at every angle; each pixel they reach
    // there, at any distance from where they leave the middle, must be the
    // last one's to reach it.
    const int n = 128, ring = 10;
    OwnPointLines lines;
    std::mt19937 rng(41);
    const auto nearSide = [&](int x, int y) {
        return std::min({x, y, n - 1 - x, n - 1 - y}) < ring;
    };
    std::uniform_int_distribution<int> middle(ring + 12, n - ring - 13), any(0, n - 1);
    for (int i = 0; i < 20000; ++i) {
        int x = any(rng), y = any(rng);
        while (!nearSide(x, y))
            x = any(rng), y = any(rng);
        lines.add(float(middle(rng)), float(middle(rng)), float(x), float(y), rng() % 2);
    }
    std::vector<char> open(std::size_t(n * n), 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            open[std::size_t(y * n + x)] = nearSide(x, y) && rng() % 300 == 0;
    for (int again = 0; again < 20; ++again)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n;) {
                int end = x;
                while (end < n && !open[std::size_t(y * n + end)])
                    ++end;
                if (end > x)
                    lines.add(float(x), float(y), float(end - 1), float(y), 0);
                x = end + 1;
            }
    PictureSurface set(n, n, rgb(255, 255, 255)), oneByOne(n, n, rgb(255, 255, 255));
    EXPECT_EQ(drawBothWays(set, oneByOne, lines), 0);
    int reached = 0;
    for (std::int32_t y = 0; y < n; ++y)
        for (std::int32_t x = 0; x < n; ++x)
            reached += open[std::size_t(y * n + x)] && oneByOne.pixel(x, y) != rgb(255, 255, 255);
    EXPECT_GT(reached, 10);
}

TEST(PictureSurface, ThePartsPaintedSideBySideKeepTheLaterPartsPixels) {
    // Half a million draws: after the latest ones and those filled in
    // behind them, the rest is painted in parts side by side, one a thread
    // (up to eight, as the machine has cores). A line drawn in one colour
    // early and again in the other some hundred thousand draws later lies in
    // the first part and the second: the second's colour must show, however
    // the parts' pixels are put together.
    OwnPointLines lines;
    lines.at[0] = {5, 50}, lines.at[1] = {94, 50}; // the line drawn twice
    lines.at[2] = {5, 10}, lines.at[3] = {94, 10}; // every other draw
    const std::uint32_t twice = 0 << 16 | 1 << 1, other = 2 << 16 | 3 << 1;
    for (std::uint32_t i = 0; i < (1u << 19); ++i)
        lines.draws.push_back(i < 65536                   ? twice
                              : i >= 150000 && i < 220000 ? twice | 1
                                                          : other | (i & 1));
    PictureSurface set(100, 100, rgb(255, 255, 255)), oneByOne(100, 100, rgb(255, 255, 255));
    EXPECT_EQ(drawBothWays(set, oneByOne, lines), 0);
    EXPECT_EQ(set.pixel(50, 50), kSetColours[1]);
}

TEST(PictureSurface, FewLongLinesPaintAsTheirLinesOneByOne) {
    // Far fewer lines than a set of short ones needs for a second thread,
    // but each across most of the picture, dozens of times over it: the
    // threads share them as they share many short ones, and the lines
    // before the latest still show wherever those leave pixels open.
    const std::int32_t w = 200, h = 150;
    OwnPointLines lines;
    std::mt19937 rng(53);
    std::uniform_real_distribution<float> x(0, float(w)), y(0, float(h));
    for (int i = 0; i < 6000; ++i)
        lines.add(x(rng), y(rng), x(rng), y(rng), std::uint32_t(rng() % 2));
    ASSERT_LT(lines.draws.size(), kWorthASecondThread);
    PictureSurface set(w, h, rgb(255, 255, 255)), oneByOne(w, h, rgb(255, 255, 255));
    EXPECT_EQ(drawBothWays(set, oneByOne, lines), 0);
}

TEST(PictureSurface, APictureWithoutPixelsTakesAnyDraws) {
    // No row or no column: draws of any number of colours leave nothing to
    // set and nothing to read.
    for (const auto& [w, h] : {std::pair(0, 5), std::pair(7, 0), std::pair(0, 0)}) {
        PictureSurface picture(w, h, rgb(255, 255, 255));
        picture.applySquare(0, 0, 10, 10);
        for (unsigned c = 0; c < 300; ++c) {
            picture.drawLine(0, 0, 10, 10, rgb(c, c / 2, 7));
            picture.setPoint(1, 1, rgb(c, 3, c / 3));
        }
        EXPECT_TRUE(picture.indices().empty());
        EXPECT_TRUE(picture.colours().empty());
        EXPECT_EQ(picture.palette().size(), 1u) << w << "x" << h;
    }
}
