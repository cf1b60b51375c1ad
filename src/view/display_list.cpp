#include "display_list.h"

#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace quenmarsh::view {

namespace {

// No canvas side beyond this: the cell index stays small enough to hold in
// full (4096 x 4096 cells at most).
constexpr std::int32_t kMaxSide = 1 << 20;

// Lines are kept with their ends no further than this outside the canvas, so
// every stored coordinate fits comfortably in 32 bits and in a painter's
// fixed-point range. A line is only ever cut where it runs this far off the
// canvas, where the cut cannot move a visible pixel by more than rounding.
constexpr double kLineMargin = 65536;

// A run of this many distinct pixels is cheaper as a bitmap (8 KiB) than as
// a list of 16-bit offsets.
constexpr std::size_t kBitmapFrom = 4096;

constexpr std::uint32_t kNoLine = std::numeric_limits<std::uint32_t>::max();

std::int64_t nearestPixel(double v) {
    return static_cast<std::int64_t>(std::floor(v + 0.5));
}

// Liang-Barsky: cuts the segment s (x1, y1, x2, y2) to the rectangle; false
// when nothing of it lies inside.
bool clipSegment(double s[4], double left, double top, double right, double bottom) {
    const double dx = s[2] - s[0], dy = s[3] - s[1];
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {s[0] - left, right - s[0], s[1] - top, bottom - s[1]};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const double x1 = s[0], y1 = s[1];
    if (t1 < 1) {
        s[2] = x1 + t1 * dx;
        s[3] = y1 + t1 * dy;
    }
    if (t0 > 0) {
        s[0] = x1 + t0 * dx;
        s[1] = y1 + t0 * dy;
    }
    return true;
}

std::uint64_t hashLine(const PxLine& l, Rgb colour) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (std::uint32_t v :
         {static_cast<std::uint32_t>(l.x1), static_cast<std::uint32_t>(l.y1),
          static_cast<std::uint32_t>(l.x2), static_cast<std::uint32_t>(l.y2), colour}) {
        h ^= v;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    return h;
}

std::int32_t cellOf(double v, std::int32_t cells) {
    const double c = std::floor(v / DisplayList::kCellSize);
    if (c < 0)
        return 0;
    if (c >= cells)
        return cells - 1;
    return static_cast<std::int32_t>(c);
}

} // namespace

bool lineNear(const PxLine& l, const PxRect& r) {
    // A line's pixels stay within half a pixel of it across.
    double s[4] = {double(l.x1), double(l.y1), double(l.x2), double(l.y2)};
    return clipSegment(s, double(r.left) - 1, double(r.top) - 1, double(r.right), double(r.bottom));
}

bool DisplayList::isLong(const PxLine& l) {
    const std::int64_t dx = std::int64_t{l.x2} - l.x1, dy = std::int64_t{l.y2} - l.y1;
    return std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy) > kLongLine;
}

void DisplayList::longDrawsNear(const PxRect& area, std::vector<LongDraw>& out) const {
    out.clear();
    for (std::size_t k = 0; k < longDraws_.size(); ++k) {
        const auto& d = longDraws_[k];
        if (longLatest_[d.line] == k + 1 && lineNear(lines_[d.line], area))
            out.push_back(d);
    }
}

void DisplayList::paintInto(const PxRect& area, std::uint32_t* pixels,
                            std::ptrdiff_t stride) const {
    forEachRun(area, [&](const PxRect& clip, const Run& run) {
        const std::uint32_t c = 0xFF000000u | run.colour();
        const auto put = [&](std::int32_t x, std::int32_t y) {
            pixels[(y - area.top) * stride + (x - area.left)] = c;
        };
        run.forEachLine([&](std::uint32_t, const PxLine& l) { forEachLinePixel(l, clip, put); });
        run.forEachPoint(clip, put);
    });
}

