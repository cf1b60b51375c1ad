// SPDX-License-Identifier: MIT
// Painting one frame of the viewport (641 x 489 pixels) from the canvas's
// display list, culled to the cells on screen, as the editor paints it;
// building the list (the drawing commands); and one zoom step. Inputs:
// samples/large.psdl itself (50,000 vertices, 2,000 polygons), and two
// capacity files from our generator (2,000 polygons x 7,000 positions):
// "stress", whose outlines join neighbouring vertices,
// "longlines", whose outlines join vertices from all over the city,
// "varied", whose detail lines do too, some 770,000 of them distinct, and
// "scattered", whose every position is a vertex from anywhere in the city:
// some twelve million distinct lines; "corner", the shape sweep's first
// extreme (bench/tools/shape_sweep.sh): 2,000 rings of up to 7,000
// vertices shared by the polygons at offsets of their own, the city moved
// 9,000 units so that it fills one corner of the whole-city picture; and
// "rings", the sweep's shape whose frames and zoom steps take the longest:
// 997 shared rings of up to 7,000 (seed 20 of `shape_sweep.sh 16 13`).
//
// `Picture/…` is the drawing that `psdl render` makes of each mode: the
// whole city on a picture of 1024 x 1024 pixels that sets each pixel once,
// on a copy of the document that was never drawn, as a fresh process has.
//
// Frames: "centre" is where the scroll bars leave the canvas after loading
// (a street or empty ground: nearly nothing is drawn there); "dense" is
// centred on the cell of the canvas (256 pixels a side) that the most
// vertices fall on, found in one pass over them; "blocks" is the middle of
// the city drawn at extent 400000, where the viewport shows some twenty whole
// blocks.
// Each frame reports the pixels it painted (`pixels`).

#include "display_list_painter.h"
#include "drawing.h"
#include "drawing_modes.h"
#include "picture_surface.h"
#include "psdl_reader.h"
#include "terrain_generator.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>

using namespace quenmarsh;
using namespace quenmarsh::bench;

