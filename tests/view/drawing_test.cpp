// SPDX-License-Identifier: MIT
#include "drawing.h"
#include "fork_join.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <tuple>
#include <initializer_list>
#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <string>
#include <vector>

using namespace quenmarsh;
using namespace quenmarsh::view;

namespace {

// Records what a command draws and what it asks of the window, in order.
class Recorder final : public Surface, public ViewHost {
public:
    std::vector<std::string> events;
    bool master = false;

    void clear() override { events.push_back("clear"); }
    void applySquare(double l, double t, double r, double b) override {
        events.push_back("square " + num(l) + " " + num(t) + " " + num(r) + " " + num(b));
    }
    void setPoint(float x, float y, Rgb c) override {
        events.push_back("point " + num(x) + " " + num(y) + colour(c));
    }
    void drawLine(float x1, float y1, float x2, float y2, Rgb c) override {
        events.push_back("line " + num(x1) + " " + num(y1) + " " + num(x2) + " " + num(y2) +
                         colour(c));
    }
    bool detailedView() override {
        events.push_back("read Master");
        return master;
    }
    void showWaitCursor() override { events.push_back("wait"); }
    void showNormalCursor() override { events.push_back("normal"); }
    void setProgress(int v) override { events.push_back("progress " + std::to_string(v)); }
    void setMarkerTop(float v) override { events.push_back("marker top " + num(v)); }
    void setMarkerLeft(float v) override { events.push_back("marker left " + num(v)); }

    static std::string num(double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v);
        return buf;
    }
    static std::string colour(Rgb c) {
        return c == kDarkBlue ? " blue" : c == kDarkGreen ? " green" : " other";
    }
};

struct Fixture : ::testing::Test {
    TerrainDocument doc;
    Selection sel;
    ViewState state;
    Recorder rec;
    View view{doc, sel, state, rec, rec};

    Fixture() {
        state.viewExtent = 100;
        sel.documentLoaded = true;
        // Vertex k lies at world (k, -k): mapped (50 + k, 50 - k) at extent 100.
        doc.vertexCount = 20;
        for (int k = 1; k <= 20; ++k) {
            doc.vertexX[k] = k;
            doc.vertexY[k] = -k;
        }
    }

    // Polygon p with outline vertex numbers and attribute positions n+3.. (the
    // two positions after the outline stay 0).
    void polygon(int p, std::vector<std::int16_t> outline, std::vector<std::int16_t> tail,
                 int attributeCount) {
        doc.polygonCount = std::max(doc.polygonCount, p);
        const int n = static_cast<int>(outline.size());
        doc.polygonCounts[p] = {n, attributeCount};
        for (int j = 0; j < n; ++j)
            doc.pointLists.set(p, j + 1, outline[j]);
        for (std::size_t j = 0; j < tail.size(); ++j)
            doc.pointLists.set(p, n + 3 + static_cast<int>(j), tail[j]);
    }

    // What drawing vertex v looks like (v below 0 never reaches here).
    static std::string pt(int v) {
        return "point " + Recorder::num(50 + v) + " " + Recorder::num(50 - v) + " blue";
    }
    static std::string ln(int a, int b, const char* colour) {
        return "line " + Recorder::num(50 + a) + " " + Recorder::num(50 - a) + " " +
               Recorder::num(50 + b) + " " + Recorder::num(50 - b) + " " + colour;
    }
    static std::vector<std::string> cat(std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    }
};

using Drawing = Fixture;

TEST_F(Drawing, SetpointDrawsEveryVertexAtItsMappedPlace) {
    doc.vertexCount = 2;
    doc.vertexX[1] = -20;
    doc.vertexY[1] = 35;
    Setpoint(view);
    EXPECT_EQ(rec.events,
              (std::vector<std::string>{"wait", "clear", "point 30 85 blue", pt(2), "normal"}));

    rec.events.clear();
    doc.vertexCount = 0;
    Setpoint(view);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"wait", "clear", "normal"}));

    rec.events.clear();
    sel.documentLoaded = false;
    Setpoint(view);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"normal"}));
}

TEST_F(Drawing, PolygonPointsNormalAndDetailed) {
    // Stored index 0xFFFF reads as vertex 0, a stored 0x8005 as a negative
    // number: both are drawn at vertex 0 (world (0, 0)).
    polygon(1, {3, 0, -32762}, {7, -1}, 5);
    polygon(2, {}, {9}, 3); // no outline: no points outside the detailed view
    sel.currentPolygon = 1;

    polygonpoints(view);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"wait", "clear", "read Master", pt(3), pt(0),
                                                    pt(0), "progress 0", "normal"}));
    EXPECT_EQ(sel.currentPolygon, 3);

    rec.events.clear();
    rec.master = true;
    polygonpoints(view);
    EXPECT_EQ(rec.events,
              (std::vector<std::string>{"wait", "clear", "read Master", pt(3), pt(0), pt(0), pt(0),
                                        pt(0), pt(7), pt(0), pt(0), // n+1, n+2, n+3..n+5
                                        pt(0), pt(0), pt(9), "progress 0", "normal"}));
}

TEST_F(Drawing, PolygonPointsLeavesTheCounter) {
    struct Case {
        std::int32_t polygonCount;
        bool loaded;
        double after;
    };
    for (const Case& c :
         std::vector<Case>{{3, true, 4}, {0, true, 1}, {-1, true, 1}, {3, false, 2.5}}) {
        doc.polygonCount = c.polygonCount;
        sel.documentLoaded = c.loaded;
        sel.currentPolygon = 2.5;
        rec.events.clear();
        polygonpoints(view);
        EXPECT_EQ(sel.currentPolygon, c.after) << c.polygonCount << " " << c.loaded;
        if (!c.loaded) {
            EXPECT_EQ(rec.events, (std::vector<std::string>{"progress 0", "normal"}));
        }
    }
}