PxRect intersect(const PxRect& a, const PxRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

DisplayList::DisplayList(std::int32_t width, std::int32_t height) {
    resize(width, height);
}
DisplayList::~DisplayList() = default;
DisplayList::DisplayList(DisplayList&&) noexcept = default;
DisplayList& DisplayList::operator=(DisplayList&&) noexcept = default;

void DisplayList::resize(std::int32_t width, std::int32_t height) {
    width = std::clamp(width, 0, kMaxSide);
    height = std::clamp(height, 0, kMaxSide);
    if (width == width_ && height == height_ && !grid_.empty())
        return;
    width_ = width;
    height_ = height;
    gridWidth_ = (width + kCellSize - 1) >> kCellShift;
    gridHeight_ = (height + kCellSize - 1) >> kCellShift;
    std::vector<Cell> kept;
    for (auto& c : cells_) {
        if (c.cx < gridWidth_ && c.cy < gridHeight_)
            kept.push_back(std::move(c));
    }
    cells_ = std::move(kept);
    grid_.assign(static_cast<std::size_t>(gridWidth_) * static_cast<std::size_t>(gridHeight_), 0);
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const auto& c = cells_[i];
        grid_[static_cast<std::size_t>(c.cy) * static_cast<std::size_t>(gridWidth_) +
              static_cast<std::size_t>(c.cx)] = static_cast<std::uint32_t>(i + 1);
    }
    placeLines();
}

void DisplayList::clear() {
    std::fill(grid_.begin(), grid_.end(), 0u);
    cells_ = std::vector<Cell>();
    serial_ = 0;
    lines_ = std::vector<PxLine>();
    lineColours_ = std::vector<Rgb>();
    lineStamps_ = std::vector<std::uint32_t>();
    lineTable_ = std::vector<std::uint32_t>();
    lineCells_ = std::vector<std::uint32_t>();
    lineCellsAt_ = {0};
    longDraws_ = std::vector<LongDraw>();
    longLatest_ = std::vector<std::uint32_t>();
    longSerial_ = 0;
    pointsDrawn_ = 0;
    linesDrawn_ = 0;
}

DisplayList::Cell* DisplayList::cellAt(std::int32_t cx, std::int32_t cy) {
    const auto slot = grid_[static_cast<std::size_t>(cy) * static_cast<std::size_t>(gridWidth_) +
                            static_cast<std::size_t>(cx)];
    return slot ? &cells_[slot - 1] : nullptr;
}

const DisplayList::Cell* DisplayList::cellAt(std::int32_t cx, std::int32_t cy) const {
    const auto slot = grid_[static_cast<std::size_t>(cy) * static_cast<std::size_t>(gridWidth_) +
                            static_cast<std::size_t>(cx)];
    return slot ? &cells_[slot - 1] : nullptr;
}

DisplayList::RunData& DisplayList::lastRun(std::int32_t cx, std::int32_t cy, Rgb colour) {
    auto& slot = grid_[static_cast<std::size_t>(cy) * static_cast<std::size_t>(gridWidth_) +
                       static_cast<std::size_t>(cx)];
    if (!slot) {
        cells_.push_back(Cell{cx, cy, false, {}});
        slot = static_cast<std::uint32_t>(cells_.size());
    }
    auto& runs = cells_[slot - 1].runs;
    if (runs.empty() || runs.back().colour != colour || runs.back().serial < longSerial_) {
        runs.emplace_back();
        runs.back().colour = colour;
        runs.back().serial = ++serial_;
    }
    return runs.back();
}

void DisplayList::insertPoint(RunData& run, std::uint16_t local) {
    if (run.bits) {
        run.bits->words[local >> 6] |= std::uint64_t{1} << (local & 63);
        return;
    }
    // Consecutive repeats are the common case (neighbouring polygons share
    // vertices); the rest wait for the next compaction.
    if (!run.points.empty() && run.points.back() == local)
        return;
    run.points.push_back(local);
    if (run.points.size() < run.compactAt)
        return;
    std::sort(run.points.begin(), run.points.end());
    run.points.erase(std::unique(run.points.begin(), run.points.end()), run.points.end());
    if (run.points.size() >= kBitmapFrom) {
        run.bits = std::make_unique<Bitmap>();
        for (auto p : run.points)
            run.bits->words[p >> 6] |= std::uint64_t{1} << (p & 63);
        run.points = std::vector<std::uint16_t>();
        return;
    }
    run.compactAt = static_cast<std::uint32_t>(std::max<std::size_t>(64, 2 * run.points.size()));
}