namespace {

constexpr int kViewportW = 641;
constexpr int kViewportH = 489;
// An extent at which the viewport holds whole blocks of the city.
constexpr std::int32_t kBlocksExtent = 400000;

enum class Input { Large, Stress, LongLines, Varied, Scattered, Corner, Rings };
const char* name(Input in) {
    switch (in) {
    case Input::Large:
        return "large";
    case Input::Stress:
        return "stress";
    case Input::LongLines:
        return "longlines";
    case Input::Varied:
        return "varied";
    case Input::Scattered:
        return "scattered";
    case Input::Corner:
        return "corner";
    case Input::Rings:
        return "rings";
    }
    return "";
}

std::vector<std::uint8_t> inputBytes(Input in) {
    if (in == Input::Large) {
        std::ifstream f(QUENMARSH_LARGE_SAMPLE, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    // As the README makes the stress file.
    GeneratorOptions o;
    o.vertices = 50000;
    o.polygons = 2000;
    o.textures = 40;
    o.seed = in == Input::Corner ? 1 : in == Input::Rings ? 20 : 3;
    o.fillPointLists = true;
    o.longLines = in == Input::LongLines || in == Input::Varied;
    if (in == Input::Varied)
        o.detailRing = 500;
    o.scattered = in == Input::Scattered;
    if (in == Input::Corner) {
        o.sharedRings = 2000;
        o.sharedRingSize = 7000;
        o.shift = 9000;
    }
    if (in == Input::Rings) {
        o.sharedRings = 997;
        o.sharedRingSize = 7000;
    }
    return generateTerrain(o);
}

const TerrainDocument& input(Input in) {
    static std::map<Input, std::unique_ptr<TerrainDocument>> cache;
    auto& slot = cache[in];
    if (!slot) {
        slot = std::make_unique<TerrainDocument>();
        LoadOptions lo;
        lo.buildRows = false;
        if (!readTerrain(inputBytes(in), *slot, lo).ok()) {
            std::fprintf(stderr, "%s did not load\n", name(in));
            std::abort();
        }
    }
    return *slot;
}

// The canvas as the editor has it: 3000 x 3000 viewport units over a
// 641 x 489 pixel viewport.
view::CanvasModel editorCanvas() {
    const auto s = view::viewportPixelScale(kViewportW, kViewportH);
    return view::CanvasModel(
        static_cast<std::int32_t>(view::unitsToPixels(view::kCanvasSide, s.x)),
        static_cast<std::int32_t>(view::unitsToPixels(view::kCanvasSide, s.y)));
}

// What the user sees after loading and then choosing the mode; at another
// extent than the load's, the zoom's redraw at that extent.
void draw(const TerrainDocument& doc, Mode m, view::CanvasModel& canvas, view::ViewState& state,
          std::int32_t extent = view::kExtentAfterLoad) {
    Selection sel;
    sel.documentLoaded = true;
    Host host;
    host.master = detailed(m);
    view::View v{doc, sel, state, canvas, host};
    view::startLoading(state);
    view::finishLoading(v);
    if (extent != state.viewExtent) {
        state.viewExtent = extent;
        canvas.applySquare(0, 0, extent, extent);
        canvas.clear();
        view::polygonpoints(v);
    }
    if (m == Mode::VertexPoints)
        view::command8(v);
    if (m == Mode::Polygons || m == Mode::PolygonsDetailed)
        view::command4(v); // over the polygon points, as after loading
}

enum class Frame { Centre, Dense, Blocks };
const char* name(Frame f) {
    switch (f) {
    case Frame::Centre:
        return "centre";
    case Frame::Dense:
        return "dense";
    case Frame::Blocks:
        return "blocks";
    }
    return "";
}

struct Scene {
    view::CanvasModel canvas;
    QRect area;
};

const Scene& scene(Input in, Mode m, Frame f) {
    static std::string key;
    static std::unique_ptr<Scene> current;
    const std::string k = std::string(name(in)) + name(m) + name(f);
    if (key == k)
        return *current;
    current.reset(); // one at a time: the capacity lists are large
    current = std::make_unique<Scene>(Scene{editorCanvas(), {}});
    view::ViewState state;
    draw(input(in), m, current->canvas, state,
         f == Frame::Blocks ? kBlocksExtent : view::kExtentAfterLoad);
    key = k;

    const auto s = view::viewportPixelScale(kViewportW, kViewportH);
    if (f == Frame::Centre) {
        // Where the bars leave the canvas after set-up.
        const auto bars = view::scrollsetup(view::kViewportWidth, view::kViewportHeight,
                                            view::kCanvasSide, view::kCanvasSide);
        current->area =
            QRect(int(-view::unitsToPixels(bars.hbar.value, s.x)),
                  int(-view::unitsToPixels(bars.vbar.value, s.y)), kViewportW, kViewportH);
    } else if (f == Frame::Blocks) {
        // Centred on the world's origin.
        const auto& c = current->canvas;
        const auto o = view::mappedVertex(input(in), 0, kBlocksExtent);
        current->area = QRect(int(c.toPixelX(o.x)) - kViewportW / 2,
                              int(c.toPixelY(o.y)) - kViewportH / 2, kViewportW, kViewportH);
    } else {
        // The viewport centred on the cell of the canvas that the most
        // vertices fall on.
        const auto& doc = input(in);
        const auto& c = current->canvas;
        constexpr int kShift = view::DisplayList::kCellShift;
        std::map<std::pair<std::int64_t, std::int64_t>, std::uint64_t> load;
        for (std::int64_t v = 1; v <= doc.vertexCount; ++v) {
            const auto p = view::mappedVertex(doc, v, view::kExtentAfterLoad);
            const std::int64_t x = view::nearestPixel(c.toPixelX(p.x));
            const std::int64_t y = view::nearestPixel(c.toPixelY(p.y));
            if (x >= 0 && y >= 0 && x < c.pixelWidth() && y < c.pixelHeight())
                ++load[{x >> kShift << kShift, y >> kShift << kShift}];
        }
        std::pair<std::int64_t, std::int64_t> best{};
        std::uint64_t most = 0;
        for (const auto& [cell, n] : load)
            if (n > most)
                most = n, best = cell;
        current->area = QRect(int(best.first + 128 - kViewportW / 2),
                              int(best.second + 128 - kViewportH / 2), kViewportW, kViewportH);
    }
    return *current;
}

void counters(benchmark::State& st, const view::DisplayList& list) {
    const auto s = list.stats();
    st.counters["points_drawn"] = double(s.pointsDrawn);
    st.counters["points_kept"] = double(s.pointsKept);
    st.counters["lines_drawn"] = double(s.linesDrawn);
    st.counters["lines_kept"] = double(s.linesKept);
    st.counters["line_refs"] = double(s.lineRefs);
    st.counters["runs"] = double(s.runs);
    st.counters["list_MiB"] = double(s.bytes) / (1024.0 * 1024.0);
}

void paintFrame(benchmark::State& st, Input in, Mode m, Frame f) {
    const Scene& sc = scene(in, m, f);
    const QRect area = sc.area;
    QImage frame(kViewportW, kViewportH, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : st) {
        QPainter p(&frame);
        p.fillRect(frame.rect(), Qt::white);
        p.translate(-area.topLeft());
        shell::paintDisplayList(p, sc.canvas.displayList(), area);
        p.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    counters(st, sc.canvas.displayList());
    std::int64_t painted = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            painted += frame.pixel(x, y) != qRgb(255, 255, 255);
    st.counters["pixels"] = double(painted);
}

// A redraw as the editor makes it: on its one canvas, cleared. With
// `firstTime`, on a new canvas and a copy of the document that was never
// drawn: what the first drawing after opening a file costs, before anything
// worked out for the document or memory the canvas holds can serve again.
void drawList(benchmark::State& st, Input in, Mode m, bool firstTime) {
    std::unique_ptr<TerrainDocument> copy;
    view::CanvasModel kept = editorCanvas();
    // The editor's one view state, which keeps what a redraw can use again.
    view::ViewState keptState;
    if (!firstTime) {
        // The drawing before this redraw, which leaves the canvas its memory.
        draw(input(in), m, kept, keptState);
    }
    for (auto _ : st) {
        st.PauseTiming();
        if (firstTime)
            copy = std::make_unique<TerrainDocument>(input(in));
        const TerrainDocument& doc = firstTime ? *copy : input(in);
        st.ResumeTiming();
        view::CanvasModel fresh = firstTime ? editorCanvas() : view::CanvasModel();
        view::CanvasModel& canvas = firstTime ? fresh : kept;
        view::ViewState freshState;
        draw(doc, m, canvas, firstTime ? freshState : keptState);
        st.PauseTiming();
        counters(st, canvas.displayList());
        canvas.clear();
        copy.reset();
        st.ResumeTiming();
    }
}

// One drawing of the mode on a picture as `psdl render` makes it, on a
// fresh copy of the document.
void drawPicture(benchmark::State& st, Input in, Mode m) {
    std::unique_ptr<TerrainDocument> copy;
    std::int64_t set = 0;
    for (auto _ : st) {
        st.PauseTiming();
        copy = std::make_unique<TerrainDocument>(input(in));
        st.ResumeTiming();
        view::PictureSurface picture(1024, 1024, view::rgb(255, 255, 255));
        Selection sel;
        sel.documentLoaded = true;
        view::ViewState state;
        state.viewExtent = static_cast<std::int32_t>(view::fittingExtent(*copy));
        Host host;
        host.master = detailed(m);
        const view::View v{*copy, sel, state, picture, host};
        picture.applySquare(0, 0, state.viewExtent, state.viewExtent);
        if (m == Mode::VertexPoints)
            view::command8(v);
        else if (m == Mode::PolygonPoints || m == Mode::PolygonPointsDetailed)
            view::command7(v);
        else
            view::command4(v);
        const auto& indices = picture.indices();
        st.PauseTiming();
        set = std::count_if(indices.begin(), indices.end(), [](std::uint8_t i) { return i != 0; });
        copy.reset();
        st.ResumeTiming();
    }
    st.counters["pixels"] = double(set);
}

// Zoom in, then out, and so on: each step applies the square, clears, redraws
// the mode and paints the frame at the centre.
void zoomStep(benchmark::State& st, Input in, Mode m) {
    const auto& doc = input(in);
    view::CanvasModel canvas = editorCanvas();
    view::ViewState state;
    draw(doc, m, canvas, state);
    Selection sel;
    sel.documentLoaded = true;
    Host host;
    host.master = detailed(m);
    view::View v{doc, sel, state, canvas, host};
    const QRect area = scene(in, m, Frame::Centre).area;
    QImage frame(kViewportW, kViewportH, QImage::Format_ARGB32_Premultiplied);
    bool in_ = true;
    for (auto _ : st) {
        if (in_)
            view::zoomIn(v);
        else
            view::zoomOut(v);
        in_ = !in_;
        QPainter p(&frame);
        p.fillRect(frame.rect(), Qt::white);
        p.translate(-area.topLeft());
        shell::paintDisplayList(p, canvas.displayList(), area);
        p.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    counters(st, canvas.displayList());
}

void registerAll() {
    for (Input in : {Input::Large, Input::Stress, Input::LongLines, Input::Varied,
                     Input::Scattered, Input::Corner, Input::Rings}) {
        const std::string file = name(in);
        const bool capacity = in != Input::Large;
        for (Mode m : kModes) {
            benchmark::RegisterBenchmark(("Draw/" + file + "/" + name(m)).c_str(),
                                         [=](benchmark::State& st) { drawList(st, in, m, false); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(capacity ? 3 : 5)
                ->ReportAggregatesOnly(true);
            if (m == Mode::Polygons || m == Mode::PolygonsDetailed)
                benchmark::RegisterBenchmark(
                    ("FirstDraw/" + file + "/" + name(m)).c_str(),
                    [=](benchmark::State& st) { drawList(st, in, m, true); })
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1)
                    ->Repetitions(capacity ? 3 : 5)
                    ->ReportAggregatesOnly(true);
            for (Frame f : {Frame::Centre, Frame::Dense, Frame::Blocks})
                benchmark::RegisterBenchmark(
                    ("Paint/" + file + "/" + name(m) + "/" + name(f) + "/culled").c_str(),
                    [=](benchmark::State& st) { paintFrame(st, in, m, f); })
                    ->Unit(benchmark::kMicrosecond);
        }
        for (Mode m : kModes)
            benchmark::RegisterBenchmark(("Picture/" + file + "/" + name(m)).c_str(),
                                         [=](benchmark::State& st) { drawPicture(st, in, m); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(capacity ? 5 : 10)
                ->ReportAggregatesOnly(true);
        for (Mode m : kModes)
            benchmark::RegisterBenchmark(("ZoomStep/" + file + "/" + name(m)).c_str(),
                                         [=](benchmark::State& st) { zoomStep(st, in, m); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(capacity ? 4 : 10)
                ->ReportAggregatesOnly(true);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