TEST_F(Drawing, OutlineAndDetailLines) {
    struct Case {
        std::vector<std::int16_t> outline;
        int attributeCount;
        std::vector<std::string> expected; // after the outline, in the detailed view
    };
    // Attribute positions hold vertex number = position, so a pair shows its
    // positions: the worked example n = 4, m = 10 draws (13,14), (12,13),
    // (11,12), skips (10,11), draws (9,10).
    const std::vector<Case> cases{
        {{1, 2, 3, 4},
         10,
         {ln(13, 14, "blue"), ln(12, 13, "blue"), ln(11, 12, "blue"), ln(9, 10, "blue")}},
        {{1, 2, 3, 4}, 6, {ln(9, 10, "blue")}},
        {{1, 2, 3, 4}, 5, {}},
        {{1, 2, 3, 4}, 0, {}},
        {{1, 2},
         14,
         {ln(15, 16, "blue"), ln(14, 15, "blue"), ln(13, 14, "blue"), ln(11, 12, "blue"),
          ln(10, 11, "blue"), ln(9, 10, "blue"), ln(7, 8, "blue")}},
    };
    for (const auto& c : cases) {
        doc.pointLists.clear();
        const int n = static_cast<int>(c.outline.size());
        std::vector<std::int16_t> tail;
        for (int j = n + 3; j <= n + c.attributeCount; ++j)
            tail.push_back(static_cast<std::int16_t>(j));
        polygon(1, c.outline, tail, c.attributeCount);
        sel.currentPolygon = 1;

        std::vector<std::string> outline;
        for (int i = 0; i < n; ++i)
            outline.push_back(ln(c.outline[i], c.outline[(i + 1) % n], "green"));

        rec.master = false;
        rec.events.clear();
        lines(view);
        EXPECT_EQ(rec.events, cat({outline, {"read Master"}})) << n << "/" << c.attributeCount;

        rec.master = true;
        rec.events.clear();
        lines(view);
        EXPECT_EQ(rec.events, cat({outline, {"read Master"}, c.expected}))
            << n << "/" << c.attributeCount;
        EXPECT_EQ(sel.currentPolygon, 1);
    }
}

TEST_F(Drawing, OutlineEdgeCases) {
    polygon(1, {5}, {}, 0);        // one point: a line to itself
    polygon(2, {}, {}, 0);         // nothing
    polygon(3, {-4, 0, 6}, {}, 0); // negative and 0xFFFF ends drawn at vertex 0
    const std::vector<std::vector<std::string>> expected{
        {ln(5, 5, "green")}, {}, {ln(0, 0, "green"), ln(0, 6, "green"), ln(6, 0, "green")}};
    for (int p = 1; p <= 3; ++p) {
        sel.currentPolygon = p;
        rec.events.clear();
        lines(view);
        EXPECT_EQ(rec.events, cat({expected[p - 1], {"read Master"}})) << p;
    }
    // A polygon number as the selector's text left it is rounded half to even;
    // one that names no polygon draws nothing.
    sel.currentPolygon = 0.5;
    rec.events.clear();
    lines(view);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"read Master"}));
    sel.currentPolygon = 1e30;
    rec.events.clear();
    lines(view);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"read Master"}));

    sel.documentLoaded = false;
    sel.currentPolygon = 1;
    rec.events.clear();
    lines(view);
    EXPECT_TRUE(rec.events.empty());
}

TEST_F(Drawing, ShowPolygonsDrawsEveryOutlineOverThePicture) {
    polygon(1, {1, 2}, {}, 0);
    polygon(2, {3, 4, 5}, {}, 0);
    state.modes.polygonPointsMode = true;
    command4(view);
    EXPECT_EQ(rec.events,
              (std::vector<std::string>{"wait", ln(1, 2, "green"), ln(2, 1, "green"), "read Master",
                                        ln(3, 4, "green"), ln(4, 5, "green"), ln(5, 3, "green"),
                                        "read Master", "normal"}));
    EXPECT_EQ(sel.currentPolygon, 3);
    EXPECT_EQ(state.modes, (ModeFlags{false, false, true}));

    // Without a document: nothing drawn, flags and counter as they were.
    state.modes = {false, true, false};
    sel.documentLoaded = false;
    rec.events.clear();
    command4(view);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"normal"}));
    EXPECT_EQ(state.modes, (ModeFlags{false, true, false}));
    EXPECT_EQ(sel.currentPolygon, 3);
}

TEST_F(Drawing, CommandsWriteTheModeFlags) {
    struct Case {
        void (*command)(const View&);
        bool loaded;
        ModeFlags before;
        ModeFlags after;
    };
    const ModeFlags none{}, vertex{true, false, false}, points{false, true, false},
        outlines{false, false, true};
    for (const Case& c : std::vector<Case>{
             {command8, true, points, vertex},
             {command8, false, outlines, vertex},
             {command7, true, vertex, points},
             {command7, false, none, points},
             {command4, true, points, outlines},
             {command4, false, points, points},
             {command5, true, vertex, none},
             {command5, true, outlines, none},
             {command5, false, points, points}, // polygon points survive "Clear screen"
         }) {
        sel.documentLoaded = c.loaded;
        state.modes = c.before;
        c.command(view);
        EXPECT_EQ(state.modes, c.after);
    }
}