void DisplayList::addPoint(std::int64_t x, std::int64_t y, Rgb colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    ++pointsDrawn_;
    auto& run = lastRun(static_cast<std::int32_t>(x >> kCellShift),
                        static_cast<std::int32_t>(y >> kCellShift), colour);
    insertPoint(run, static_cast<std::uint16_t>(((y & (kCellSize - 1)) << kCellShift) |
                                                (x & (kCellSize - 1))));
}

void DisplayList::cellsUnder(const PxLine& l, std::vector<std::uint32_t>& out) const {
    double s[4] = {double(l.x1), double(l.y1), double(l.x2), double(l.y2)};
    if (!clipSegment(s, -2, -2, width_ + 2.0, height_ + 2.0))
        return;
    const bool xMajor = std::abs(s[2] - s[0]) >= std::abs(s[3] - s[1]);
    double a0 = xMajor ? s[0] : s[1], b0 = xMajor ? s[1] : s[0];
    double a1 = xMajor ? s[2] : s[3], b1 = xMajor ? s[3] : s[2];
    if (a0 > a1) {
        std::swap(a0, a1);
        std::swap(b0, b1);
    }
    const double slope = a1 > a0 ? (b1 - b0) / (a1 - a0) : 0;
    const std::int32_t majorCells = xMajor ? gridWidth_ : gridHeight_;
    const std::int32_t minorCells = xMajor ? gridHeight_ : gridWidth_;
    const std::int32_t c0 = cellOf(a0, majorCells), c1 = cellOf(a1, majorCells);
    for (std::int32_t c = c0; c <= c1; ++c) {
        // The stretch of the line over this column (or row) of cells, widened
        // by a pixel for the rounding of the painted pixels.
        const double lo = std::max(a0, double(c) * kCellSize);
        const double hi = std::min(a1, double(c + 1) * kCellSize);
        const double m0 = b0 + (lo - a0) * slope, m1 = b0 + (hi - a0) * slope;
        const std::int32_t d0 = cellOf(std::min(m0, m1) - 1, minorCells);
        const std::int32_t d1 = cellOf(std::max(m0, m1) + 1, minorCells);
        for (std::int32_t d = d0; d <= d1; ++d) {
            const std::int32_t cx = xMajor ? c : d, cy = xMajor ? d : c;
            out.push_back(static_cast<std::uint32_t>(cy) * static_cast<std::uint32_t>(gridWidth_) +
                          static_cast<std::uint32_t>(cx));
        }
    }
}

std::uint32_t DisplayList::findLine(const PxLine& l, Rgb colour) const {
    if (lineTable_.empty())
        return kNoLine;
    const std::size_t mask = lineTable_.size() - 1;
    for (std::size_t i = hashLine(l, colour) & mask;; i = (i + 1) & mask) {
        const auto slot = lineTable_[i];
        if (!slot)
            return kNoLine;
        if (lines_[slot - 1] == l && lineColours_[slot - 1] == colour)
            return slot - 1;
    }
}

void DisplayList::indexLine(std::uint32_t index) {
    const std::size_t mask = lineTable_.size() - 1;
    std::size_t i = hashLine(lines_[index], lineColours_[index]) & mask;
    while (lineTable_[i])
        i = (i + 1) & mask;
    lineTable_[i] = index + 1;
}

void DisplayList::growLineTable() {
    lineTable_.assign(std::max<std::size_t>(1024, std::bit_ceil(lines_.size() * 4)), 0);
    for (std::uint32_t i = 0; i < lines_.size(); ++i)
        indexLine(i);
}

