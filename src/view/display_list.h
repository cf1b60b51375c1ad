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
// points (addLineSet: a whole Show Polygons) are not even placed: they are kept as the points'
// positions and the pairs, shared with whoever made them, and placed at
// paint time, only those that pass near the view.
//
// Painting merges the runs in view and the long lines by drawing order.
// Where lines cross each pixel dozens of times it goes from the latest draw
// back instead, each pixel set by the first draw to reach it, and stops
// stepping where the view is already full. Its pixels are worked out here (forEachLinePixel), not
// by the painter: a toolkit's line drawing cut at a window's edge may wander by a pixel from the
// uncut line, and the canvas's lines must not shift as it is panned. Painting a cell gives exactly
// the line's pixels that lie in the cell, so every pixel of the canvas comes out as the drawing
// order left it.

#include "large_buffer.h"
#include "line_stepper.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quenmarsh::view {

// Whether some pixel of the line can lie inside `r` (it may still have none).
bool lineNear(const PxLine& l, const PxRect& r);

// Whether some pixel of the line can lie on a canvas of width x height
// pixels (lineNear of the canvas, widened a pixel more for rounding).
bool lineOverCanvas(const PxLine& l, std::int32_t width, std::int32_t height);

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
    // The line tables grow to tens of megabytes on a capacity file: large
    // pages, kept from one drawing to the next (see clear()).
    template <class T> using Table = std::vector<T, LargeAllocator<T>>;

public:
    static constexpr int kCellShift = 8;
    static constexpr int kCellSize = 1 << kCellShift;
    static constexpr std::int64_t kLongLine = 6 * kCellSize;

    // A canvas of width x height pixels; nothing outside it is ever shown.
    explicit DisplayList(std::int32_t width = 0, std::int32_t height = 0);
    ~DisplayList();
    DisplayList(DisplayList&&) noexcept;
    DisplayList& operator=(DisplayList&&) noexcept;

    // A new canvas size. What was drawn stays where it is; the part that now
    // lies outside the canvas is dropped.
    void resize(std::int32_t width, std::int32_t height);
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }

    // Empties the canvas. The memory of modest line tables is kept for the
    // next drawing; the rest is given back.
    void clear();
    bool empty() const { return cells_.empty() && longDraws_.empty() && sets_.empty(); }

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

    class Run;

    // Calls f(clip, run) for every run of every cell that meets `area`, cell
    // by cell, each cell's runs in drawing order. `clip` is the cell's part of
    // `area`: painting a run's points and its lines' pixels inside it, after
    // the runs before it, gives the canvas as drawn. Returns nothing outside
    // the canvas.
    template <class F> void forEachRun(const PxRect& area, F&& f) const;

    // Every run of every cell, then every long line as a run of its own
    // (see below), for painting without any culling.
    template <class F> void forEachRun(F&& f) const;

    // Sets the pixels drawn inside `area` to 0xFF000000 | colour in a 32-bit
    // picture whose pixel (area.left, area.top) is pixels[0], `stride` pixels
    // a row; pixels nothing was drawn on keep what they hold.
    void paintInto(const PxRect& area, std::uint32_t* pixels, std::ptrdiff_t stride) const;

    // Lines stored (each once, however many cells refer to it); indices run
    // 0..lineCount() - 1.
    std::size_t lineCount() const { return lines_.size(); }
    // The stored line with this index (as handed out by Run::forEachLine).
    const PxLine& line(std::uint32_t index) const { return lines_[index]; }
    // The index Run::forEachLine hands out for a line that is not stored
    // (one of a line set's, placed for the painter).
    static constexpr std::uint32_t kUnstored = std::numeric_limits<std::uint32_t>::max();