TEST_F(Drawing, ClearingCommandsClearEvenWithoutADocument) {
    sel.documentLoaded = false;
    command8(view);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"clear", "normal"}));
    rec.events.clear();
    command7(view);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"clear", "progress 0", "normal"}));
    rec.events.clear();
    command5(view);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"wait", "clear", "normal"}));
}

TEST_F(Drawing, ZoomStepsAppliesClearsAndRedraws) {
    doc.vertexCount = 1;
    state.viewExtent = 200;
    state.modes = {true, false, false};
    zoomIn(view);
    EXPECT_EQ(state.viewExtent, 100);
    EXPECT_EQ(rec.events,
              (std::vector<std::string>{"square 0 0 100 100", "marker top 0", "marker left 0",
                                        "clear", "wait", "clear", pt(1), "normal"}));

    // At 100 it stays, and still does every step.
    rec.events.clear();
    zoomIn(view);
    EXPECT_EQ(state.viewExtent, 100);
    EXPECT_EQ(rec.events.front(), "square 0 0 100 100");
    EXPECT_EQ(rec.events.size(), 8u);

    // Without a document only the extent moves.
    sel.documentLoaded = false;
    rec.events.clear();
    zoomOut(view);
    zoomOut(view);
    EXPECT_EQ(state.viewExtent, 300);
    EXPECT_TRUE(rec.events.empty());

    // Below 10 nothing happens at all.
    sel.documentLoaded = true;
    state.viewExtent = 5;
    zoomIn(view);
    zoomOut(view);
    EXPECT_EQ(state.viewExtent, 5);
    EXPECT_TRUE(rec.events.empty());

    // No mode: an empty canvas at the new scale.
    state.viewExtent = 3000;
    state.modes = {};
    zoomOut(view);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"square 0 0 4000 4000", "marker top 0",
                                                    "marker left 0", "clear"}));
}

TEST_F(Drawing, LoadingClearScreenAndZoom) {
    polygon(1, {1, 2}, {}, 0);
    doc.vertexCount = 2;
    state.viewExtent = 3000;

    // Loading's view steps: extent 10000, then at the end the square and the
    // polygon points command.
    startLoading(state);
    finishLoading(view);
    EXPECT_EQ(state.viewExtent, 10000);
    EXPECT_EQ(rec.events,
              (std::vector<std::string>{"square 0 0 10000 10000", "clear", "wait", "clear",
                                        "read Master", "point 5001 4999 blue",
                                        "point 5002 4998 blue", "progress 0", "normal"}));
    EXPECT_EQ(state.modes, (ModeFlags{false, true, false}));

    // "Clear screen" right after loading, then zoom: the polygon points return.
    command5(view);
    rec.events.clear();
    zoomIn(view);
    EXPECT_EQ(rec.events, (std::vector<std::string>{
                              "square 0 0 9000 9000", "marker top 0", "marker left 0", "clear",
                              "wait", "clear", "read Master", "point 4501 4499 blue",
                              "point 4502 4498 blue", "progress 0", "normal"}));

    // "Show Polygons" over the points; a zoom redraws only the outlines.
    command4(view);
    rec.events.clear();
    zoomIn(view);
    EXPECT_EQ(rec.events, (std::vector<std::string>{
                              "square 0 0 8000 8000", "marker top 0", "marker left 0", "clear",
                              "wait", "line 4001 3999 4002 3998 green",
                              "line 4002 3998 4001 3999 green", "read Master", "normal"}));
    EXPECT_EQ(sel.currentPolygon, 2);

    // "Clear screen" after "Show Polygons", then zoom: the canvas stays empty.
    command5(view);
    rec.events.clear();
    zoomIn(view);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"square 0 0 7000 7000", "marker top 0",
                                                    "marker left 0", "clear"}));
}

TEST_F(Drawing, ActivationSetsTheExtentWithoutApplyingTheSquare) {
    polygon(1, {1, 2}, {}, 0);
    state.viewExtent = 600;
    activate(state);
    EXPECT_EQ(state.viewExtent, 3000);
    EXPECT_TRUE(rec.events.empty());

    // The outline now lands with the 3000 offset on whatever square is there.
    sel.currentPolygon = 1;
    lines(view);
    EXPECT_EQ(rec.events.front(), "line 1501 1499 1502 1498 green");

    rec.events.clear();
    zoomIn(view);
    EXPECT_EQ(rec.events.front(), "square 0 0 2000 2000");
}

} // namespace

