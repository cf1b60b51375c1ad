// SPDX-License-Identifier: MIT
#include "display_list.h"

#include "fork_join.h"
#include "open_cells.h"
#include "pair_set.h"

#include <algorithm>
#include <array>
#include <barrier>
#include <bit>
#include <cmath>
#include <cstring>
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

// Line sets of this many draws in all are painted a slice at a time: the
// worst view of some 770,000 distinct long lines then takes 9 ms, not 15.
constexpr std::size_t kChunkedFrom = std::size_t{1} << 18;
// The draws of a slice.
constexpr std::size_t kSlice = std::size_t{1} << 19;

// The line tables' memory a clear keeps for the next drawing.
constexpr std::size_t kKeptLineBytes = std::size_t{256} << 20;

constexpr std::uint32_t kNoLine = std::numeric_limits<std::uint32_t>::max();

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

// Whether some pixel of the line can lie on a canvas of width x height
// pixels (it may still have none): a line's pixels stay within half a pixel
// of it across, widened a pixel more for rounding.
bool lineOverCanvas(const PxLine& l, std::int32_t width, std::int32_t height) {
    // Both ends on the canvas, as most are: no clipping needed to tell.
    const auto on = [](std::int32_t v, std::int32_t side) { return v >= 0 && v <= side; };
    if (on(l.x1, width) && on(l.x2, width) && on(l.y1, height) && on(l.y2, height))
        return true;
    double s[4] = {double(l.x1), double(l.y1), double(l.x2), double(l.y2)};
    return clipSegment(s, -2, -2, width + 2.0, height + 2.0);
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

// Whether the line from (x1, y1) to (x2, y2), its ends taken around the
// centre of a box, may meet the box [-hx, hx] x [-hy, hy]: its box against
// the box, and the box's corners against the line's two sides, in single
// precision with a margin far above the rounding (relative to the size of
// the coordinates), so that a line that meets the box always passes (a few
// that pass by closely pass too). The test the passes over many lines make;
// branch-free, so that they run in vector lanes.
inline bool mayMeetBox(float x1, float y1, float x2, float y2, float hx, float hy) {
    constexpr float kError = 1.0f / (1 << 18);
    const float dx = x2 - x1, dy = y2 - y1;
    const float reach = std::fabs(dx) * hy + std::fabs(dy) * hx;
    const float size = (std::fabs(x1) + std::fabs(x2)) * (std::fabs(y1) + std::fabs(y2));
    const bool box = ((x1 >= -hx) | (x2 >= -hx)) & ((x1 <= hx) | (x2 <= hx)) &
                     ((y1 >= -hy) | (y2 >= -hy)) & ((y1 <= hy) | (y2 <= hy));
    return box & (std::fabs(x1 * dy - y1 * dx) <= reach + kError * (size + reach));
}

// The box mayMeetBox looks for lines near: the area's, widened for rounding
// and for the half pixel a line's pixels lie off it, as its centre and half
// sides.
struct NearBox {
    double cx, cy;
    float hx, hy;
};
NearBox nearBox(const PxRect& area) {
    return {(double(area.left) + double(area.right)) / 2,
            (double(area.top) + double(area.bottom)) / 2,
            float(double(area.right - area.left) / 2 + 4),
            float(double(area.bottom - area.top) / 2 + 4)};
}

// Runs part(0, 2, out0) and part(1, 2, out1) side by side (see forkJoin),
// each adding to its own list, and appends out0 then out1 to `out`, when
// there are at least kWorthASecondThread items; otherwise part(0, 1, out).
template <class T, class Part>
void inTwoParts(std::size_t items, std::vector<T>& out, const Part& part) {
    if (items < kWorthASecondThread) {
        part(0, 1, out);
        return;
    }
    std::vector<T> later;
    forkJoin(
        true, [&] { part(0, 2, out); }, [&] { part(1, 2, later); });
    out.insert(out.end(), later.begin(), later.end());
}

// The draws the passes over many lines take at a time.
constexpr std::size_t kMaxBlock = 1024;

// The sides of the box [-hx, hx] x [-hy, hy] that a point (x, y) lies
// beyond, as bits; a point that is not a number lies beyond all four.
std::uint8_t sidesBeyond(float x, float y, float hx, float hy) {
    return static_cast<std::uint8_t>((x >= -hx ? 0 : 1) | (x <= hx ? 0 : 2) | (y >= -hy ? 0 : 4) |
                                     (y <= hy ? 0 : 8));
}

// The draws among d[0..n - 1] of a line set that may meet the box [-hx, hx]
// x [-hy, hy], their points' positions xy[2k], xy[2k + 1] taken around the
// box's centre and beyond[k] their sidesBeyond (see setDrawsNear): their
// places in d, into `meets`; how many. At most kMaxBlock draws. Built for
// wider vector units too where the processor has them: the last loops
// gather.
__attribute__((target_clones("avx2", "default"))) std::size_t
setBlockNear(const std::uint32_t* __restrict d, std::size_t n, const float* __restrict xy,
             const std::uint8_t* __restrict beyond, float hx, float hy,
             std::uint16_t* __restrict meets) {
    const auto mayMeet = [&](std::uint32_t a, std::uint32_t b) {
        return mayMeetBox(xy[a], xy[a + 1], xy[b], xy[b + 1], hx, hy);
    };
    // Both ends beyond one side: the line misses the box. In a close view
    // nearly every line does.
    std::size_t found = 0;
    for (std::size_t i = 0; i < n; ++i) {
        meets[found] = static_cast<std::uint16_t>(i);
        found += (beyond[d[i] >> 16] & beyond[(d[i] >> 1) & 0x7FFF]) == 0;
    }
    std::size_t kept = 0;
    if (2 * found <= n) {
        // Of those few, the ones the line may pass near.
        for (std::size_t j = 0; j < found; ++j) {
            const std::uint32_t di = d[meets[j]];
            meets[kept] = meets[j];
            kept += mayMeet((di >> 16) * 2, ((di >> 1) & 0x7FFF) * 2);
        }
        return kept;
    }
    // Most: every line looked at again, side by side in vector lanes.
    std::array<std::uint8_t, kMaxBlock> pass;
    for (std::size_t i = 0; i < n; ++i) {
        pass[i] = static_cast<std::uint8_t>(mayMeet((d[i] >> 16) * 2, ((d[i] >> 1) & 0x7FFF) * 2));
    }
    for (std::size_t i = 0; i < n; ++i) {
        meets[kept] = static_cast<std::uint16_t>(i);
        kept += pass[i];
    }
    return kept;
}

// A run's pixels once there are many: one bit per pixel of its cell.
struct CellBitmap {
    std::array<std::uint64_t, DisplayList::kCellSize * DisplayList::kCellSize / 64> words{};
};

// Everything drawn in one colour over one cell until something of another
// colour is drawn there.
struct RunData {
    Rgb colour = 0;
    std::uint32_t serial = 0;
    // A run's pixels: while few, cell-local offsets (y << 8 | x) that may
    // hold repeats until the next compaction; once many, a bitmap.
    std::vector<std::uint16_t> points;
    std::unique_ptr<CellBitmap> bits;
    std::uint32_t compactAt = 64;
    std::vector<std::uint32_t> lines;
};

struct Cell {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    std::vector<RunData> runs;
};

} // namespace