std::optional<PxLine> pixelLine(double x1, double y1, double x2, double y2, std::int32_t width,
                                std::int32_t height) {
    double s[4] = {x1, y1, x2, y2};
    const auto inside = [](double v, double hi) { return v >= 0 && v <= hi; };
    if (!(inside(x1, width) && inside(x2, width) && inside(y1, height) && inside(y2, height))) {
        // Not wholly on the canvas (or not a number at all): only a line that
        // passes over it, cut where it runs far off.
        if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
            return std::nullopt;
        if (!clipSegment(s, -1, -1, width + 1.0, height + 1.0))
            return std::nullopt;
        s[0] = x1, s[1] = y1, s[2] = x2, s[3] = y2;
        clipSegment(s, -kLineMargin, -kLineMargin, width + kLineMargin, height + kLineMargin);
    }
    return PxLine{static_cast<std::int32_t>(nearestPixel(s[0])),
                  static_cast<std::int32_t>(nearestPixel(s[1])),
                  static_cast<std::int32_t>(nearestPixel(s[2])),
                  static_cast<std::int32_t>(nearestPixel(s[3]))};
}

void DisplayList::addLine(double x1, double y1, double x2, double y2, Rgb colour) {
    const auto kept = pixelLine(x1, y1, x2, y2, width_, height_);
    if (!kept)
        return;
    const PxLine l = *kept;
    std::uint32_t index = findLine(l, colour);
    if (isLong(l)) {
        if (index == kNoLine) {
            double c[4] = {double(l.x1), double(l.y1), double(l.x2), double(l.y2)};
            if (!clipSegment(c, -2, -2, width_ + 2.0, height_ + 2.0))
                return;
            index = static_cast<std::uint32_t>(lines_.size());
            lines_.push_back(l);
            lineColours_.push_back(colour);
            lineStamps_.push_back(0);
            longLatest_.resize(lines_.size(), 0);
            lineCellsAt_.push_back(lineCellsAt_.back());
            if (lines_.size() * 2 > lineTable_.size())
                growLineTable();
            else
                indexLine(index);
        }
        ++linesDrawn_;
        // The latest draw of all, again: nothing can change.
        if (longLatest_[index] != 0 && longLatest_[index] == longDraws_.size() &&
            lineStamps_[index] == serial_)
            return;
        longDraws_.push_back({index, ++serial_});
        longLatest_[index] = static_cast<std::uint32_t>(longDraws_.size());
        longSerial_ = serial_;
        lineStamps_[index] = serial_;
        return;
    }
    if (index != kNoLine) {
        const auto first = lineCells_.begin() + lineCellsAt_[index];
        const auto last = lineCells_.begin() + lineCellsAt_[index + 1];
        if (first == last)
            return;
        ++linesDrawn_;
        // Drawn before in this colour and nothing else drawn over any of its
        // cells since: drawing it again cannot change a pixel.
        const bool unchanged = std::all_of(first, last, [&](std::uint32_t c) {
            if (!grid_[c])
                return false;
            const auto& run = cells_[grid_[c] - 1].runs.back();
            return run.colour == colour && run.serial <= lineStamps_[index];
        });
        if (unchanged)
            return;
    } else {
        const auto before = lineCells_.size();
        cellsUnder(l, lineCells_);
        if (lineCells_.size() == before)
            return;
        ++linesDrawn_;
        index = static_cast<std::uint32_t>(lines_.size());
        lines_.push_back(l);
        lineColours_.push_back(colour);
        lineStamps_.push_back(0);
        longLatest_.resize(lines_.size(), 0);
        lineCellsAt_.push_back(static_cast<std::uint32_t>(lineCells_.size()));
        if (lines_.size() * 2 > lineTable_.size())
            growLineTable();
        else
            indexLine(index);
    }
    for (auto i = lineCellsAt_[index]; i < lineCellsAt_[index + 1]; ++i) {
        const auto c = lineCells_[i];
        const auto cx = static_cast<std::int32_t>(c % static_cast<std::uint32_t>(gridWidth_));
        const auto cy = static_cast<std::int32_t>(c / static_cast<std::uint32_t>(gridWidth_));
        lastRun(cx, cy, colour).lines.push_back(index);
        cells_[grid_[c] - 1].hasLines = true;
    }
    lineStamps_[index] = serial_;
}