namespace {

// Hands every draw on to a canvas but does not let a command leave any out.
class EveryDraw final : public Surface {
public:
    explicit EveryDraw(CanvasModel& to) : to_(to) {}
    void clear() override { to_.clear(); }
    void applySquare(double l, double t, double r, double b) override {
        to_.applySquare(l, t, r, b);
    }
    void setPoint(float x, float y, Rgb c) override { to_.setPoint(x, y, c); }
    void drawLine(float x1, float y1, float x2, float y2, Rgb c) override {
        to_.drawLine(x1, y1, x2, y2, c);
    }

private:
    CanvasModel& to_;
};

// Master read as checked for every other polygon, to show whose answer
// each polygon's detail lines follow.
class Alternating final : public ViewHost {
public:
    bool detailedView() override { return ++asked % 2 == 0; }
    int asked = 0;
};

// A line as a surface was asked to draw it.
struct Line {
    float x1, y1, x2, y2;
    Rgb colour;
    bool operator==(const Line&) const = default;
    // Its pair of ends, either way round.
    auto pair() const {
        const std::pair a(x1, y1), b(x2, y2);
        return std::pair(std::min(a, b), std::max(a, b));
    }
};

// The parts a surface is handed, with draws still being made as the parts
// they come to.
std::vector<Surface::LineSetPart> partsOf(std::span<const Surface::LineSetPart> given) {
    if (given.size() == 1 && given[0].stream)
        return given[0].stream->parts();
    return {given.begin(), given.end()};
}

// Keeps the lines asked of it, in order; a surface that keeps only pixels
// when `onlyPixels`.
struct Lines final : Surface {
    bool onlyPixels = false;
    bool once = false; // paints once: takes parts that make their draws
    std::size_t madeParts = 0;
    bool streamed = false; // was handed draws still being made
    std::vector<Line> drawn;
    void clear() override { drawn.clear(); }
    void applySquare(double, double, double, double) override {}
    void setPoint(float, float, Rgb) override {}
    void drawLine(float x1, float y1, float x2, float y2, Rgb c) override {
        drawn.push_back({x1, y1, x2, y2, c});
    }
    // A part that makes its draws is made in stretches of many sizes, and
    // must say truly which colours it has none of.
    void drawLineSets(std::span<const LineSetPart> given, std::span<const Spot> at,
                      std::array<Rgb, 2> colours) override {
        streamed = streamed || (given.size() == 1 && given[0].stream);
        const auto parts = partsOf(given);
        for (const auto& part : parts) {
            if (part.table) {
                drawLineSet(part.table, at, colours);
                continue;
            }
            ++madeParts;
            auto draws = std::make_shared<PackedDrawTable>(part.count);
            for (std::size_t first = 0, n = 1; first < part.count; first += n, n = n * 3 % 1009 + 1)
                part.make(first, std::min(part.count, first + n), nullptr, draws->data() + first);
            std::array<bool, 2> in{false, false};
            for (const std::uint32_t d : *draws)
                in[d & 1] = true;
            EXPECT_EQ(in, part.inColour);
            drawLineSet(draws, at, colours);
        }
    }
    Keeps keeps() const override {
        return !onlyPixels ? Keeps::everyDraw : once ? Keeps::pixelsPaintedOnce : Keeps::pixels;
    }
};

// The last draw of each pair, in order.
std::vector<Line> lastDrawOfEachPair(const std::vector<Line>& drawn) {
    std::vector<Line> last;
    std::set<decltype(Line{}.pair())> seen;
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it)
        if (seen.insert(it->pair()).second)
            last.push_back(*it);
    std::reverse(last.begin(), last.end());
    return last;
}

// A document whose 32,767 vertices each lie at a place of their own, on a
// grid over the city; no polygons yet.
TerrainDocument everyVertexApart() {
    TerrainDocument doc;
    doc.vertexCount = 32767;
    for (int v = 1; v <= 32767; ++v) {
        doc.vertexX[v] = v % 181 * 17;
        doc.vertexY[v] = v / 181 * 17;
    }
    return doc;
}

// Show Polygons of a loaded document on `lines`, Master read as checked
// for every other polygon.
void showPolygons(const TerrainDocument& doc, Lines& lines) {
    Selection sel;
    sel.documentLoaded = true;
    ViewState st;
    Alternating host;
    command4({doc, sel, st, lines, host});
}

// Show Polygons of a document drawn three ways: every draw, then as the
// canvas takes it (only the pixels kept), then as a picture does (painted
// once, the parts that make their draws made); `want` is the last draw of
// each pair of every draw.
struct ThreeWays {
    explicit ThreeWays(const TerrainDocument& doc) {
        canvas.onlyPixels = made.onlyPixels = made.once = true;
        showPolygons(doc, every);
        want = lastDrawOfEachPair(every.drawn);
        showPolygons(doc, canvas);
        showPolygons(doc, made);
    }
    Lines every, canvas, made;
    std::vector<Line> want;
};

} // namespace