struct DisplayList::Impl {
    // The line tables grow to tens of megabytes on a capacity file: large
    // pages, kept from one drawing to the next (see clear()).
    template <class T> using Table = std::vector<T, LargeAllocator<T>>;
    // Lines longer than this along their longer axis are kept apart from
    // the cells (see display_list.h).
    static constexpr std::int64_t kLongLine = 6 * kCellSize;

    void resize(std::int32_t width, std::int32_t height);
    void clear();
    bool empty() const { return cells_.empty() && longDraws_.empty() && sets_.empty(); }
    void addPoint(std::int64_t x, std::int64_t y, Rgb colour);
    void addLine(double x1, double y1, double x2, double y2, Rgb colour);
    void addLineSet(PackedLineDraws draws, LargeVector<PixelSpot> at, std::array<Rgb, 2> colours);
    Stats stats() const;
    void paintInto(const PxRect& area, std::uint32_t* pixels, std::ptrdiff_t stride) const;
    // f(x, y) for the pixels of a cell's run inside `clip`.
    template <class F>
    static void forEachPoint(const Cell& cell, const RunData& run, const PxRect& clip, F&& f);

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
        // For a line set's draw, its two points in order (see addLineSet):
        // a draw with the same pair has exactly the same pixels.
        std::uint32_t pair = kNoPair;
    };
    static constexpr std::uint32_t kNoPair = std::numeric_limits<std::uint32_t>::max();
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
    // What the bands of a view painted a slice at a time share.
    struct Sharing;
    // paintInto for a band of the view's rows, pixels[0] at its top-left.
    // With `sharing`, band number `part` of those that look at the slices
    // together.
    void paintBand(const PxRect& area, const ViewDraws& view, std::uint32_t* pixels,
                   std::ptrdiff_t stride, Sharing* sharing = nullptr, int part = 0) const;
    void addPixelLine(const PxLine& l, Rgb colour);
    // A new stored line, put in the lookup table.
    std::uint32_t newLine(const PxLine& l, Rgb colour);
    void drawLong(std::uint32_t index);
    // The latest draws of long lines, and the draws of line sets, that may
    // show in `area`, in drawing order, and some that pass close by (no pixel
    // of them can lie in the area, which costs a painter nothing).
    void longDrawsNear(const PxRect& area, std::vector<NearDraw>& out) const;
    // Those among long draws from..to - 1, added to `out`.
    void longDrawsNear(const PxRect& area, std::vector<NearDraw>& out, std::size_t from,
                       std::size_t to) const;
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
                      std::vector<NearDraw>& out, std::size_t from, std::size_t to) const;

    RunData& lastRun(std::int32_t cx, std::int32_t cy, Rgb colour);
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

template <class F>
void DisplayList::Impl::forEachPoint(const Cell& cell_, const RunData& data_, const PxRect& clip,
                                     F&& f) {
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

bool DisplayList::Impl::isLong(const PxLine& l) {
    const std::int64_t dx = std::int64_t{l.x2} - l.x1, dy = std::int64_t{l.y2} - l.y1;
    return std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy) > kLongLine;
}

