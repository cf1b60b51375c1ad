// SPDX-License-Identifier: MIT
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

// The world point (world units, a real) that viewport point `viewportAt`
// shows along one axis, with the canvas's edge at `edge` viewport units and
// viewExtent `extent`: the world's middle lies in the canvas's middle.
double worldShownAt(double viewportAt, double edge, std::int32_t extent, double canvasExtent);

// The canvas edge (viewport units, a real) at which viewport point
// `viewportAt` shows world point `world` at viewExtent `extent`.
double edgeShowing(double world, double viewportAt, std::int32_t extent, double canvasExtent);

// The bar value, along one axis, that keeps the world point under viewport
// point `viewportAt` (viewport units) where it is when viewExtent goes from
// `oldExtent` to `newExtent`; rounded to a whole unit and held within the
// bar's minimum and maximum (either may be the larger).
std::int32_t barKeepingPoint(double viewportAt, std::int32_t barValue, std::int32_t oldExtent,
                             std::int32_t newExtent, double canvasExtent,
                             const ScrollBarSettings& bar);

// The canvas edge (viewport units, a real) that brings canvas coordinate
// `canvasAt` to the middle of a viewport `viewportExtent` units long.
double edgeCentring(double canvasAt, std::int32_t viewExtent, double canvasExtent,
                    double viewportExtent);

// The bar value, along one axis, that brings canvas coordinate `canvasAt`
// to the middle of a viewport `viewportExtent` units long; rounded and held
// within the bar's limits like barKeepingPoint.
std::int32_t barCentring(double canvasAt, std::int32_t viewExtent, double canvasExtent,
                         double viewportExtent, const ScrollBarSettings& bar);

// A bar unit is some 72 pixels, far too coarse to hold a point under the
// pointer. So the gestures place the canvas to the pixel: the bar gets the
// whole unit nearest `edge` (within its limits), and the canvas is placed
// `nudge` pixels beyond where that value puts it, so that its edge lands on
// the pixel nearest `edge`. Where the limits hold the bar, there is no nudge:
// the canvas goes no further than the bar can take it. |nudge| stays within
// about half a unit's pixels.
struct EdgePlace {
    std::int32_t bar = 0;
    std::int32_t nudge = 0; // pixels
    friend bool operator==(const EdgePlace&, const EdgePlace&) = default;
};
EdgePlace placeEdge(double edge, double pixelsPerUnit, const ScrollBarSettings& bar);

// Zoom at a pointer held still: each notch keeps the world point that was
// under the pointer at the first notch, not the one the last (pixel-rounded)
// placement left there, so rounding never adds up over notches. The anchor
// holds while the pointer, the canvas's place in pixels and viewExtent are
// what the last notch left.
struct PointerAnchor {
    double atX = 0, atY = 0;               // the pointer, viewport units
    double worldX = 0, worldY = 0;         // the world point under it
    std::int64_t placedX = 0, placedY = 0; // the canvas's left and top, pixels
    std::int32_t extent = 0;
    bool valid = false;
};

// One axis of the view as a notch finds it.
struct NotchAxis {
    double pixelsPerUnit = 1;
    double canvasExtent = kCanvasSide; // viewport units
    std::int64_t placed = 0;           // the canvas's edge as placed, pixels
    ScrollBarSettings bar;             // its limits
};
struct NotchPlaces {
    EdgePlace h;
    EdgePlace v;
};
// Where a notch from viewExtent `from` to `to` at the pointer (viewport
// units) places the canvas. Takes the anchor when it still holds and sets it
// anew otherwise; the caller records the canvas's new place in it.
NotchPlaces notchPlaces(PointerAnchor& anchor, double atX, double atY, std::int32_t from,
                        std::int32_t to, const NotchAxis& h, const NotchAxis& v);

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