TEST(DrawingOnce, CanvasGetsThePixelsOfEveryDrawInOrder) {
    // Outlines that walk their rings again, pairs drawn both ways, repeats
    // across polygons in the other colour, negative and unset vertex numbers:
    // a canvas that keeps only pixels gets exactly what every draw gives.
    TerrainDocument doc;
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> coord(-4500, 4500), vertex(-3, 40), length(0, 3500);
    doc.vertexCount = 40;
    for (int k = 1; k <= 40; ++k) {
        doc.vertexX[k] = coord(rng);
        doc.vertexY[k] = coord(rng);
    }
    // Enough positions that the commands share the work between threads.
    doc.polygonCount = 80;
    for (int p = 1; p <= 80; ++p) {
        const int n = length(rng), m = length(rng);
        doc.polygonCounts[p] = {n, m};
        std::vector<std::int16_t> ring(std::size_t(1 + p % 5));
        for (auto& v : ring)
            v = static_cast<std::int16_t>(vertex(rng));
        for (int j = 1; j <= n + m - 3; ++j) // the last few positions stay unset
            doc.pointLists.set(p, j, ring[std::size_t(j) % ring.size()]);
    }

    struct Case {
        std::int32_t side;   // canvas pixels
        std::int32_t extent; // the city's lines run up to 1.5 (20, 60) thousand pixels
        std::vector<PxRect> areas;
    };
    const std::vector<Case> cases{
        {1500, 10000, {{0, 0, 1500, 1500}}},
        {20000,
         10000,
         {{0, 0, 1000, 1000}, {9500, 9500, 10500, 10500}, {3000, 15000, 4000, 16000}}},
        {20000, 3000, {{7000, 7000, 8000, 8000}, {0, 19000, 1000, 20000}}},
    };
    for (const Case& c : cases) {
        for (bool polygons : {false, true}) {
            CanvasModel once(c.side, c.side), every(c.side, c.side);
            EveryDraw all(every);
            Selection selOnce, selEvery;
            selOnce.documentLoaded = selEvery.documentLoaded = true;
            ViewState stOnce, stEvery;
            stOnce.viewExtent = stEvery.viewExtent = c.extent;
            Alternating hostOnce, hostEvery;
            const View a{doc, selOnce, stOnce, once, hostOnce};
            const View b{doc, selEvery, stEvery, all, hostEvery};
            for (const View* v : {&a, &b}) {
                v->canvas.applySquare(0, 0, c.extent, c.extent);
                polygonpoints(*v);
                if (polygons) {
                    command4(*v);
                    command4(*v); // again, over itself
                }
            }
            EXPECT_EQ(selOnce.currentPolygon, selEvery.currentPolygon);
            EXPECT_EQ(hostOnce.asked, hostEvery.asked);
            EXPECT_LT(once.displayList().stats().linesDrawn,
                      every.displayList().stats().linesDrawn + (polygons ? 0 : 1));
            for (const PxRect& area : c.areas) {
                const auto w = area.right - area.left, h = area.bottom - area.top;
                std::vector<std::uint32_t> got(std::size_t(w * h), 0), want(got.size(), 0);
                once.displayList().paintInto(area, got.data(), w);
                every.displayList().paintInto(area, want.data(), w);
                EXPECT_TRUE(got == want) << c.side << " " << c.extent << " " << polygons << " "
                                         << area.left << "," << area.top;
            }
        }
    }
}

TEST(DrawingOnce, KeepsTheLastDrawOfEveryPairWhereRowsRepeat) {
    // Rows that repeat with many periods (some a multiple of four, which the
    // detail lines skip by, some not), repeats that break off and start over
    // with another period, negative and unset vertex numbers, and rings that
    // run into the closing edge: a canvas that keeps only pixels must get
    // exactly the last draw of every pair, in the order of those last draws.
    TerrainDocument doc;
    doc.vertexCount = 60;
    for (int v = 1; v <= 60; ++v) { // every vertex at a place of its own
        doc.vertexX[v] = 37 * v;
        doc.vertexY[v] = 3000 - 53 * v;
    }
    std::mt19937 rng(11);
    const std::vector<int> periods{1, 2, 3, 4, 5, 7, 8, 12, 13, 16};
    doc.polygonCount = 90;
    for (int p = 1; p <= 90; ++p) {
        // Enough positions in all that the work is shared between threads.
        const int n = 40 + int(rng() % 2500), m = int(rng() % 3000);
        doc.polygonCounts[p] = {n, m};
        const int stored = p % 6 == 0 ? n + m - 7 : n + m; // some rows end early
        int j = 1;
        while (j <= stored) {
            // A stretch repeating a ring, then another.
            const int k = periods[rng() % periods.size()];
            std::vector<std::int16_t> ring(static_cast<std::size_t>(k));
            for (auto& v : ring)
                v = static_cast<std::int16_t>(int(rng() % 64) - 3);
            const int stretch = 1 + int(rng() % 700);
            for (int t = 0; t < stretch && j <= stored; ++t, ++j)
                doc.pointLists.set(p, j, ring[static_cast<std::size_t>(t % k)]);
        }
    }

    for (bool master : {false, true}) {
        Lines once, every;
        once.onlyPixels = true;
        Selection selOnce, selEvery;
        selOnce.documentLoaded = selEvery.documentLoaded = true;
        ViewState stOnce, stEvery;
        Alternating hostOnce, hostEvery;
        hostOnce.asked = hostEvery.asked = master ? 1 : 0;
        command4({doc, selOnce, stOnce, once, hostOnce});
        command4({doc, selEvery, stEvery, every, hostEvery});

        const std::vector<Line> want = lastDrawOfEachPair(every.drawn);
        ASSERT_GT(every.drawn.size(), 20 * want.size());
        EXPECT_TRUE(once.drawn == want) << master << ": " << once.drawn.size() << " lines drawn, "
                                        << want.size() << " wanted";
    }
}

TEST(DrawingOnce, StopsAtAChangeHoweverNearWhereTheRepeatIsFound) {
    // An outline and detail lines that each walk a ring round and round,
    // with one position changed, at every place in turn, in polygons drawn
    // detailed and not. The walk jumps over what repeats once it meets a
    // pair again, comparing many positions at once: it must stop at the
    // change wherever that lies, right next to where the repeat was found
    // or at any place within a comparison.
    // The rings are longer than a comparison is wide, as the lines of a
    // detail ring of five come round again every twenty positions.
    TerrainDocument doc = everyVertexApart();
    constexpr int n = 90, m = 110;
    doc.polygonCount = 2 * (n + m);
    for (int p = 1; p <= doc.polygonCount; ++p) {
        doc.polygonCounts[p] = {n, m};
        // Rings of its own, so that the walk meets their pairs afresh.
        const int changed = (p + 1) / 2, ring = 30 * p;
        for (int j = 1; j <= n + m; ++j)
            doc.pointLists.set(p, j, static_cast<std::int16_t>(j == changed ? 32000 - p
                                                                : j <= n  ? ring + j % 17
                                                                          : ring + 20 + j % 5));
    }
    Lines once, every;
    once.onlyPixels = true;
    showPolygons(doc, once);
    showPolygons(doc, every);
    const std::vector<Line> want = lastDrawOfEachPair(every.drawn);
    EXPECT_TRUE(once.drawn == want) << once.drawn.size() << " lines drawn, " << want.size()
                                    << " wanted";
}