void DisplayList::Impl::longDrawsNear(const PxRect& area, std::vector<NearDraw>& out) const {
    out.clear();
    // Many: the later half on another thread, then after the earlier.
    const std::size_t count = longEnds_.size();
    inTwoParts(count, out, [&](int part, int parts, std::vector<NearDraw>& o) {
        longDrawsNear(area, o, count * part / parts, count * (part + 1) / parts);
    });
    if (sets_.empty())
        return;
    // The sets' draws come after or before the long draws by their serials:
    // merged into the same order.
    std::vector<NearDraw> fromSets;
    CentredPoints centred;
    for (const LineSet& set : sets_) {
        centreSet(set, area, centred);
        const std::size_t n = set.draws->size();
        inTwoParts(n, fromSets, [&](int part, int parts, std::vector<NearDraw>& o) {
            setDrawsNear(set, centred, area, o, n * part / parts, n * (part + 1) / parts);
        });
    }
    if (out.empty()) {
        out = std::move(fromSets);
        return;
    }
    std::vector<NearDraw> merged(out.size() + fromSets.size());
    std::merge(out.begin(), out.end(), fromSets.begin(), fromSets.end(), merged.begin(),
               [](const NearDraw& x, const NearDraw& y) { return x.serial < y.serial; });
    out = std::move(merged);
}

void DisplayList::Impl::centreSet(const LineSet& set, const PxRect& area, CentredPoints& centred) {
    // The points around the area's centre, in single precision (a point that
    // is not a number stays one: no line reaches it).
    const auto [cx, cy, hx, hy] = nearBox(area);
    centred.xy.resize(2 * set.at.size());
    centred.beyond.resize(set.at.size());
    for (std::size_t k = 0; k < set.at.size(); ++k) {
        const auto& p = set.at[k];
        const bool number = std::isfinite(p.x) && std::isfinite(p.y);
        const float x = number ? float(p.x - cx) : std::numeric_limits<float>::quiet_NaN();
        const float y = number ? float(p.y - cy) : std::numeric_limits<float>::quiet_NaN();
        centred.xy[2 * k] = x;
        centred.xy[2 * k + 1] = y;
        centred.beyond[k] = sidesBeyond(x, y, hx, hy);
    }
}

void DisplayList::Impl::setDrawsNear(const LineSet& set, const CentredPoints& centred,
                                     const PxRect& area, std::vector<NearDraw>& out,
                                     std::size_t from, std::size_t to) const {
    const std::uint32_t* draws = set.draws->data();
    const auto take = [&](std::size_t k) {
        const auto l = set.placed(k);
        if (l)
            out.push_back(
                {*l, set.colours[draws[k] & 1], set.firstSerial + std::uint32_t(k), draws[k] >> 1});
    };
    if (set.wild) {
        for (std::size_t k = from; k < to; ++k)
            take(k);
        return;
    }
    // As the long lines' pass, from the points' unrounded positions around
    // the area's centre: a line may meet the area, widened for rounding,
    // when its box meets it and the area's corners do not all lie on one
    // side of it. The margin covers single precision's errors, which are
    // relative to the size of the coordinates.
    const auto [cx, cy, hx, hy] = nearBox(area);
    std::array<std::uint16_t, kMaxBlock> meets;
    for (std::size_t first = from; first < to; first += kMaxBlock) {
        const std::size_t n = std::min(kMaxBlock, to - first);
        const std::size_t found = setBlockNear(draws + first, n, centred.xy.data(),
                                               centred.beyond.data(), hx, hy, meets.data());
        for (std::size_t j = 0; j < found; ++j)
            take(first + meets[j]);
    }
}

std::optional<PxLine> DisplayList::Impl::LineSet::placed(std::size_t i) const {
    const std::uint32_t d = (*draws)[i];
    const PixelSpot& a = at[d >> 16];
    const PixelSpot& b = at[(d >> 1) & 0x7FFF];
    const auto l = pixelLine(a.x, a.y, b.x, b.y, width, height);
    if (l && !lineOverCanvas(*l, width, height))
        return std::nullopt;
    return l;
}

