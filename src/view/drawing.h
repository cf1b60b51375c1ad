// SPDX-License-Identifier: MIT
#pragma once

// The drawing modes of the terrain view and the commands that choose them:
// vertex points (Setpoint), polygon points (polygonpoints), outlines (lines),
// show polygons, clear screen, zoom in and out, and the view's part of
// activation and loading.
//
// Everything the window owns comes in by reference through `View`; what the
// window must do besides drawing (cursor, progress bar, marker, reading the
// Master check box) goes out through `ViewHost`, call by call, in the order
// the commands do it.

#include "canvas_model.h"
#include "terrain_document.h"
#include "view_geometry.h"

#include <cstdint>
#include <vector>

namespace quenmarsh::view {

inline constexpr Rgb kDarkBlue = rgb(0, 0, 128);  // points and detail lines
inline constexpr Rgb kDarkGreen = rgb(0, 128, 0); // outlines

// What the toolbar last chose to draw; only zooming reads it. At most one is
// set: only Command8, Command7, Command4 and Command5 write them.
struct ModeFlags {
    bool vertexPointsMode = false;
    bool polygonPointsMode = false;
    bool polygonsMode = false;
    friend bool operator==(const ModeFlags&, const ModeFlags&) = default;
};

// What Show Polygons works out once and draws again on every redraw: the
// last draw of each pair of vertices, in drawing order. It depends on the
// polygons' counts, their point lists and the Master answers alone, not on
// where the vertices lie, so it is kept until one of those changes.
struct ShowPolygonsWalk {
    std::uint64_t revision = 0; // of the point lists
    std::vector<PolygonCounts> counts;
    std::vector<char> detailed;
    std::vector<PackedLineDraws> draws;
};

struct ViewState {
    std::int32_t viewExtent = kExtentAfterActivation;
    ModeFlags modes;
    ShowPolygonsWalk walk;
};

// The window's side of a drawing command.
class ViewHost {
public:
    virtual ~ViewHost() = default;
    // Whether Master ("Show Real Data") is checked, visible or not. Asked
    // each time a drawing needs it.
    virtual bool detailedView() { return false; }
    virtual void showWaitCursor() {}
    virtual void showNormalCursor() {}
    virtual void setProgress(int /*value*/) {}
    // picture2's top and left, canvas units.
    virtual void setMarkerTop(float /*top*/) {}
    virtual void setMarkerLeft(float /*left*/) {}
};

struct View {
    const TerrainDocument& document;
    Selection& selection;
    ViewState& state;
    Surface& canvas;
    ViewHost& host;
};

// Where vertex v lands on the canvas (the world-to-canvas mapping).
struct CanvasPoint {
    float x = 0;
    float y = 0;
};
CanvasPoint mappedVertex(const TerrainDocument& doc, std::int64_t vertex, std::int32_t viewExtent);

// The smallest multiple of 100 whose square (0, 0)-(E, E) holds every vertex
// under the view's mapping (world + E / 2): -E/2 <= coordinate < E/2, so that
// the last row and column of pixels still belong to a picture of it.
std::int64_t fittingExtent(const TerrainDocument& doc);

// Every vertex 1..vertexCount as a dark blue point, after clearing.
void Setpoint(const View& view);
// The points of every polygon (in the detailed view their attribute
// positions too), after clearing. Leaves currentPolygon at polygonCount + 1
// (1 when there are no polygons); sets the progress bar to 0 even without a
// document.
void polygonpoints(const View& view);
// The outline of polygon currentPolygon in dark green, and in the detailed
// view its detail lines in dark blue, three drawn and one skipped from the
// top of the attribute section down. Draws over what is there.
void lines(const View& view);

// The toolbar commands.
void command8(const View& view); // "vertex points"
void command7(const View& view); // "Show Polygon Points:"
void command4(const View& view); // "Show Polygons": every outline, no clearing
void command5(const View& view); // "Clear screen"

// Clears the canvas and draws again what the mode flags say, testing them in
// the order polygon points, vertex points, polygons; at most one is set, so at
// most one drawing runs. Every zoom ends with it.
void redrawByModes(const View& view);

// Zoom in (zoomplus) and zoom out (zoomminus): step viewExtent; with a
// document, apply the new square, send the marker to (0, 0), clear and draw
// again what the mode flags say.
void zoomIn(const View& view);
void zoomOut(const View& view);

// The view's step of every activation of the main window: viewExtent 3000,
// and nothing else (the square stays; the window sets the canvas size).
void activate(ViewState& state);
// Loading sets viewExtent to 10000 before it reads the vertex records ...
void startLoading(ViewState& state);
// ... and ends by applying that square and running the polygon points command.
void finishLoading(const View& view);

} // namespace quenmarsh::view