TEST(DrawingOnce, OutlinesAllOverTheCityKeepEveryLastDraw) {
    // Outlines that join vertices at random, so that nearly every pair is
    // new, and some polygons that walk an earlier one's row again: past a
    // point repeats are no longer looked for and some hidden draws are
    // kept, but the last draw of every pair must still come last, in the
    // order of those last draws, in its colour.
    TerrainDocument doc = everyVertexApart();
    std::mt19937 rng(5);
    doc.polygonCount = 160;
    for (int p = 1; p <= 160; ++p) {
        const int n = 5000 + int(rng() % 1500), m = int(rng() % 400);
        doc.polygonCounts[p] = {n, m};
        const bool again = p > 1 && rng() % 8 == 0;
        const int stored = p % 7 == 0 ? n + m - 5 : n + m; // some rows end early
        for (int j = 1; j <= stored; ++j)
            doc.pointLists.set(p, j, again ? doc.pointLists.at(p - 1, j)
                                           : static_cast<std::int16_t>(1 + rng() % 32767));
    }
    Lines once, every, made;
    once.onlyPixels = made.onlyPixels = made.once = true;
    showPolygons(doc, once);
    showPolygons(doc, every);
    const auto want = lastDrawOfEachPair(every.drawn);
    ASSERT_GT(want.size(), 500000u);
    EXPECT_GT(once.drawn.size(), want.size()); // hidden draws kept
    EXPECT_LT(once.drawn.size(), every.drawn.size());
    EXPECT_TRUE(lastDrawOfEachPair(once.drawn) == want);
    // A surface that paints once gets the same last draws, the polygons
    // handed over whole making theirs as they are painted; it gives up
    // looking up pairs sooner, so it gets more hidden ones.
    showPolygons(doc, made);
    EXPECT_EQ(made.madeParts, 1u);
    EXPECT_GT(made.drawn.size(), once.drawn.size());
    EXPECT_LT(made.drawn.size(), every.drawn.size());
    EXPECT_TRUE(lastDrawOfEachPair(made.drawn) == want);
}

TEST(DrawingOnce, RingsOfNewPairsWalkedAgainKeepEveryLastDraw) {
    // Each polygon walks a ring of its own, of vertices from all over the
    // city, a few times round, outline and detail lines alike; now and then
    // one walks the ring of a polygon far before it. Nearly every pair that
    // the walk does not find again in its own ring is new: the canvas and a
    // surface that paints once stop looking pairs up, but still hand over
    // each ring once rather than every time round. Where the rings never
    // close (every position a vertex of its own), nothing repeats at all,
    // and the walk itself is given up: a surface that paints once gets the
    // polygons not walked made as they are painted, as one part. Either way
    // the last draws must be those of every draw, in their order.
    for (const bool rings : {true, false}) {
        TerrainDocument doc = everyVertexApart();
        std::mt19937 rng(17);
        doc.polygonCount = 200;
        // An outline's ring and a detail lines' ring for each polygon.
        std::vector<std::array<std::vector<std::int16_t>, 2>> ring(201);
        for (int p = 1; p <= 200; ++p) {
            auto& [outline, detail] = ring[std::size_t(p)];
            if (p % 40 == 0 && p > 50) {
                ring[std::size_t(p)] = ring[std::size_t(p - 50)];
            } else {
                for (auto* r : {&outline, &detail}) {
                    r->resize(400 + rng() % 400);
                    for (auto& v : *r)
                        v = static_cast<std::int16_t>(1 + rng() % 32767);
                }
            }
            const int n = int(outline.size()) * 3 + int(rng() % 5), m = int(detail.size()) * 2 + 1;
            doc.polygonCounts[p] = {n, m};
            const auto at = [&](const std::vector<std::int16_t>& r, int j) {
                return rings ? r[std::size_t(j - 1) % r.size()]
                             : static_cast<std::int16_t>(1 + rng() % 32767);
            };
            for (int j = 1; j <= n; ++j)
                doc.pointLists.set(p, j, at(outline, j));
            for (int j = 1; j <= m; ++j)
                doc.pointLists.set(p, n + j, at(detail, j));
        }
        const ThreeWays drawn(doc);
        const auto& [every, canvas, made, want] = drawn;
        ASSERT_GT(want.size(), 150000u);
        if (rings) {
            ASSERT_GT(every.drawn.size(), 2 * want.size());
            EXPECT_EQ(made.madeParts, 0u);
            for (const Lines* got : {&canvas, &made}) {
                EXPECT_GT(got->drawn.size(), want.size()); // the far rings' repeats kept
                EXPECT_LT(got->drawn.size(), want.size() + want.size() / 4);
            }
        } else {
            EXPECT_EQ(made.madeParts, 1u);
        }
        for (const Lines* got : {&canvas, &made})
            EXPECT_TRUE(lastDrawOfEachPair(got->drawn) == want) << rings;
    }
}