void DisplayList::Impl::addLineSet(PackedLineDraws draws, LargeVector<PixelSpot> at,
                                   std::array<Rgb, 2> colours) {
    if (!draws || draws->empty())
        return;
    // Points that are missing lie nowhere: no line reaches them.
    at.resize(kPackedPoints, PixelSpot{std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::quiet_NaN()});
    LineSet set{std::move(draws), std::move(at), colours, width_, height_, serial_ + 1, false};
    constexpr double kTame = double(std::int64_t{1} << 40);
    for (const auto& p : set.at)
        set.wild |= (std::isfinite(p.x) && std::fabs(p.x) > kTame) ||
                    (std::isfinite(p.y) && std::fabs(p.y) > kTame);
    // The same draws again, placed the same: every line of the earlier set
    // is drawn again later with the same pixels. When nothing was drawn
    // since, nothing changes at all (and the serials are not used up: Show
    // Polygons pressed again and again must not run through them).
    const auto same = [&](const LineSet& s) {
        return s.draws == set.draws && s.colours == set.colours && s.width == set.width &&
               s.height == set.height && s.at.size() == set.at.size() &&
               std::memcmp(s.at.data(), set.at.data(), set.at.size() * sizeof(PixelSpot)) == 0;
    };
    if (!sets_.empty() && same(sets_.back()) &&
        sets_.back().firstSerial + sets_.back().draws->size() - 1 == serial_)
        return;
    std::erase_if(sets_, same);
    const auto& d = *set.draws;
    const std::size_t n = d.size();
    linesDrawn_ += n;
    serial_ += static_cast<std::uint32_t>(n);
    // The colours as drawLong would follow them, draw by draw: the latest
    // draw's, and the serial of the latest in another colour.
    const Rgb last = colours[d[n - 1] & 1];
    std::size_t k = n - 1;
    while (k > 0 && colours[d[k - 1] & 1] == last)
        --k;
    if (k > 0)
        otherLongSerial_ = set.firstSerial + static_cast<std::uint32_t>(k - 1);
    else if (last != longColour_)
        otherLongSerial_ = longSerial_;
    longColour_ = last;
    longSerial_ = serial_;
    sets_.push_back(std::move(set));
}

void DisplayList::Impl::longDrawsNear(const PxRect& area, std::vector<NearDraw>& out,
                                      std::size_t from, std::size_t to) const {
    // Nearly every long line passes far from the area: a quick test for a
    // block of lines at a time leaves the few that may meet it.
    const auto [cx, cy, hx, hy] = nearBox(area);
    const float fx = float(cx), fy = float(cy); // half-pixels within 2^22: exact
    std::array<std::uint8_t, kMaxBlock> meets;
    for (std::size_t first = from; first < to; first += kMaxBlock) {
        const std::size_t n = std::min(kMaxBlock, to - first);
        const PxLine* ends = longEnds_.data() + first;
        for (std::size_t i = 0; i < n; ++i)
            meets[i] = static_cast<std::uint8_t>(
                mayMeetBox(float(ends[i].x1) - fx, float(ends[i].y1) - fy, float(ends[i].x2) - fx,
                           float(ends[i].y2) - fy, hx, hy));
        for (std::size_t i = 0; i < n; ++i) {
            if (!meets[i])
                continue;
            const std::size_t k = first + i;
            const auto& d = longDraws_[k];
            if (longLatest_[d.line] == k + 1)
                out.push_back({lines_[d.line], lineColours_[d.line], d.serial});
        }
    }
}

struct DisplayList::Impl::Sharing {
    explicit Sharing(std::size_t bands) : sync(std::ptrdiff_t(bands)), found(bands), full(bands) {}
    std::barrier<> sync;
    std::vector<std::vector<NearDraw>> found; // each band's share of a slice
    std::vector<char> full;                   // each band's area, painted full
};

void DisplayList::Impl::paintInto(const PxRect& area, std::uint32_t* pixels,
                                  std::ptrdiff_t stride) const {
    const PxRect a = intersect(area, PxRect{0, 0, width_, height_});
    if (a.empty() || empty())
        return;
    // The long lines that may show and the runs of the cells in view, merged
    // by their serials: the drawing order, for every pixel of the area.
    ViewDraws view;
    const std::int64_t aw = a.right - a.left, ah = a.bottom - a.top;
    std::size_t setDraws = 0;
    for (const LineSet& set : sets_)
        setDraws += set.draws->size();
    // Hundreds of thousands of draws in line sets: from the latest back, a
    // slice at a time (see paintBand), rather than all looked at first.
    view.chunked = setDraws >= kChunkedFrom;
    view.backward = view.chunked;
    view.whole = a;
    if (!view.chunked)
        longDrawsNear(a, view.near);
    // About how many pixels painting takes: where each is set dozens of times
    // over, painting goes from the latest draw back; where there are many,
    // bands of the view's rows are painted on threads of their own.
    std::int64_t steps = 0;
    for (std::int64_t cy = a.top >> kCellShift; cy <= (a.bottom - 1) >> kCellShift; ++cy)
        for (std::int64_t cx = a.left >> kCellShift; cx <= (a.right - 1) >> kCellShift; ++cx)
            if (const Cell* cell =
                    cellAt(static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy)))
                for (const auto& r : cell->runs) {
                    view.runs.push_back({r.serial, cell, &r});
                    steps +=
                        std::int64_t(r.lines.size()) * kCellSize + std::int64_t(r.points.size());
                }
    std::sort(view.runs.begin(), view.runs.end(),
              [](const RunAt& x, const RunAt& y) { return x.serial < y.serial; });
    for (const auto& d : view.near) {
        const PxLine& l = d.line;
        steps += std::min<std::int64_t>(
            std::max(std::abs(std::int64_t{l.x2} - l.x1), std::abs(std::int64_t{l.y2} - l.y1)) + 1,
            aw + ah);
    }
    view.backward = view.backward || (steps >= 64 * aw * ah);
    // In bands of rows side by side, of 64 rows at least: two, or, where
    // the frame may look at several slices of the line sets, as many as
    // bandsOfRows() gives (more threads cost a frame that fills from the
    // first slice more than they save it). The bands share their slices
    // (see paintBand): only where they surely run side by side.
    std::size_t bands = view.chunked && setDraws >= 4 * kSlice ? bandsOfRows() : 2;
    bands = twoCores() ? std::min(bands, static_cast<std::size_t>(ah / 64)) : 1;
    if (bands >= 2 && (view.chunked || steps >= std::int64_t{kWorthASecondThread})) {
        Sharing sharing(bands);
        Sharing* shared = view.chunked ? &sharing : nullptr;
        forkJoinEach(0, bands, [&](std::size_t b) {
            const std::int64_t top = a.top + ah * std::int64_t(b) / std::int64_t(bands);
            const std::int64_t bottom = a.top + ah * std::int64_t(b + 1) / std::int64_t(bands);
            paintBand(PxRect{a.left, top, a.right, bottom}, view,
                      pixels + (top - area.top) * stride + (a.left - area.left), stride, shared,
                      static_cast<int>(b));
        });
        return;
    }
    paintBand(a, view, pixels + (a.top - area.top) * stride + (a.left - area.left), stride);
}

