// SPDX-License-Identifier: MIT
#include "view_geometry.h"

#include "number_text.h"

#include <cmath>
#include <limits>

namespace quenmarsh::view {

// Converts between world, canvas and pixel coordinates, steps the zoom extent and derives
// scroll-bar settings. No state is kept here: the caller passes viewExtent in, and the two
// world/canvas mappings match only when given the same one. World 0 lands at viewExtent / 2, so at
// 1500 for an extent of 3000.
float worldToCanvas(std::int64_t world, std::int32_t viewExtent) {
    return static_cast<float>(static_cast<double>(world) + viewExtent / 2.0);
}

std::int64_t canvasToWorld(float canvas, std::int32_t viewExtent) {
    const double w = std::floor(static_cast<double>(canvas) - viewExtent / 2.0);
    // Written as a negated range test so that NaN enters the branch too, where it yields the
    // minimum. The upper bound sits just below 2^63, which keeps the cast defined.
    if (!(w >= static_cast<double>(std::numeric_limits<std::int64_t>::min()) && w <= 9.2e18)) {
        return w > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(w);
}

PixelScale viewportPixelScale(int innerWidthPx, int innerHeightPx) {
    return {innerWidthPx / kViewportWidth, innerHeightPx / kViewportHeight};
}

std::int64_t unitsToPixels(double units, double pixelsPerUnit) {
    // Halves go up, also below zero: 2.5 gives 3, -2.5 gives -2.
    return static_cast<std::int64_t>(std::floor(units * pixelsPerUnit + 0.5));
}

bool zoomActs(std::int32_t viewExtent) {
    return viewExtent >= 10;
}

std::int32_t zoomedIn(std::int32_t viewExtent) {
    if (!zoomActs(viewExtent))
        return viewExtent;
    // The strict comparisons keep the result at 1 or more; exactly 1000 falls through to the
    // smaller step and gives 900.
    if (viewExtent > 1000)
        return viewExtent - 1000;
    if (viewExtent > 100)
        return viewExtent - 100;
    return viewExtent;
}

std::int32_t zoomedOut(std::int32_t viewExtent) {
    if (!zoomActs(viewExtent))
        return viewExtent;
    // No upper bound but the 32-bit one: stop short of wrapping.
    const std::int32_t step = viewExtent >= 1000 ? 1000 : viewExtent >= 100 ? 100 : 10;
    // Subtracting from the limit keeps the test itself from overflowing.
    if (viewExtent > std::numeric_limits<std::int32_t>::max() - step)
        return viewExtent;
    return viewExtent + step;
}

namespace {
std::int16_t toBarValue(double v) {
    // A value that roundToInt64 cannot give becomes 0; others are clamped to 16 bits.
    const auto r = roundToInt64(v).value_or(0);
    if (r < std::numeric_limits<std::int16_t>::min())
        return std::numeric_limits<std::int16_t>::min();
    if (r > std::numeric_limits<std::int16_t>::max())
        return std::numeric_limits<std::int16_t>::max();
    return static_cast<std::int16_t>(r);
}
} // namespace

ScrollBarSettings barSettings(double viewportExtent, double canvasExtent) {
    ScrollBarSettings s;
    s.minimum = 0;
    s.maximum = toBarValue(viewportExtent - canvasExtent);
    // Needs maximum set first, and halves its rounded value: 8.594999 - 3000 gives -2991, then
    // -1495.5 becomes -1496.
    s.value = toBarValue(s.maximum / 2.0);
    s.largeChange = toBarValue(viewportExtent);
    s.smallChange = toBarValue(viewportExtent / 5.0);
    return s;
}

ScrollSetup scrollsetup(double viewportWidth, double viewportHeight, double canvasWidth,
                        double canvasHeight) {
    // Vertical bar first, matching the member order of ScrollSetup.
    return {barSettings(viewportHeight, canvasHeight), barSettings(viewportWidth, canvasWidth)};
}

} // namespace quenmarsh::view