TEST(DrawingOnce, RingsWalkedOnceAndAHalfByManyPolygonsKeepEveryLastDraw) {
    // Each of 200 polygons walks a ring of 2800 vertices of its own one and
    // a half times round: a third of the draws repeat, over more than half a
    // million pairs. A surface that paints once stops looking pairs up
    // partway (from 2^16 pairs it asks for more repeats than that);
    // the canvas goes on. Both must get the last draw of every pair.
    TerrainDocument doc = everyVertexApart();
    std::mt19937 rng(31);
    doc.polygonCount = 200;
    for (int p = 1; p <= 200; ++p) {
        std::vector<std::int16_t> ring(2800);
        for (auto& v : ring)
            v = static_cast<std::int16_t>(1 + rng() % 32767);
        const int n = 4200;
        doc.polygonCounts[p] = {n, 2};
        for (int j = 1; j <= n; ++j)
            doc.pointLists.set(p, j, ring[std::size_t(j - 1) % ring.size()]);
    }
    const ThreeWays drawn(doc);
    const auto& [every, canvas, made, want] = drawn;
    ASSERT_GT(want.size(), 540000u);
    EXPECT_GT(made.drawn.size(), canvas.drawn.size()); // stopped sooner
    for (const Lines* got : {&canvas, &made})
        EXPECT_TRUE(lastDrawOfEachPair(got->drawn) == want) << got->drawn.size();
}

TEST(DrawingOnce, AWalkThatGoesOnBesideThePaintingKeepsEveryLastDraw) {
    // 400 polygons walk 40 rings of 2000 vertices, ten polygons a ring, each
    // from a place of its own: nine draws in ten repeat, so a surface that
    // paints once goes on looking pairs up past 2^16 of them, on a second
    // thread, while the surface paints the draws as they come. It must get
    // the last draw of every pair all the same.
    TerrainDocument doc = everyVertexApart();
    std::mt19937 rng(37);
    std::vector<std::vector<std::int16_t>> rings(40, std::vector<std::int16_t>(2000));
    for (auto& ring : rings)
        for (auto& v : ring)
            v = static_cast<std::int16_t>(1 + rng() % 32767);
    doc.polygonCount = 400;
    for (int p = 1; p <= 400; ++p) {
        const auto& ring = rings[std::size_t(p - 1) / 10];
        const std::size_t start = rng() % ring.size();
        doc.polygonCounts[p] = {2000, 2};
        for (int j = 1; j <= 2000; ++j)
            doc.pointLists.set(p, j, ring[(start + std::size_t(j)) % ring.size()]);
    }
    const ThreeWays drawn(doc);
    const auto& [every, canvas, made, want] = drawn;
    ASSERT_GT(want.size(), 70000u);
    EXPECT_EQ(made.streamed, twoCores());
    for (const Lines* got : {&canvas, &made})
        EXPECT_TRUE(lastDrawOfEachPair(got->drawn) == want) << got->drawn.size();
}

TEST(DrawingOnce, RingsSharedAtOtherPlacesKeepEveryLastDraw) {
    // A few rings, of two vertices up to more than a row holds, walked by
    // the outlines and the detail lines of many polygons, each from a place
    // of its own, some of them backwards, with rows of many lengths (so that
    // the positions the detail lines leave out fall at every place of a
    // ring), some rows ending early and a few positions changed. The walk
    // leaps over what it met in other polygons' rows: it must still keep
    // the last draw of every pair, and only those.
    TerrainDocument doc = everyVertexApart();
    std::mt19937 rng(23);
    std::vector<std::vector<std::int16_t>> rings;
    for (const int size : {2, 3, 5, 8, 97, 640, 2500}) {
        rings.emplace_back(std::size_t(size));
        for (auto& v : rings.back())
            v = static_cast<std::int16_t>(1 + rng() % 32000);
    }
    doc.polygonCount = 160;
    for (int p = 1; p <= 160; ++p) {
        const int n = 20 + int(rng() % 1200), m = 6 + int(rng() % 1300);
        doc.polygonCounts[p] = {n, m};
        const int stored = p % 9 == 0 ? n + m - int(rng() % 40) : n + m;
        for (const bool detail : {false, true}) {
            const auto& ring = rings[rng() % rings.size()];
            const auto size = static_cast<int>(ring.size());
            const int start = int(rng() % std::size_t(size)), way = rng() % 4 == 0 ? -1 : 1;
            const int from = detail ? n + 1 : 1, to = std::min(detail ? n + m : n, stored);
            for (int j = from; j <= to; ++j) {
                const int at = ((start + way * (j - from)) % size + size) % size;
                doc.pointLists.set(p, j, ring[std::size_t(at)]);
            }
        }
        if (p % 7 == 0) // a break in the ring somewhere
            doc.pointLists.set(p, 1 + int(rng() % std::size_t(stored)), 32001);
    }
    const ThreeWays drawn(doc);
    const auto& [every, canvas, made, want] = drawn;
    ASSERT_GT(every.drawn.size(), 20 * want.size());
    EXPECT_EQ(made.madeParts, 0u);
    for (const Lines* got : {&canvas, &made})
        EXPECT_TRUE(got->drawn == want) << got->drawn.size() << " lines drawn, " << want.size()
                                        << " wanted";
}