void DisplayList::Impl::paintBand(const PxRect& area, const ViewDraws& view, std::uint32_t* pixels,
                                  std::ptrdiff_t stride, Sharing* sharing, int part) const {
    const PxRect& a = area;
    const auto& near = view.near;
    const auto& runs = view.runs;
    const auto colourOf = [](Rgb c) { return 0xFF000000u | c; };
    const auto paintRun = [&](const RunAt& r, const auto& put) {
        const std::int64_t ox = static_cast<std::int64_t>(r.cell->cx) << kCellShift;
        const std::int64_t oy = static_cast<std::int64_t>(r.cell->cy) << kCellShift;
        const PxRect clip = intersect(a, PxRect{ox, oy, ox + kCellSize, oy + kCellSize});
        if (clip.empty())
            return; // a cell of the other half
        for (const auto i : r.run->lines)
            put.line(lines_[i], clip);
        forEachPoint(*r.cell, *r.run, clip, put.point);
    };

    if (!view.backward) {
        // Each pixel set a few times over at most: in order, each draw over
        // the last.
        std::uint32_t c = 0;
        const auto set = [&](std::int32_t x, std::int32_t y) {
            pixels[(y - area.top) * stride + (x - area.left)] = c;
        };
        struct {
            decltype(set)& point;
            void line(const PxLine& l, const PxRect& clip) const {
                forEachLinePixel(l, clip, point);
            }
        } put{set};
        std::size_t k = 0;
        const auto longsBefore = [&](std::uint32_t serial) {
            for (; k < near.size() && near[k].serial < serial; ++k) {
                c = colourOf(near[k].colour);
                forEachLinePixel(near[k].line, a, set);
            }
        };
        for (const RunAt& r : runs) {
            longsBefore(r.serial);
            c = colourOf(r.run->colour);
            paintRun(r, put);
        }
        longsBefore(std::numeric_limits<std::uint32_t>::max());
        return;
    }
    // Thousands of lines over each pixel: from the latest draw back, each
    // pixel set by the first that reaches it; the area fills long before the
    // earliest draws, which are then never stepped. The set pixels are kept
    // in the picture's own layout, counted from the area's top-left.
    OpenCells painted(a.right - a.left, a.bottom - a.top, stride);
    std::uint32_t c = 0;
    const auto set = [&](std::int32_t x, std::int32_t y) {
        const std::ptrdiff_t p = (y - a.top) * stride + (x - a.left);
        if (painted.take(p))
            pixels[p] = c;
    };
    struct {
        decltype(set)& point;
        OpenCells& painted;
        const PxRect& area;
        const std::uint32_t& colour;
        void line(const PxLine& l, const PxRect& clip) const {
            const auto dx = static_cast<std::int32_t>(area.left);
            const auto dy = static_cast<std::int32_t>(area.top);
            paintOpen(PxLine{l.x1 - dx, l.y1 - dy, l.x2 - dx, l.y2 - dy},
                      PxRect{clip.left - dx, clip.top - dy, clip.right - dx, clip.bottom - dy},
                      pixels, colour, painted);
            painted.update();
        }
        std::uint32_t* pixels;
    } put{set, painted, a, c, pixels};
    const auto complete = [&] { return painted.open() == 0; };
    // While one line set is painted, its pairs painted so far: a draw of
    // one of them again, further back, has exactly its pixels, all set by
    // now.
    PairSet* paintedPairs = nullptr;
    // The draws of `near` and `runs` (each in drawing order), from the latest
    // back, until the area is full.
    const auto backward = [&](const NearDraw* near, std::size_t k, const RunAt* runs,
                              std::size_t r) {
        const auto longsAfter = [&](std::uint32_t serial) {
            for (; k > 0 && near[k - 1].serial > serial && !complete(); --k) {
                if (paintedPairs && near[k - 1].pair != kNoPair &&
                    !paintedPairs->insert(near[k - 1].pair))
                    continue;
                c = colourOf(near[k - 1].colour);
                put.line(near[k - 1].line, a);
            }
        };
        for (; r > 0 && !complete(); --r) {
            longsAfter(runs[r - 1].serial);
            c = colourOf(runs[r - 1].run->colour);
            paintRun(runs[r - 1], put);
        }
        longsAfter(0);
    };
    if (!view.chunked) {
        backward(near.data(), near.size(), runs.data(), runs.size());
        return;
    }
    // A few line sets hold hundreds of thousands of draws: they are looked
    // at a slice at a time from the latest back, so that a view filled by
    // the latest need not pass over the earliest at all. Between the sets lie the other
    // draws, in stretches of serials of their own.
    std::vector<NearDraw> some;
    CentredPoints centred;
    const auto other = [&](std::uint32_t lo, std::uint32_t hi) { // serials lo..hi
        const auto from =
            std::lower_bound(longDraws_.begin(), longDraws_.end(), lo,
                             [](const LongDraw& d, std::uint32_t s) { return d.serial < s; });
        const auto to =
            std::upper_bound(from, longDraws_.end(), hi,
                             [](std::uint32_t s, const LongDraw& d) { return s < d.serial; });
        some.clear();
        longDrawsNear(a, some, std::size_t(from - longDraws_.begin()),
                      std::size_t(to - longDraws_.begin()));
        const auto r0 =
            std::lower_bound(runs.begin(), runs.end(), lo,
                             [](const RunAt& x, std::uint32_t s) { return x.serial < s; });
        const auto r1 = std::upper_bound(
            r0, runs.end(), hi, [](std::uint32_t s, const RunAt& x) { return s < x.serial; });
        backward(some.data(), some.size(), runs.data() + (r0 - runs.begin()), std::size_t(r1 - r0));
    };
    // Each slice is looked at against the whole view, by all the bands
    // together where there are several, and each paints its own part of it.
    const std::size_t parts = sharing ? sharing->found.size() : 1;
    std::uint32_t hi = serial_;
    bool done = false;
    for (std::size_t i = sets_.size(); i > 0 && !done; --i) {
        const LineSet& set = sets_[i - 1];
        const std::size_t n = set.draws->size();
        const std::uint32_t last = set.firstSerial + static_cast<std::uint32_t>(n - 1);
        if (hi > last && !complete())
            other(last + 1, hi);
        centreSet(set, view.whole, centred);
        PairSet setPairs;
        paintedPairs = &setPairs;
        for (std::size_t end = n; end > 0 && !done;) {
            const std::size_t begin = end > kSlice ? end - kSlice : 0;
            auto& mine = sharing ? sharing->found[std::size_t(part)] : some;
            mine.clear();
            setDrawsNear(set, centred, view.whole, mine,
                         begin + (end - begin) * std::size_t(part) / parts,
                         begin + (end - begin) * std::size_t(part + 1) / parts);
            if (!sharing) {
                backward(mine.data(), mine.size(), nullptr, 0);
                done = complete();
            } else {
                sharing->sync.arrive_and_wait();
                for (std::size_t q = parts; q > 0; --q)
                    backward(sharing->found[q - 1].data(), sharing->found[q - 1].size(), nullptr,
                             0);
                sharing->full[std::size_t(part)] = complete();
                sharing->sync.arrive_and_wait();
                done = std::all_of(sharing->full.begin(), sharing->full.end(),
                                   [](char full) { return full != 0; });
            }
            end = begin;
        }
        paintedPairs = nullptr;
        hi = set.firstSerial - 1;
    }
    if (hi > 0 && !complete())
        other(1, hi);
}