private:
    struct Bitmap;
    struct RunData {
        Rgb colour = 0;
        std::uint32_t serial = 0;
        // A run's pixels: while few, cell-local offsets (y << 8 | x) that may
        // hold repeats until the next compaction; once many, a bitmap.
        std::vector<std::uint16_t> points;
        std::unique_ptr<Bitmap> bits;
        std::uint32_t compactAt = 64;
        std::vector<std::uint32_t> lines;
    };
    struct Cell {
        std::int32_t cx = 0;
        std::int32_t cy = 0;
        bool hasLines = false;
        std::vector<RunData> runs;
    };
    struct LongDraw {
        std::uint32_t line = 0;
        std::uint32_t serial = 0;
    };

    static bool isLong(const PxLine& l);
    // A draw outside the cells (a long line's or a line set's), placed.
    struct NearDraw {
        PxLine line;
        Rgb colour = 0;
        std::uint32_t serial = 0;
    };
    struct LineSet {
        PackedLineDraws draws;
        LargeVector<PixelSpot> at;
        std::array<Rgb, 2> colours{};
        std::int32_t width = 0; // the canvas it was drawn on
        std::int32_t height = 0;
        std::uint32_t firstSerial = 0; // the serial of (*draws)[0]
        // Some point lies too far out for the single-precision pass.
        bool wild = false;
        // Draw i as addLine would have kept it, if it would.
        std::optional<PxLine> placed(std::size_t i) const;
    };
    // What a view paints: the long draws that may show, the runs of its
    // cells in drawing order, and whether to paint from the latest back.
    struct RunAt {
        std::uint32_t serial;
        const Cell* cell;
        const RunData* run;
    };
    struct ViewDraws {
        std::vector<NearDraw> near;
        std::vector<RunAt> runs;
        bool backward = false;
        // near is empty: the line sets and long draws are looked at while
        // painting, from the latest back, a slice at a time, in `whole`.
        bool chunked = false;
        PxRect whole;
    };
    // What the two halves of a view painted a slice at a time share.
    struct Sharing;
    // paintInto for a part of the view, pixels[0] at its top-left.
    // With `sharing`, half number `part` of two, which look at the slices
    // together.
    void paintHalf(const PxRect& area, const ViewDraws& view, std::uint32_t* pixels,
                   std::ptrdiff_t stride, Sharing* sharing, int part) const;
    void paintHalf(const PxRect& area, const ViewDraws& view, std::uint32_t* pixels,
                   std::ptrdiff_t stride) const;
    void addPixelLine(const PxLine& l, Rgb colour);
    // A new stored line, put in the lookup table.
    std::uint32_t newLine(const PxLine& l, Rgb colour);
    void drawLong(std::uint32_t index);
    // The latest draws of long lines, and the draws of line sets, that may
    // show in `area`, in drawing order. With `exactly` false, also some that
    // pass close by (no pixel of them can lie in the area, which costs a
    // painter nothing).
    void longDrawsNear(const PxRect& area, std::vector<NearDraw>& out, bool exactly = true) const;
    // Those among long draws from..to - 1, added to `out`.
    void longDrawsNear(const PxRect& area, std::vector<NearDraw>& out, bool exactly,
                       std::size_t from, std::size_t to) const;
    // A set's points as the single-precision pass over its draws takes them:
    // around the centre of an area, and which sides of it they lie beyond.
    struct CentredPoints {
        std::vector<float> xy;
        std::vector<std::uint8_t> beyond;
    };
    static void centreSet(const LineSet& set, const PxRect& area, CentredPoints& centred);
    // Those among draws from..to - 1 of `set`, added to `out`; `centred`
    // holds its points around the centre of `area`.
    void setDrawsNear(const LineSet& set, const CentredPoints& centred, const PxRect& area,
                      std::vector<NearDraw>& out, bool exactly, std::size_t from,
                      std::size_t to) const;
    // f(clip, run) for cell (cx, cy), its runs merged by drawing order with
    // those of `near` that may show in it.
    template <class F>
    void visitCell(std::int32_t cx, std::int32_t cy, const PxRect& clip,
                   const std::vector<NearDraw>& near, F& f) const;

    RunData& lastRun(std::int32_t cx, std::int32_t cy, Rgb colour);
    Cell* cellAt(std::int32_t cx, std::int32_t cy);
    const Cell* cellAt(std::int32_t cx, std::int32_t cy) const;
    static void insertPoint(RunData& run, std::uint16_t local);
    void cellsUnder(const PxLine& l, Table<std::uint32_t>& out) const;
    std::uint32_t findLine(const PxLine& l, Rgb colour) const;
    void indexLine(std::uint32_t index);
    void growLineTable();
    void placeLines();
    // The memory the line tables hold, capacities included.
    std::size_t lineTableBytes() const;

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t gridWidth_ = 0;
    std::int32_t gridHeight_ = 0;
    Table<std::uint32_t> grid_; // 1 + index into cells_, 0 when empty
    std::vector<Cell> cells_;
    std::uint32_t serial_ = 0;

    Table<PxLine> lines_;
    Table<Rgb> lineColours_;
    Table<std::uint32_t> lineStamps_; // serial_ when last put in its cells' runs
    Table<std::uint32_t> lineTable_;  // open addressing: 1 + index, 0 empty
    // The cells under each stored line, worked out once: lineCells_ from
    // lineCellsAt_[i] to lineCellsAt_[i + 1].
    Table<std::uint32_t> lineCells_;
    Table<std::uint32_t> lineCellsAt_{0};
    Table<LongDraw> longDraws_;
    Table<PxLine> longEnds_;            // per long draw: its line, for a quick pass over them all
    Table<std::uint32_t> longLatest_;   // per line: 1 + its latest entry in longDraws_
    std::uint32_t longSerial_ = 0;      // serial_ of the latest long draw
    Rgb longColour_ = 0;                // its colour
    std::uint32_t otherLongSerial_ = 0; // serial_ of the latest in another colour
    std::vector<LineSet> sets_;

    std::uint64_t pointsDrawn_ = 0;
    std::uint64_t linesDrawn_ = 0;
};

