// SPDX-License-Identifier: MIT
#pragma once

// What has been drawn on the canvas, kept as points and lines in the canvas's
// pixels. The canvas is far too large for any picture to back it (3000
// viewport units are over 200,000 pixels a side), so drawing appends here and
// painting asks only for what lies in the part that is on screen.
//
// The canvas is cut into square cells. Each cell keeps what touches it as a
// sequence of runs; a run is everything drawn in one colour over that cell
// until something of another colour is drawn there. Runs keep the order of
// drawing where it shows (a later colour lies on top); within one run order
// cannot show, so a run is kept as a set and exact repeats are dropped. That
// is what keeps the memory sane when thousands of polygons draw the same few
// vertices again and again.
//
// A line is stored once and referred to by every cell it passes over. A
// long line (more than kLongLine pixels along its longer axis) would pass
// over hundreds of cells, so it is kept apart, in drawing order, and found
// at paint time by a quick pass over all of them; a run older than the
// latest long line of another colour takes nothing new, which keeps each
// cell's order against the long lines exact. A long line drawn again hides
// its earlier draw, which is then never painted. Lines between numbered
// points (addLineSet: a whole Show Polygons) are not even placed: they are
// kept as the points' positions and the pairs, shared with whoever made
// them, and placed at paint time, only those that pass near the view.
//
// Painting (paintInto) merges the runs in view and the long lines by
// drawing order. Where lines cross each pixel dozens of times it goes from
// the latest draw back instead, each pixel set by the first draw to reach
// it, and stops stepping where the view is already full. The pixels are
// worked out here, not by a toolkit: its line drawing cut at a window's
// edge may wander by a pixel from the uncut line, and the canvas's lines
// must not shift as it is panned. Painting a cell gives exactly the line's
// pixels that lie in the cell, so every pixel of the canvas comes out as
// the drawing order left it.

#include "large_buffer.h"
#include "line_stepper.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quenmarsh::view {

// The pixel a pixel position falls on: the nearest, a half going to the
// higher one (far beyond any canvas either way for positions that are not
// numbers or lie that far out).
std::int64_t nearestPixel(double px);

// The line drawn between two unrounded pixel positions on a canvas of width
// x height pixels: its ends are the nearest pixels, once a line that runs
// far off the canvas is cut where its off-canvas part can no longer move a
// visible pixel. None when the line cannot pass over the canvas.
std::optional<PxLine> pixelLine(double x1, double y1, double x2, double y2, std::int32_t width,
                                std::int32_t height);

// Draws of lines between numbered points, packed: draw d joins points
// d >> 16 and (d >> 1) & 0x7FFF, in the first of two colours when d & 1 is 0.
using PackedDrawTable = std::vector<std::uint32_t, LargeAllocator<std::uint32_t>>;
using PackedLineDraws = std::shared_ptr<const PackedDrawTable>;
inline constexpr std::size_t kPackedPoints = std::size_t{1} << 15;

class DisplayList {
public:
    // The cells the canvas is cut into, kCellSize pixels a side.
    static constexpr int kCellShift = 8;
    static constexpr int kCellSize = 1 << kCellShift;

    // A canvas of width x height pixels; nothing outside it is ever shown.
    explicit DisplayList(std::int32_t width = 0, std::int32_t height = 0);
    ~DisplayList();
    DisplayList(DisplayList&&) noexcept;
    DisplayList& operator=(DisplayList&&) noexcept;

    // A new canvas size. What was drawn stays where it is; the part that now
    // lies outside the canvas is dropped.
    void resize(std::int32_t width, std::int32_t height);
    std::int32_t width() const;
    std::int32_t height() const;

    // Empties the canvas. The memory of modest line tables is kept for the
    // next drawing; the rest is given back.
    void clear();
    bool empty() const;

    // A single pixel. Pixels outside the canvas are not kept.
    void addPoint(std::int64_t x, std::int64_t y, Rgb colour);

    // A one-pixel line between two pixel positions, both ends drawn. The ends
    // may lie anywhere; only a line that passes over the canvas is kept.
    void addLine(double x1, double y1, double x2, double y2, Rgb colour);

    // All of `draws` in their order, as addLine would take them one by one,
    // point k lying at pixel position at[k] (kPackedPoints of them; missing
    // ones lie nowhere). The draws are shared, not copied, and placed only
    // when painted: adding them costs nothing per line. A set that repeats
    // an earlier one (the same draws, points, colours and canvas size) hides
    // it entirely, which is then dropped.
    struct PixelSpot {
        double x = 0;
        double y = 0;
    };
    void addLineSet(PackedLineDraws draws, LargeVector<PixelSpot> at, std::array<Rgb, 2> colours);
    void addLineSet(PackedLineDraws draws, const std::vector<PixelSpot>& at,
                    std::array<Rgb, 2> colours) {
        addLineSet(std::move(draws), LargeVector<PixelSpot>(at.begin(), at.end()), colours);
    }

    struct Stats {
        std::uint64_t pointsDrawn = 0; // addPoint calls that landed on the canvas
        std::uint64_t linesDrawn = 0;  // addLine calls that passed over the canvas
        std::uint64_t pointsKept = 0;  // distinct pixels kept, summed over runs
        std::uint64_t linesKept = 0;   // distinct lines kept
        std::uint64_t lineRefs = 0;    // cell references to lines
        std::uint64_t longDraws = 0;   // draws of long lines, kept outside the cells
        std::uint64_t setDraws = 0;    // draws kept in line sets
        std::uint64_t runs = 0;
        std::uint64_t cells = 0; // cells holding anything
        std::uint64_t bytes = 0; // memory held, capacities included
    };
    Stats stats() const;

    // Sets the pixels drawn inside `area` to 0xFF000000 | colour in a 32-bit
    // picture whose pixel (area.left, area.top) is pixels[0], `stride` pixels
    // a row; pixels nothing was drawn on keep what they hold.
    void paintInto(const PxRect& area, std::uint32_t* pixels, std::ptrdiff_t stride) const;

    // Lines stored (each once, however many cells refer to it).
    std::size_t lineCount() const;

private:
    // The cells, lines, long draws and line sets: see display_list.cpp.
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace quenmarsh::view