void DisplayList::Impl::resize(std::int32_t width, std::int32_t height) {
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

void DisplayList::Impl::clear() {
    std::fill(grid_.begin(), grid_.end(), 0u);
    cells_ = std::vector<Cell>();
    serial_ = 0;
    // A redraw fills the line tables to about the same size again: while
    // they are modest, their memory is kept for it (touching fresh pages
    // costs more than the drawing), and given back past that.
    if (lineTableBytes() <= kKeptLineBytes) {
        if (!lines_.empty())
            std::fill(lineTable_.begin(), lineTable_.end(), 0u);
        lines_.clear();
        lineColours_.clear();
        lineStamps_.clear();
        lineCells_.clear();
        lineCellsAt_.assign(1, 0);
        longDraws_.clear();
        longEnds_.clear();
        longLatest_.clear();
    } else {
        lines_ = Table<PxLine>();
        lineColours_ = Table<Rgb>();
        lineStamps_ = Table<std::uint32_t>();
        lineTable_ = Table<std::uint32_t>();
        lineCells_ = Table<std::uint32_t>();
        lineCellsAt_ = {0};
        longDraws_ = Table<LongDraw>();
        longEnds_ = Table<PxLine>();
        longLatest_ = Table<std::uint32_t>();
    }
    sets_.clear();
    longSerial_ = 0;
    longColour_ = 0;
    otherLongSerial_ = 0;
    pointsDrawn_ = 0;
    linesDrawn_ = 0;
}

const Cell* DisplayList::Impl::cellAt(std::int32_t cx, std::int32_t cy) const {
    const auto slot = grid_[static_cast<std::size_t>(cy) * static_cast<std::size_t>(gridWidth_) +
                            static_cast<std::size_t>(cx)];
    return slot ? &cells_[slot - 1] : nullptr;
}

RunData& DisplayList::Impl::lastRun(std::int32_t cx, std::int32_t cy, Rgb colour) {
    auto& slot = grid_[static_cast<std::size_t>(cy) * static_cast<std::size_t>(gridWidth_) +
                       static_cast<std::size_t>(cx)];
    if (!slot) {
        cells_.push_back(Cell{cx, cy, {}});
        slot = static_cast<std::uint32_t>(cells_.size());
    }
    auto& runs = cells_[slot - 1].runs;
    // A long line drawn since the run began lies over it where they meet,
    // unless it has the run's colour: then the order cannot show.
    const std::uint32_t over = colour != longColour_ ? longSerial_ : otherLongSerial_;
    if (runs.empty() || runs.back().colour != colour || runs.back().serial < over) {
        runs.emplace_back();
        runs.back().colour = colour;
        runs.back().serial = ++serial_;
    }
    return runs.back();
}

void DisplayList::Impl::insertPoint(RunData& run, std::uint16_t local) {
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
        run.bits = std::make_unique<CellBitmap>();
        for (auto p : run.points)
            run.bits->words[p >> 6] |= std::uint64_t{1} << (p & 63);
        run.points = std::vector<std::uint16_t>();
        return;
    }
    run.compactAt = static_cast<std::uint32_t>(std::max<std::size_t>(64, 2 * run.points.size()));
}

