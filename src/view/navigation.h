#pragma once

// Finding one's way around a terrain: the arithmetic behind zooming at the
// pointer, bringing a point to the middle of the viewport and showing the
// whole terrain. Every result is something the window's own controls could
// reach too: a viewExtent the zoom steps lead to, and whole bar values within
// the bars' limits. Plain functions; the window only turns events into calls.
//
// Along each axis the canvas spans `canvasExtent` viewport units and holds
// canvas coordinates 0 .. viewExtent; a bar's value is the canvas's left (or
// top) edge in viewport units, so viewport point u shows canvas coordinate
// (u - bar) * viewExtent / canvasExtent.

#include "drawing.h"
#include "view_geometry.h"

#include <cstdint>
#include <optional>

namespace quenmarsh::view {

// Zooming out stops where canvas coordinates, held as single-precision reals,
// would no longer hold every whole world number: 2^24.
inline constexpr std::int32_t kLargestExactExtent = 1 << 24;

// One wheel notch (or a + / - key) runs the zoom step of the buttons until
// viewExtent has changed by about a fifth: in until it is at most 0.8 times
// what it was, out until it is at least 1.25 times. At least one step, none
// that changes nothing, and out never past kLargestExactExtent.
struct NotchSteps {
    std::int32_t extent = 0; // viewExtent after the notch
    int steps = 0;           // zoom steps taken; 0 when the notch changes nothing
    friend bool operator==(const NotchSteps&, const NotchSteps&) = default;
};
NotchSteps notchSteps(std::int32_t viewExtent, bool zoomIn);

// The bar value, along one axis, that keeps the world point under viewport
// point `viewportAt` (viewport units) where it is when viewExtent goes from
// `oldExtent` to `newExtent`; rounded to a whole unit and held within the
// bar's minimum and maximum (either may be the larger).
std::int32_t barKeepingPoint(double viewportAt, std::int32_t barValue, std::int32_t oldExtent,
                             std::int32_t newExtent, double canvasExtent,
                             const ScrollBarSettings& bar);

// The bar value, along one axis, that brings canvas coordinate `canvasAt`
// to the middle of a viewport `viewportExtent` units long; rounded and held
// within the bar's limits like barKeepingPoint.
std::int32_t barCentring(double canvasAt, std::int32_t viewExtent, double canvasExtent,
                         double viewportExtent, const ScrollBarSettings& bar);

// Home: the smallest viewExtent the zoom steps lead to (from 100 up, never
// past kLargestExactExtent) at which every vertex 1 .. vertexCount lies
// inside the viewport, with the bars centring the vertices' bounding box.
// Vertices are kept a little clear of the viewport's edges so that their
// pixels land inside it at any window size. Empty without vertices.
struct HomeView {
    std::int32_t extent = 0;
    std::int32_t hbar = 0;
    std::int32_t vbar = 0;
    friend bool operator==(const HomeView&, const HomeView&) = default;
};
struct ViewArea {
    double viewportWidth = kViewportWidth;
    double viewportHeight = kViewportHeight;
    double canvasWidth = kCanvasSide;
    double canvasHeight = kCanvasSide;
    ScrollSetup bars; // their limits
};
std::optional<HomeView> homeView(const TerrainDocument& doc, const ViewArea& area);

// What a zoom button does after its step, at `newExtent`, but for the
// marker: with a document, apply the square, clear and draw again what the
// mode flags say, once. The marker goes onto `markerVertex` at the new scale
// when one is given, and otherwise stays where it is. Without a document only
// viewExtent changes.
void zoomTo(const View& view, std::int32_t newExtent, std::optional<std::int32_t> markerVertex);

} // namespace quenmarsh::view