// One run as a painter sees it.
class DisplayList::Run {
public:
    Rgb colour() const { return data_.colour; }
    bool hasPoints() const { return !data_.points.empty() || data_.bits != nullptr; }
    bool hasLines() const { return own_ ? !own_->empty() : !data_.lines.empty(); }

    // Calls f(x, y) for the run's pixels inside `clip` (repeats are possible
    // and harmless).
    template <class F> void forEachPoint(const PxRect& clip, F&& f) const;
    // Every pixel of the run, unfiltered.
    template <class F> void forEachPoint(F&& f) const;
    // Calls f(index, line) for each of the run's lines.
    // Lines that are not stored come with the index kUnstored.
    template <class F> void forEachLine(F&& f) const {
        if (own_) {
            for (const auto& l : *own_)
                f(kUnstored, l);
            return;
        }
        for (auto i : data_.lines)
            f(i, list_.lines_[i]);
    }

private:
    friend class DisplayList;
    Run(const DisplayList& list, const Cell& cell, const RunData& data,
        const std::vector<PxLine>* own = nullptr)
        : list_(list), cell_(cell), data_(data), own_(own) {}
    const DisplayList& list_;
    const Cell& cell_;
    const RunData& data_;
    const std::vector<PxLine>* own_; // the lines, when they are not stored
};

struct DisplayList::Bitmap {
    std::array<std::uint64_t, kCellSize * kCellSize / 64> words{};
};

template <class F> void DisplayList::Run::forEachPoint(const PxRect& clip, F&& f) const {
    const std::int64_t ox = static_cast<std::int64_t>(cell_.cx) << kCellShift;
    const std::int64_t oy = static_cast<std::int64_t>(cell_.cy) << kCellShift;
    const PxRect local =
        intersect(PxRect{clip.left - ox, clip.top - oy, clip.right - ox, clip.bottom - oy},
                  PxRect{0, 0, kCellSize, kCellSize});
    if (local.empty())
        return;
    const auto x0 = static_cast<unsigned>(local.left), x1 = static_cast<unsigned>(local.right);
    const auto y0 = static_cast<unsigned>(local.top), y1 = static_cast<unsigned>(local.bottom);
    if (data_.bits) {
        // Rows of the cell are four words each.
        for (unsigned y = y0; y < y1; ++y) {
            for (unsigned w = 0; w < kCellSize / 64; ++w) {
                std::uint64_t word = data_.bits->words[y * (kCellSize / 64) + w];
                while (word) {
                    const unsigned x = w * 64 + static_cast<unsigned>(__builtin_ctzll(word));
                    word &= word - 1;
                    if (x >= x0 && x < x1)
                        f(static_cast<std::int32_t>(ox + x), static_cast<std::int32_t>(oy + y));
                }
            }
        }
        return;
    }
    for (auto p : data_.points) {
        const unsigned x = p & (kCellSize - 1), y = p >> kCellShift;
        if (x >= x0 && x < x1 && y >= y0 && y < y1)
            f(static_cast<std::int32_t>(ox + x), static_cast<std::int32_t>(oy + y));
    }
}