void DisplayList::placeLines() {
    // A new grid: the cells under every stored line again.
    std::vector<std::uint32_t> cells;
    std::vector<std::uint32_t> at{0};
    at.reserve(lines_.size() + 1);
    for (const auto& l : lines_) {
        if (!isLong(l))
            cellsUnder(l, cells);
        at.push_back(static_cast<std::uint32_t>(cells.size()));
    }
    lineCells_ = std::move(cells);
    lineCellsAt_ = std::move(at);
    // Cells a line newly passes over do not hold it yet: no repeat of it may
    // be skipped until it has been drawn again.
    std::fill(lineStamps_.begin(), lineStamps_.end(), 0u);
}

DisplayList::Stats DisplayList::stats() const {
    Stats s;
    s.pointsDrawn = pointsDrawn_;
    s.linesDrawn = linesDrawn_;
    s.linesKept = lines_.size();
    s.longDraws = longDraws_.size();
    s.cells = cells_.size();
    s.bytes = grid_.capacity() * sizeof(std::uint32_t) + cells_.capacity() * sizeof(Cell) +
              lines_.capacity() * sizeof(PxLine) + lineColours_.capacity() * sizeof(Rgb) +
              lineStamps_.capacity() * sizeof(std::uint32_t) +
              lineTable_.capacity() * sizeof(std::uint32_t) +
              (lineCells_.capacity() + lineCellsAt_.capacity()) * sizeof(std::uint32_t) +
              longDraws_.capacity() * sizeof(LongDraw) +
              longLatest_.capacity() * sizeof(std::uint32_t);
    std::vector<std::uint16_t> distinct;
    for (const auto& cell : cells_) {
        s.runs += cell.runs.size();
        s.bytes += cell.runs.capacity() * sizeof(RunData);
        for (const auto& r : cell.runs) {
            s.lineRefs += r.lines.size();
            s.bytes += r.lines.capacity() * sizeof(std::uint32_t) +
                       r.points.capacity() * sizeof(std::uint16_t);
            if (r.bits) {
                s.bytes += sizeof(Bitmap);
                for (auto w : r.bits->words)
                    s.pointsKept += static_cast<std::uint64_t>(std::popcount(w));
            } else {
                distinct = r.points;
                std::sort(distinct.begin(), distinct.end());
                s.pointsKept += static_cast<std::uint64_t>(
                    std::unique(distinct.begin(), distinct.end()) - distinct.begin());
            }
        }
    }
    return s;
}

std::vector<DisplayList::Batch> DisplayList::query(const PxRect& area) const {
    std::vector<Batch> out;
    forEachRun(area, [&](const PxRect& clip, const Run& run) {
        Batch b;
        b.clip = clip;
        b.colour = run.colour();
        run.forEachPoint(clip, [&](std::int32_t x, std::int32_t y) { b.points.push_back({x, y}); });
        std::sort(b.points.begin(), b.points.end(), [](const PxPoint& p, const PxPoint& q) {
            return std::pair(p.y, p.x) < std::pair(q.y, q.x);
        });
        b.points.erase(std::unique(b.points.begin(), b.points.end()), b.points.end());
        run.forEachLine([&](std::uint32_t, const PxLine& l) {
            // Only lines whose box, widened by the rounding pixel, meets the clip.
            const PxRect box{std::min(l.x1, l.x2) - 1, std::min(l.y1, l.y2) - 1,
                             std::max(l.x1, l.x2) + 2, std::max(l.y1, l.y2) + 2};
            if (!intersect(box, clip).empty())
                b.lines.push_back(l);
        });
        if (!b.points.empty() || !b.lines.empty())
            out.push_back(std::move(b));
    });
    return out;
}

} // namespace quenmarsh::view