TEST(DrawingOnce, MadePartsLeaveOutTheDrawsBetweenPassedOverPoints) {
    // A surface that paints once may ask a part that makes its draws to
    // leave out those whose ends are both points it passes over: outline
    // edges, closing edges and detail lines alike, over rows that end early
    // or hold vertex numbers out of range, in stretches of many sizes.
    struct PassOver final : Surface {
        std::size_t madeParts = 0;
        void clear() override {}
        void applySquare(double, double, double, double) override {}
        void setPoint(float, float, Rgb) override {}
        void drawLine(float, float, float, float, Rgb) override {}
        void drawLineSets(std::span<const LineSetPart> given, std::span<const Spot>,
                          std::array<Rgb, 2>) override {
            const auto parts = partsOf(given);
            std::mt19937 rng(23);
            for (const auto& part : parts) {
                if (part.table)
                    continue;
                ++madeParts;
                std::vector<std::uint32_t> every(part.count);
                ASSERT_EQ(part.make(0, part.count, nullptr, every.data()), part.count);
                for (const int share : {0, 1, 2, 3}) { // of four points passed over
                    std::vector<std::uint8_t> passOver(kPackedPoints);
                    for (auto& k : passOver)
                        k = int(rng() % 4) < share ? 1 : 0;
                    passOver[0] = share > 0; // where the out-of-range numbers go
                    std::vector<std::uint32_t> want, got(part.count);
                    for (const std::uint32_t d : every)
                        if (!(passOver[d >> 16] && passOver[(d >> 1) & 0x7FFF]))
                            want.push_back(d);
                    std::size_t kept = 0;
                    for (std::size_t first = 0, n = 1; first < part.count;
                         first += n, n = n * 7 % 20011 + 1)
                        kept += part.make(first, std::min(part.count, first + n), passOver.data(),
                                          got.data() + kept);
                    got.resize(kept);
                    EXPECT_TRUE(got == want) << share << ": " << kept << " kept, "
                                             << want.size() << " wanted";
                    if (share == 3) {
                        EXPECT_LT(want.size(), every.size() / 2);
                    }
                }
            }
        }
        Keeps keeps() const override { return Keeps::pixelsPaintedOnce; }
    };
    TerrainDocument doc = everyVertexApart();
    std::mt19937 rng(29);
    doc.polygonCount = 40;
    for (int p = 1; p <= 40; ++p) {
        const int n = 2000 + int(rng() % 3000), m = int(rng() % 2000);
        doc.polygonCounts[p] = {n, m};
        const int stored = p % 5 == 0 ? n + m - 9 : n + m; // some rows end early
        for (int j = 1; j <= stored; ++j)
            doc.pointLists.set(p, j,
                               static_cast<std::int16_t>(j % 97 == 0 ? -5 : 1 + rng() % 32767));
    }
    PassOver surface;
    Selection sel;
    sel.documentLoaded = true;
    ViewState st;
    Alternating host;
    command4({doc, sel, st, surface, host});
    EXPECT_GT(surface.madeParts, 0u);
}


TEST(DrawingOnce, ShowPolygonsAgainAfterTheDocumentChanges) {
    // Show Polygons on one document, then again after each kind of change:
    // every time a canvas that keeps only pixels gets the lines that a fresh
    // copy of the document, never drawn before, gives.
    struct Master final : ViewHost {
        bool checked = false;
        bool detailedView() override { return checked; }
    };
    const auto showPolygons = [](const TerrainDocument& d, bool detailed) {
        Lines lines;
        lines.onlyPixels = true;
        Selection sel;
        sel.documentLoaded = true;
        ViewState st;
        Master master;
        master.checked = detailed;
        command4({d, sel, st, lines, master});
        return lines.drawn;
    };

    TerrainDocument doc;
    doc.vertexCount = 30;
    for (int v = 1; v <= 30; ++v) {
        doc.vertexX[v] = 91 * v;
        doc.vertexY[v] = 2800 - 67 * v;
    }
    doc.polygonCount = 40;
    for (int p = 1; p <= 40; ++p) {
        doc.polygonCounts[p] = {20 + p, 30};
        for (int j = 1; j <= 50 + p; ++j)
            doc.pointLists.set(p, j, static_cast<std::int16_t>(1 + (p * 7 + j * j) % 30));
    }
    TerrainDocument other = doc;
    other.pointLists.set(3, 5, 29);
    other.polygonCounts[9] = {4, 2};

    struct Change {
        const char* what;
        std::function<void(TerrainDocument&)> apply;
        bool detailed;
    };
    const std::vector<Change> changes{
        {"nothing", [](TerrainDocument&) {}, false},
        {"Master checked", [](TerrainDocument&) {}, true},
        // The last polygon's lines are drawn last: a change to them shows.
        {"a position set", [](TerrainDocument& d) { d.pointLists.set(40, 3, 12); }, true},
        {"a row grown", [](TerrainDocument& d) { d.pointLists.set(40, 80, 5); }, true},
        {"an outline count", [](TerrainDocument& d) { d.polygonCounts[40].outlineCount = 3; }, true},
        {"a detail count", [](TerrainDocument& d) { d.polygonCounts[40].attributeCount = 9; }, true},
        {"fewer polygons", [](TerrainDocument& d) { d.polygonCount = 25; }, true},
        {"a vertex moved", [](TerrainDocument& d) { d.vertexX[4] += 500; }, true},
        {"another document", [&](TerrainDocument& d) { d = other; }, true},
        {"Master unchecked", [](TerrainDocument&) {}, false},
        {"the lists cleared", [](TerrainDocument& d) { d.pointLists.clear(); }, false},
    };
    bool detailed = false;
    for (const Change& c : changes) {
        const auto before = showPolygons(doc, detailed);
        c.apply(doc);
        detailed = c.detailed;
        const auto after = showPolygons(doc, detailed);
        const TerrainDocument fresh = doc;
        EXPECT_EQ(after, showPolygons(fresh, detailed)) << c.what;
        EXPECT_EQ(after == before, std::string(c.what) == "nothing") << c.what;
    }
}
