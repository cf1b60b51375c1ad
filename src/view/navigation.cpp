// SPDX-License-Identifier: MIT
#include "navigation.h"

#include <algorithm>
#include <cmath>

namespace quenmarsh::view {

namespace {

// Converts between viewport points, world points and canvas edges along one axis, and builds
// zooming and centring on that. worldShownAt and edgeShowing undo each other at equal extents; the
// bar functions pass their result through withinLimits, which rounds first, then clamps, and takes
// the limits in either order. placeEdge adds the pixels that rounding lost, and notchPlaces
// applies it to an anchor the caller keeps between notches. homeView tries growing extents with
// centred bars, while zoomTo stores a chosen extent and redraws.
std::int32_t withinLimits(double value, const ScrollBarSettings& bar) {
    const double low = std::min(bar.minimum, bar.maximum);
    const double high = std::max(bar.minimum, bar.maximum);
    return static_cast<std::int32_t>(std::clamp(std::nearbyint(value), low, high));
}

// A vertex's pixel is the one nearest its place; keeping the place this far
// (viewport units) from the edges keeps that pixel inside the viewport.
constexpr double kHomeMargin = 0.1;

// Where zooming in stops.
constexpr std::int32_t kSmallestZoomedExtent = 100;

// A single vertex gives low == high, a span of no length.
struct Span {
    double low = 0;
    double high = 0;
};

// Whether world span `s` fits between the viewport's edges along one axis at
// `extent`, with `bar` set as Home sets it.
bool fits(Span s, std::int32_t extent, double canvasExtent, double viewportExtent,
          std::int32_t bar) {
    // With extent 200, canvas 300 and bar -100, span -20 .. 40 lands at 20 .. 110: a viewport of
    // 120 holds it, one of 110 does not.
    const double perUnit = canvasExtent / extent;
    const double low = (s.low + extent / 2.0) * perUnit + bar;
    const double high = (s.high + extent / 2.0) * perUnit + bar;
    return low >= kHomeMargin && high <= viewportExtent - kHomeMargin;
}

std::int32_t centringBar(Span s, std::int32_t extent, double canvasExtent, double viewportExtent,
                         const ScrollBarSettings& limits) {
    const double middle = (s.low + s.high) / 2 + extent / 2.0;
    return barCentring(middle, extent, canvasExtent, viewportExtent, limits);
}

} // namespace

NotchSteps notchSteps(std::int32_t viewExtent, bool zoomIn) {
    NotchSteps n{viewExtent, 0};
    // Fixed from the starting extent, so the steps add up towards one goal.
    const double target = zoomIn ? 0.8 * viewExtent : 1.25 * viewExtent;
    // A positive extent is never at its target yet: the first step always runs.
    while (zoomIn ? n.extent > target : n.extent < target) {
        const std::int32_t next = zoomIn ? zoomedIn(n.extent) : zoomedOut(n.extent);
        // Tested before `next` is stored: a step that changes nothing would loop forever, and one
        // too large must not reach the result.
        if (next == n.extent || (!zoomIn && next > kLargestExactExtent))
            break;
        n.extent = next;
        ++n.steps;
    }
    return n;
}

// Edge -150, extent 200 and canvas 300: viewport point 60 shows 210 * 200 / 300 - 100 = 40.
double worldShownAt(double viewportAt, double edge, std::int32_t extent, double canvasExtent) {
    return (viewportAt - edge) * extent / canvasExtent - extent / 2.0;
}

double edgeShowing(double world, double viewportAt, std::int32_t extent, double canvasExtent) {
    return viewportAt - (world + extent / 2.0) * canvasExtent / extent;
}

std::int32_t barKeepingPoint(double viewportAt, std::int32_t barValue, std::int32_t oldExtent,
                             std::int32_t newExtent, double canvasExtent,
                             const ScrollBarSettings& bar) {
    // Continuing with world point 40, a new extent of 100 puts the edge at 60 - 90 * 300 / 100 =
    // -210.
    const double world = worldShownAt(viewportAt, barValue, oldExtent, canvasExtent);
    return withinLimits(edgeShowing(world, viewportAt, newExtent, canvasExtent), bar);
}

double edgeCentring(double canvasAt, std::int32_t viewExtent, double canvasExtent,
                    double viewportExtent) {
    // Subtracting half the extent turns the canvas coordinate into the world coordinate
    // edgeShowing expects.
    return edgeShowing(canvasAt - viewExtent / 2.0, viewportExtent / 2, viewExtent, canvasExtent);
}

std::int32_t barCentring(double canvasAt, std::int32_t viewExtent, double canvasExtent,
                         double viewportExtent, const ScrollBarSettings& bar) {
    return withinLimits(edgeCentring(canvasAt, viewExtent, canvasExtent, viewportExtent), bar);
}

EdgePlace placeEdge(double edge, double pixelsPerUnit, const ScrollBarSettings& bar) {
    EdgePlace place{withinLimits(edge, bar), 0};
    // Tests the unrounded edge, since the clamped bar no longer tells whether a limit held it.
    if (edge >= std::min(bar.minimum, bar.maximum) && edge <= std::max(bar.minimum, bar.maximum))
        place.nudge = static_cast<std::int32_t>(unitsToPixels(edge, pixelsPerUnit) -
                                                unitsToPixels(place.bar, pixelsPerUnit));
    return place;
}

NotchPlaces notchPlaces(PointerAnchor& anchor, double atX, double atY, std::int32_t from,
                        std::int32_t to, const NotchAxis& h, const NotchAxis& v) {
    // Exact comparison works because these values are stored copies, not recomputed ones.
    const bool holds = anchor.valid && anchor.atX == atX && anchor.atY == atY &&
                       anchor.placedX == h.placed && anchor.placedY == v.placed &&
                       anchor.extent == from;
    if (!holds) {
        anchor.atX = atX;
        anchor.atY = atY;
        // Starts from the placed pixels, not the bar value, so an earlier nudge is counted.
        anchor.worldX = worldShownAt(atX, h.placed / h.pixelsPerUnit, from, h.canvasExtent);
        anchor.worldY = worldShownAt(atY, v.placed / v.pixelsPerUnit, from, v.canvasExtent);
    }
    // The next notch must start from this extent for the anchor to hold; placedX and placedY are
    // left for the caller to set after placing the canvas.
    anchor.extent = to;
    anchor.valid = true;
    return {placeEdge(edgeShowing(anchor.worldX, atX, to, h.canvasExtent), h.pixelsPerUnit, h.bar),
            placeEdge(edgeShowing(anchor.worldY, atY, to, v.canvasExtent), v.pixelsPerUnit, v.bar)};
}

std::optional<HomeView> homeView(const TerrainDocument& doc, const ViewArea& area) {
    if (doc.vertexCount < 1)
        return std::nullopt;
    // Drawing reads a vertex beyond the tables as (0, 0); one such stands for all.
    const std::int64_t last = std::min<std::int64_t>(doc.vertexCount, kMaxVertex + 1);
    // Starting at vertex 1 rather than at zero keeps the origin out of the box unless a vertex
    // lies there.
    Span x{static_cast<double>(doc.x(1)), static_cast<double>(doc.x(1))};
    Span y{static_cast<double>(doc.y(1)), static_cast<double>(doc.y(1))};
    for (std::int64_t v = 2; v <= last; ++v) {
        x = {std::min<double>(x.low, doc.x(v)), std::max<double>(x.high, doc.x(v))};
        y = {std::min<double>(y.low, doc.y(v)), std::max<double>(y.high, doc.y(v))};
    }

    HomeView home;
    for (std::int32_t extent = kSmallestZoomedExtent;;) {
        // Set before the test, so if the steps run out the last extent tried is returned, even
        // though the vertices do not fit.
        home = {extent,
                centringBar(x, extent, area.canvasWidth, area.viewportWidth, area.bars.hbar),
                centringBar(y, extent, area.canvasHeight, area.viewportHeight, area.bars.vbar)};
        // Checks the rounded, limited bars, which may sit off the true centre.
        if (fits(x, extent, area.canvasWidth, area.viewportWidth, home.hbar) &&
            fits(y, extent, area.canvasHeight, area.viewportHeight, home.vbar))
            break;
        const std::int32_t next = zoomedOut(extent);
        if (next == extent || next > kLargestExactExtent)
            break;
        extent = next;
    }
    return home;
}

void zoomTo(const View& view, std::int32_t newExtent, std::optional<std::int32_t> markerVertex) {
    auto& state = view.state;
    // Stored before the document check, so the extent changes even with nothing loaded.
    state.viewExtent = newExtent;
    if (!view.selection.documentLoaded)
        return;
    view.canvas.applySquare(0, 0, newExtent, newExtent);
    if (markerVertex) {
        const CanvasPoint p = mappedVertex(view.document, *markerVertex, newExtent);
        view.host.setMarkerTop(p.y);
        view.host.setMarkerLeft(p.x);
    }
    redrawByModes(view);
}

} // namespace quenmarsh::view
