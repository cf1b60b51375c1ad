#include "drawing.h"

#include "number_text.h"

namespace quenmarsh::view {

namespace {

// The vertex number at (polygon, position), a negative one read as vertex 0.
std::int32_t vertexAt(const TerrainDocument& doc, std::int64_t polygon, std::int64_t position) {
    if (!PointLists::inRange(polygon, position))
        return 0;
    const auto v =
        doc.pointLists.at(static_cast<std::int32_t>(polygon), static_cast<std::int32_t>(position));
    return v < 0 ? 0 : v;
}

void point(const View& view, std::int64_t vertex) {
    const auto p = mappedVertex(view.document, vertex, view.state.viewExtent);
    view.canvas.setPoint(p.x, p.y, kDarkBlue);
}

void line(const View& view, std::int64_t from, std::int64_t to, Rgb colour) {
    const auto a = mappedVertex(view.document, from, view.state.viewExtent);
    const auto b = mappedVertex(view.document, to, view.state.viewExtent);
    view.canvas.drawLine(a.x, a.y, b.x, b.y, colour);
}

// The draw-all loops count with currentPolygon itself, so it ends one past
// the last polygon, or at 1 when there is none.
template <class Body> void forEachPolygon(const View& view, Body&& body) {
    std::int64_t p = 1;
    for (; p <= view.document.polygonCount; ++p) {
        view.selection.currentPolygon = static_cast<double>(p);
        body(p);
    }
    view.selection.currentPolygon = static_cast<double>(p);
}

void zoom(const View& view, std::int32_t (*step)(std::int32_t)) {
    auto& state = view.state;
    if (!zoomActs(state.viewExtent))
        return;
    state.viewExtent = step(state.viewExtent);
    if (!view.selection.documentLoaded)
        return;
    view.canvas.applySquare(0, 0, state.viewExtent, state.viewExtent);
    view.host.setMarkerTop(0);
    view.host.setMarkerLeft(0);
    view.canvas.clear();
    if (state.modes.polygonPointsMode)
        polygonpoints(view);
    if (state.modes.vertexPointsMode)
        Setpoint(view);
    if (state.modes.polygonsMode)
        command4(view);
}

} // namespace

CanvasPoint mappedVertex(const TerrainDocument& doc, std::int64_t vertex, std::int32_t viewExtent) {
    return {worldToCanvas(doc.x(vertex), viewExtent), worldToCanvas(doc.y(vertex), viewExtent)};
}

void Setpoint(const View& view) {
    if (view.selection.documentLoaded) {
        view.host.showWaitCursor();
        view.canvas.clear();
        for (std::int64_t v = 1; v <= view.document.vertexCount; ++v)
            point(view, v);
    }
    view.host.showNormalCursor();
}

void polygonpoints(const View& view) {
    if (view.selection.documentLoaded) {
        view.host.showWaitCursor();
        view.canvas.clear();
        const bool detailed = view.host.detailedView();
        forEachPolygon(view, [&](std::int64_t p) {
            const auto counts = view.document.countsOf(p);
            const std::int64_t n = counts.outlineCount;
            const std::int64_t last = detailed ? n + counts.attributeCount : n;
            for (std::int64_t j = 1; j <= last; ++j)
                point(view, vertexAt(view.document, p, j));
        });
    }
    view.host.setProgress(0);
    view.host.showNormalCursor();
}

void lines(const View& view) {
    if (!view.selection.documentLoaded)
        return;
    // A currentPolygon that names no polygon has no counts and draws nothing.
    const std::int64_t p = roundToInt32(view.selection.currentPolygon).value_or(-1);
    const auto counts = view.document.countsOf(p);
    const std::int64_t n = counts.outlineCount;
    const std::int64_t m = counts.attributeCount;
    for (std::int64_t i = 1; i <= n; ++i) {
        const auto a = vertexAt(view.document, p, i);
        const auto b = vertexAt(view.document, p, i == n ? 1 : i + 1);
        line(view, a, b, kDarkGreen);
    }
    if (!view.host.detailedView())
        return;
    int counter = 0;
    for (std::int64_t i = n + m - 1; i >= n + 5; --i) {
        const auto a = vertexAt(view.document, p, i);
        const auto b = vertexAt(view.document, p, i + 1);
        ++counter;
        if (counter < 4)
            line(view, a, b, kDarkBlue);
        if (counter == 4)
            counter = 0;
    }
}

void command8(const View& view) {
    view.canvas.clear();
    view.state.modes = {
        .vertexPointsMode = true, .polygonPointsMode = false, .polygonsMode = false};
    Setpoint(view);
}

void command7(const View& view) {
    view.canvas.clear();
    view.state.modes = {
        .vertexPointsMode = false, .polygonPointsMode = true, .polygonsMode = false};
    polygonpoints(view);
}

void command4(const View& view) {
    if (view.selection.documentLoaded) {
        view.host.showWaitCursor();
        forEachPolygon(view, [&](std::int64_t) { lines(view); });
        view.state.modes = {
            .vertexPointsMode = false, .polygonPointsMode = false, .polygonsMode = true};
    }
    view.host.showNormalCursor();
}

void command5(const View& view) {
    view.host.showWaitCursor();
    view.canvas.clear();
    // polygonPointsMode stays: a zoom after "Clear screen" brings the polygon
    // points back.
    view.state.modes.vertexPointsMode = false;
    view.state.modes.polygonsMode = false;
    view.host.showNormalCursor();
}

void zoomIn(const View& view) {
    zoom(view, zoomedIn);
}
void zoomOut(const View& view) {
    zoom(view, zoomedOut);
}

void activate(ViewState& state) {
    state.viewExtent = kExtentAfterActivation;
}

void startLoading(ViewState& state) {
    state.viewExtent = kExtentAfterLoad;
}

void finishLoading(const View& view) {
    view.canvas.applySquare(0, 0, view.state.viewExtent, view.state.viewExtent);
    command7(view);
}

} // namespace quenmarsh::view