void DisplayList::Impl::addPoint(std::int64_t x, std::int64_t y, Rgb colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    ++pointsDrawn_;
    auto& run = lastRun(static_cast<std::int32_t>(x >> kCellShift),
                        static_cast<std::int32_t>(y >> kCellShift), colour);
    insertPoint(run, static_cast<std::uint16_t>(((y & (kCellSize - 1)) << kCellShift) |
                                                (x & (kCellSize - 1))));
}

void DisplayList::Impl::cellsUnder(const PxLine& l, Table<std::uint32_t>& out) const {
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

std::uint32_t DisplayList::Impl::findLine(const PxLine& l, Rgb colour) const {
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

void DisplayList::Impl::indexLine(std::uint32_t index) {
    const std::size_t mask = lineTable_.size() - 1;
    std::size_t i = hashLine(lines_[index], lineColours_[index]) & mask;
    while (lineTable_[i])
        i = (i + 1) & mask;
    lineTable_[i] = index + 1;
}

void DisplayList::Impl::growLineTable() {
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
        const auto near = [](double v, double hi) {
            return v >= -kLineMargin && v <= hi + kLineMargin;
        };
        if (!(near(x1, width) && near(x2, width) && near(y1, height) && near(y2, height)))
            clipSegment(s, -kLineMargin, -kLineMargin, width + kLineMargin, height + kLineMargin);
    }
    return PxLine{static_cast<std::int32_t>(nearestPixel(s[0])),
                  static_cast<std::int32_t>(nearestPixel(s[1])),
                  static_cast<std::int32_t>(nearestPixel(s[2])),
                  static_cast<std::int32_t>(nearestPixel(s[3]))};
}

void DisplayList::Impl::addLine(double x1, double y1, double x2, double y2, Rgb colour) {
    const auto kept = pixelLine(x1, y1, x2, y2, width_, height_);
    if (kept)
        addPixelLine(*kept, colour);
}

std::int64_t nearestPixel(double px) {
    if (!(px > -1e15))
        return -1'000'000'000'000'000;
    if (px > 1e15)
        return 1'000'000'000'000'000;
    return static_cast<std::int64_t>(std::floor(px + 0.5));
}

std::uint32_t DisplayList::Impl::newLine(const PxLine& l, Rgb colour) {
    const auto index = static_cast<std::uint32_t>(lines_.size());
    lines_.push_back(l);
    lineColours_.push_back(colour);
    lineStamps_.push_back(0);
    longLatest_.push_back(0);
    lineCellsAt_.push_back(static_cast<std::uint32_t>(lineCells_.size()));
    if (lines_.size() * 2 > lineTable_.size())
        growLineTable();
    else
        indexLine(index);
    return index;
}

void DisplayList::Impl::drawLong(std::uint32_t index) {
    ++linesDrawn_;
    // The latest draw of all, again: nothing can change.
    if (longLatest_[index] != 0 && longLatest_[index] == longDraws_.size() &&
        lineStamps_[index] == serial_)
        return;
    longDraws_.push_back({index, ++serial_});
    longEnds_.push_back(lines_[index]);
    longLatest_[index] = static_cast<std::uint32_t>(longDraws_.size());
    if (lineColours_[index] != longColour_) {
        otherLongSerial_ = longSerial_;
        longColour_ = lineColours_[index];
    }
    longSerial_ = serial_;
    lineStamps_[index] = serial_;
}

void DisplayList::Impl::addPixelLine(const PxLine& l, Rgb colour) {
    std::uint32_t index = findLine(l, colour);
    if (isLong(l)) {
        if (index == kNoLine) {
            if (!lineOverCanvas(l, width_, height_))
                return;
            index = newLine(l, colour);
        }
        drawLong(index);
        return;
    }
    if (index != kNoLine) {
        const auto first = lineCells_.begin() + lineCellsAt_[index];
        const auto last = lineCells_.begin() + lineCellsAt_[index + 1];
        if (first == last)
            return;
        ++linesDrawn_;
        // Drawn before in this colour and nothing else drawn over any of its
        // cells since, nor any long line anywhere (which the cells' runs do
        // not show): drawing it again cannot change a pixel.
        const bool unchanged =
            longSerial_ <= lineStamps_[index] && std::all_of(first, last, [&](std::uint32_t c) {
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
        index = newLine(l, colour);
    }
    for (auto i = lineCellsAt_[index]; i < lineCellsAt_[index + 1]; ++i) {
        const auto c = lineCells_[i];
        const auto cx = static_cast<std::int32_t>(c % static_cast<std::uint32_t>(gridWidth_));
        const auto cy = static_cast<std::int32_t>(c / static_cast<std::uint32_t>(gridWidth_));
        lastRun(cx, cy, colour).lines.push_back(index);
    }
    lineStamps_[index] = serial_;
}

void DisplayList::Impl::placeLines() {
    // A new grid: the cells under every stored line again.
    Table<std::uint32_t> cells;
    Table<std::uint32_t> at{0};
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

std::size_t DisplayList::Impl::lineTableBytes() const {
    return lines_.capacity() * sizeof(PxLine) + lineColours_.capacity() * sizeof(Rgb) +
           lineStamps_.capacity() * sizeof(std::uint32_t) +
           lineTable_.capacity() * sizeof(std::uint32_t) +
           (lineCells_.capacity() + lineCellsAt_.capacity()) * sizeof(std::uint32_t) +
           longDraws_.capacity() * sizeof(LongDraw) + longEnds_.capacity() * sizeof(PxLine) +
           longLatest_.capacity() * sizeof(std::uint32_t);
}

DisplayList::Stats DisplayList::Impl::stats() const {
    Stats s;
    s.pointsDrawn = pointsDrawn_;
    s.linesDrawn = linesDrawn_;
    s.linesKept = lines_.size();
    s.longDraws = longDraws_.size();
    s.cells = cells_.size();
    s.bytes = grid_.capacity() * sizeof(std::uint32_t) + cells_.capacity() * sizeof(Cell) +
              lineTableBytes();
    for (std::size_t k = 0; k < sets_.size(); ++k) {
        const LineSet& set = sets_[k];
        s.setDraws += set.draws->size();
        s.bytes += set.at.capacity() * sizeof(PixelSpot);
        // Draws shared by several sets count once.
        if (std::none_of(sets_.begin(), sets_.begin() + std::ptrdiff_t(k),
                         [&](const LineSet& e) { return e.draws == set.draws; }))
            s.bytes += set.draws->capacity() * sizeof(std::uint32_t);
    }
    std::vector<std::uint16_t> distinct;
    for (const auto& cell : cells_) {
        s.runs += cell.runs.size();
        s.bytes += cell.runs.capacity() * sizeof(RunData);
        for (const auto& r : cell.runs) {
            s.lineRefs += r.lines.size();
            s.bytes += r.lines.capacity() * sizeof(std::uint32_t) +
                       r.points.capacity() * sizeof(std::uint16_t);
            if (r.bits) {
                s.bytes += sizeof(CellBitmap);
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

DisplayList::DisplayList(std::int32_t width, std::int32_t height)
    : impl_(std::make_unique<Impl>()) {
    impl_->resize(width, height);
}
DisplayList::~DisplayList() = default;
DisplayList::DisplayList(DisplayList&&) noexcept = default;
DisplayList& DisplayList::operator=(DisplayList&&) noexcept = default;

void DisplayList::resize(std::int32_t width, std::int32_t height) {
    impl_->resize(width, height);
}
std::int32_t DisplayList::width() const {
    return impl_->width_;
}
std::int32_t DisplayList::height() const {
    return impl_->height_;
}
void DisplayList::clear() {
    impl_->clear();
}
bool DisplayList::empty() const {
    return impl_->empty();
}
void DisplayList::addPoint(std::int64_t x, std::int64_t y, Rgb colour) {
    impl_->addPoint(x, y, colour);
}
void DisplayList::addLine(double x1, double y1, double x2, double y2, Rgb colour) {
    impl_->addLine(x1, y1, x2, y2, colour);
}
void DisplayList::addLineSet(PackedLineDraws draws, LargeVector<PixelSpot> at,
                             std::array<Rgb, 2> colours) {
    impl_->addLineSet(std::move(draws), std::move(at), colours);
}
DisplayList::Stats DisplayList::stats() const {
    return impl_->stats();
}
void DisplayList::paintInto(const PxRect& area, std::uint32_t* pixels,
                            std::ptrdiff_t stride) const {
    impl_->paintInto(area, pixels, stride);
}
std::size_t DisplayList::lineCount() const {
    return impl_->lines_.size();
}

} // namespace quenmarsh::view
