// SPDX-License-Identifier: MIT
#pragma once

// Geometry of the terrain view: the viewport's own units, the canvas inside
// it, the mapping between world and canvas coordinates, zoom steps and the
// scroll-bar set-up. Plain functions; the window only moves widgets.

#include <cstdint>

namespace quenmarsh::view {

// The viewport's own coordinate system over its inner area (origin top-left).
inline constexpr double kViewportWidth = 8.594999;
inline constexpr double kViewportHeight = 6.795001;

// Canvas size, in viewport units, set by every activation of the main window.
inline constexpr double kCanvasSide = 3000;

// The canvas is shown in device-independent pixels. The viewport's inner area
// spans its units, so each axis has its own number of pixels per unit (the
// units are not square); the canvas's size and its left and top, all given in
// viewport units, are turned into pixels with these.
struct PixelScale {
    double x = 1; // pixels per viewport unit across
    double y = 1; // pixels per viewport unit down
};
PixelScale viewportPixelScale(int innerWidthPx, int innerHeightPx);

// A length or position in viewport units as whole pixels (nearest).
std::int64_t unitsToPixels(double units, double pixelsPerUnit);

// viewExtent after an activation and after a load.
inline constexpr std::int32_t kExtentAfterActivation = 3000;
inline constexpr std::int32_t kExtentAfterLoad = 10000;

// World to canvas: world + viewExtent / 2 (real division), as a single-precision real.
float worldToCanvas(std::int64_t world, std::int32_t viewExtent);

// Canvas to world: floor(canvas - viewExtent / 2), in double precision.
std::int64_t canvasToWorld(float canvas, std::int32_t viewExtent);

// Zoom steps of viewExtent. Zoom in does nothing below 10; it steps by 1000
// above 1000, by 100 above 100 and stays put at 100 or below. Zoom out steps
// by 1000 from 1000 up, by 100 from 100 up and by 10 from 10 up.
std::int32_t zoomedIn(std::int32_t viewExtent);
std::int32_t zoomedOut(std::int32_t viewExtent);
// Whether a zoom acts at all (viewExtent of at least 10).
bool zoomActs(std::int32_t viewExtent);

// One scroll bar's settings; the toolkit's bars take 16-bit values and the
// maximum may lie below the minimum.
struct ScrollBarSettings {
    std::int16_t minimum = 0;
    std::int16_t maximum = 0;
    std::int16_t value = 0;
    std::int16_t largeChange = 0;
    std::int16_t smallChange = 0;
    friend bool operator==(const ScrollBarSettings&, const ScrollBarSettings&) = default;
};

// One bar from the viewport's extent and the canvas's extent along its axis
// (viewport units): 0, round(viewport - canvas), round(maximum / 2),
// round(viewport), round(viewport / 5); ties to even.
ScrollBarSettings barSettings(double viewportExtent, double canvasExtent);

struct ScrollSetup {
    ScrollBarSettings vbar; // from the heights
    ScrollBarSettings hbar; // from the widths
};

ScrollSetup scrollsetup(double viewportWidth, double viewportHeight, double canvasWidth,
                        double canvasHeight);

} // namespace quenmarsh::view