template <class F> void DisplayList::Run::forEachPoint(F&& f) const {
    const auto ox = cell_.cx << kCellShift;
    const auto oy = cell_.cy << kCellShift;
    forEachPoint(PxRect{ox, oy, ox + kCellSize, oy + kCellSize}, f);
}

template <class F>
void DisplayList::visitCell(std::int32_t cx, std::int32_t cy, const PxRect& clip,
                            const std::vector<NearDraw>& near, F& f) const {
    const Cell* cell = cellAt(cx, cy);
    if (near.empty()) {
        if (cell)
            for (const auto& r : cell->runs)
                f(clip, Run(*this, *cell, r));
        return;
    }
    const Cell blank{cx, cy, false, {}};
    const Cell& here = cell ? *cell : blank;
    const PxRect wide{clip.left - 2, clip.top - 2, clip.right + 2, clip.bottom + 2};
    RunData group;
    std::vector<PxLine> lines;
    std::size_t k = 0;
    // The long draws before `serial`, consecutive ones of a colour as one run.
    const auto longUntil = [&](std::uint32_t serial) {
        for (; k < near.size() && near[k].serial < serial; ++k) {
            if (!lineNear(near[k].line, wide))
                continue;
            if (!lines.empty() && group.colour != near[k].colour) {
                f(clip, Run(*this, here, group, &lines));
                lines.clear();
            }
            group.colour = near[k].colour;
            lines.push_back(near[k].line);
        }
        if (!lines.empty()) {
            f(clip, Run(*this, here, group, &lines));
            lines.clear();
        }
    };
    for (const auto& r : here.runs) {
        longUntil(r.serial);
        f(clip, Run(*this, here, r));
    }
    longUntil(std::numeric_limits<std::uint32_t>::max());
}

template <class F> void DisplayList::forEachRun(const PxRect& area, F&& f) const {
    const PxRect a = intersect(area, PxRect{0, 0, width_, height_});
    if (a.empty() || empty())
        return;
    std::vector<NearDraw> near;
    longDrawsNear(a, near);
    const auto cx0 = static_cast<std::int32_t>(a.left >> kCellShift);
    const auto cx1 = static_cast<std::int32_t>((a.right - 1) >> kCellShift);
    const auto cy0 = static_cast<std::int32_t>(a.top >> kCellShift);
    const auto cy1 = static_cast<std::int32_t>((a.bottom - 1) >> kCellShift);
    for (std::int32_t cy = cy0; cy <= cy1; ++cy) {
        for (std::int32_t cx = cx0; cx <= cx1; ++cx) {
            const std::int64_t ox = static_cast<std::int64_t>(cx) << kCellShift;
            const std::int64_t oy = static_cast<std::int64_t>(cy) << kCellShift;
            const PxRect clip = intersect(a, PxRect{ox, oy, ox + kCellSize, oy + kCellSize});
            visitCell(cx, cy, clip, near, f);
        }
    }
}

template <class F> void DisplayList::forEachRun(F&& f) const {
    for (const auto& cell : cells_) {
        const std::int64_t ox = static_cast<std::int64_t>(cell.cx) << kCellShift;
        const std::int64_t oy = static_cast<std::int64_t>(cell.cy) << kCellShift;
        const PxRect clip{ox, oy, ox + kCellSize, oy + kCellSize};
        for (const auto& r : cell.runs)
            f(clip, Run(*this, cell, r));
    }
    // Then the latest draw of each long line, once, over the whole canvas,
    // and the line sets' draws: where a long line and a cell's runs overlap,
    // this order is not the drawing order, so only the culled walk paints
    // exactly.
    const Cell whole{0, 0, false, {}};
    const PxRect clip{0, 0, width_, height_};
    RunData one;
    one.lines.resize(1);
    for (std::size_t k = 0; k < longDraws_.size(); ++k) {
        const auto i = longDraws_[k].line;
        if (longLatest_[i] != k + 1)
            continue;
        one.colour = lineColours_[i];
        one.lines[0] = i;
        f(clip, Run(*this, whole, one));
    }
    std::vector<PxLine> placed(1);
    for (const LineSet& set : sets_) {
        for (std::size_t k = 0; k < set.draws->size(); ++k) {
            const auto l = set.placed(k);
            if (!l)
                continue;
            placed[0] = *l;
            one.colour = set.colours[(*set.draws)[k] & 1];
            f(clip, Run(*this, whole, one, &placed));
        }
    }
}

} // namespace quenmarsh::view
