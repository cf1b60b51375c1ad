// Painting one frame of the viewport (641 x 489 pixels) from the canvas's
// display list, culled to the cells on screen, beside painting the whole
// list and letting Qt clip; building the list (the drawing commands); and one
// zoom step. Inputs come from our generator: the large sample (50,000
// vertices, 2,000 polygons) and the capacity stress layout (2,000 polygons x
// 7,000 positions).

#include "display_list_painter.h"
#include "drawing.h"
#include "psdl_reader.h"
#include "terrain_generator.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

using namespace quenmarsh;

namespace {

constexpr int kViewportW = 641;
constexpr int kViewportH = 489;

struct Input {
    TerrainDocument doc;
};

const Input& input(bool stress) {
    static std::map<bool, std::unique_ptr<Input>> cache;
    auto& slot = cache[stress];
    if (!slot) {
        slot = std::make_unique<Input>();
        GeneratorOptions o;
        o.vertices = 50000;
        o.polygons = 2000;
        o.textures = 40;
        o.seed = 1;
        o.fillPointLists = stress;
        const auto bytes = generateTerrain(o);
        LoadOptions lo;
        lo.buildRows = false;
        if (!readTerrain(bytes, slot->doc, lo).ok()) {
            std::fprintf(stderr, "generated file did not load\n");
            std::abort();
        }
    }
    return *slot;
}

enum class Mode { VertexPoints, PolygonPoints, PolygonPointsDetailed, Polygons, PolygonsDetailed };
const char* name(Mode m) {
    switch (m) {
    case Mode::VertexPoints:
        return "vertex-points";
    case Mode::PolygonPoints:
        return "polygon-points";
    case Mode::PolygonPointsDetailed:
        return "polygon-points-detailed";
    case Mode::Polygons:
        return "show-polygons";
    case Mode::PolygonsDetailed:
        return "show-polygons-detailed";
    }
    return "";
}
bool detailed(Mode m) {
    return m == Mode::PolygonPointsDetailed || m == Mode::PolygonsDetailed;
}

struct Host final : view::ViewHost {
    bool master = false;
    bool detailedView() override { return master; }
};

// The canvas as the editor has it: 3000 x 3000 viewport units over a
// 641 x 489 pixel viewport.
view::CanvasModel editorCanvas() {
    const auto s = view::viewportPixelScale(kViewportW, kViewportH);
    return view::CanvasModel(
        static_cast<std::int32_t>(view::unitsToPixels(view::kCanvasSide, s.x)),
        static_cast<std::int32_t>(view::unitsToPixels(view::kCanvasSide, s.y)));
}

// What the user sees after loading and then choosing the mode.
void draw(const TerrainDocument& doc, Mode m, view::CanvasModel& canvas, view::ViewState& state) {
    Selection sel;
    sel.documentLoaded = true;
    Host host;
    host.master = detailed(m);
    view::View v{doc, sel, state, canvas, host};
    view::startLoading(state);
    view::finishLoading(v);
    if (m == Mode::VertexPoints)
        view::command8(v);
    if (m == Mode::Polygons || m == Mode::PolygonsDetailed)
        view::command4(v); // over the polygon points, as after loading
}

struct Scene {
    view::CanvasModel canvas;
    QRect centre;
    QRect dense;
};

const Scene& scene(bool stress, Mode m) {
    static std::string key;
    static std::unique_ptr<Scene> current;
    const std::string k = std::to_string(stress) + name(m);
    if (key == k)
        return *current;
    current.reset(); // one at a time: the stress lists are large
    current = std::make_unique<Scene>(Scene{editorCanvas(), {}, {}});
    view::ViewState state;
    draw(input(stress).doc, m, current->canvas, state);
    key = k;

    // Centre: where the bars leave the canvas after set-up.
    const auto s = view::viewportPixelScale(kViewportW, kViewportH);
    const auto bars = view::scrollsetup(view::kViewportWidth, view::kViewportHeight,
                                        view::kCanvasSide, view::kCanvasSide);
    current->centre =
        QRect(int(-view::unitsToPixels(bars.hbar.value, s.x)),
              int(-view::unitsToPixels(bars.vbar.value, s.y)), kViewportW, kViewportH);
    // Dense spot: the viewport centred on the cell that holds the most.
    std::map<std::pair<std::int64_t, std::int64_t>, std::uint64_t> load;
    current->canvas.displayList().forEachRun(
        [&](const view::PxRect& clip, const view::DisplayList::Run& run) {
            auto& n = load[{clip.left, clip.top}];
            run.forEachPoint([&](std::int32_t, std::int32_t) { ++n; });
            run.forEachLine([&](std::uint32_t, const view::PxLine&) { n += 16; });
        });
    std::pair<std::int64_t, std::int64_t> best{};
    std::uint64_t most = 0;
    for (const auto& [cell, n] : load)
        if (n > most)
            most = n, best = cell;
    current->dense = QRect(int(best.first + 128 - kViewportW / 2),
                           int(best.second + 128 - kViewportH / 2), kViewportW, kViewportH);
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

void paintFrame(benchmark::State& st, bool stress, Mode m, bool dense, bool culled) {
    const Scene& sc = scene(stress, m);
    const QRect area = dense ? sc.dense : sc.centre;
    QImage frame(kViewportW, kViewportH, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : st) {
        QPainter p(&frame);
        p.fillRect(frame.rect(), Qt::white);
        p.translate(-area.topLeft());
        if (culled)
            shell::paintDisplayList(p, sc.canvas.displayList(), area);
        else
            shell::paintDisplayListUnculled(p, sc.canvas.displayList());
        p.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    counters(st, sc.canvas.displayList());
}

void drawList(benchmark::State& st, bool stress, Mode m) {
    const auto& doc = input(stress).doc;
    for (auto _ : st) {
        view::CanvasModel canvas = editorCanvas();
        view::ViewState state;
        draw(doc, m, canvas, state);
        st.PauseTiming();
        counters(st, canvas.displayList());
        canvas.clear();
        st.ResumeTiming();
    }
}

// Zoom in, then out, and so on: each step applies the square, clears, redraws
// the mode and paints the frame at the centre.
void zoomStep(benchmark::State& st, Mode m) {
    const auto& doc = input(false).doc;
    view::CanvasModel canvas = editorCanvas();
    view::ViewState state;
    draw(doc, m, canvas, state);
    Selection sel;
    sel.documentLoaded = true;
    Host host;
    host.master = detailed(m);
    view::View v{doc, sel, state, canvas, host};
    const QRect area = scene(false, m).centre;
    QImage frame(kViewportW, kViewportH, QImage::Format_ARGB32_Premultiplied);
    bool in = true;
    for (auto _ : st) {
        if (in)
            view::zoomIn(v);
        else
            view::zoomOut(v);
        in = !in;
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
    const Mode modes[] = {Mode::VertexPoints, Mode::PolygonPoints, Mode::PolygonPointsDetailed,
                          Mode::Polygons, Mode::PolygonsDetailed};
    for (bool stress : {false, true}) {
        const std::string in = stress ? "stress" : "large";
        for (Mode m : modes) {
            benchmark::RegisterBenchmark(("Draw/" + in + "/" + name(m)).c_str(),
                                         [=](benchmark::State& st) { drawList(st, stress, m); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(stress ? 1 : 5);
            for (bool dense : {false, true}) {
                const std::string at = dense ? "dense" : "centre";
                for (bool culled : {true, false}) {
                    auto* b = benchmark::RegisterBenchmark(
                        ("Paint/" + in + "/" + name(m) + "/" + at + "/" +
                         (culled ? "culled" : "unculled"))
                            .c_str(),
                        [=](benchmark::State& st) { paintFrame(st, stress, m, dense, culled); });
                    b->Unit(culled ? benchmark::kMicrosecond : benchmark::kMillisecond);
                    if (!culled)
                        b->Iterations(3);
                }
            }
        }
    }
    for (Mode m : {Mode::PolygonPoints, Mode::VertexPoints, Mode::Polygons})
        benchmark::RegisterBenchmark((std::string("ZoomStep/large/") + name(m)).c_str(),
                                     [=](benchmark::State& st) { zoomStep(st, m); })
            ->Unit(benchmark::kMillisecond);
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
