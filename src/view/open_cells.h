// SPDX-License-Identifier: MIT
#pragma once

// Which pixels of a raster are set already, for painting from the last draw
// back: each pixel is set by the first draw to reach it, and a draw that can
// reach only set pixels changes nothing. Lines are stepped (LineSteps) only
// through cells that still hold an open pixel.

#include "large_buffer.h"
#include "line_stepper.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

namespace quenmarsh::view {

// The pixels of a whole picture that are set already, as line sets are
// painted from their last draw back, and what lets most lines be passed
// over without stepping them: which cells of c x c pixels still hold a
// pixel to set, counted over any rectangle of cells at once, and a
// rectangle of cells that holds none. Those two are as they were when last
// brought up to date (update()); a cell only ever fills, so they may take a
// full cell for open, never the other way. Each thread paints with its own,
// which shares no cache line with another's.
class alignas(64) OpenCells {
public:
    // A raster of width x height pixels whose rows lie `stride` elements
    // apart (stride >= width): the bits are kept in the raster's layout, so
    // that a pixel's element is its bit's number too.
    OpenCells(std::int64_t width, std::int64_t height, std::int64_t stride)
        : width_(width), height_(height), stride_(stride), open_(width * height), openThen_(open_),
          bits_(static_cast<std::size_t>((stride * height + 63) / 64) + 1, 0) {
        shift_ = shiftFor(width, height);
        columns_ = ((width - 1) >> shift_) + 1;
        rows_ = ((height - 1) >> shift_) + 1;
        openCell_.assign(static_cast<std::size_t>(columns_ * rows_), 1);
        openList_.reserve(openCell_.size());
        for (std::int64_t c = 0; c < columns_ * rows_; ++c)
            openList_.push_back(static_cast<std::uint32_t>(c));
        count();
    }
    OpenCells(std::int64_t width, std::int64_t height) : OpenCells(width, height, width) {}
    OpenCells(const OpenCells&) = default;
    OpenCells(OpenCells&&) = default;

    // Cells of 2^shift pixels a side: small enough to fit close around what
    // stays open, few enough to be counted over again in a fraction of a
    // millisecond.
    static int shiftFor(std::int64_t width, std::int64_t height) {
        int shift = 2;
        while (((width - 1) >> shift) >= 256 || ((height - 1) >> shift) >= 256)
            ++shift;
        return shift;
    }

    // One bit for each picture element, set once the element is; after
    // setting bits, took() with how many were stepped and how many of those
    // were not set before.
    std::uint64_t* words() { return bits_.data(); }
    const LargeVector<std::uint64_t>& bits() const { return bits_; }
    void took(std::int64_t stepped, std::int64_t fresh) {
        taken_ += stepped;
        open_ -= fresh;
    }
    // Sets the bit of element p; whether it was not set before.
    bool take(std::ptrdiff_t p) {
        std::uint64_t& word = bits_[static_cast<std::size_t>(p) >> 6];
        const std::uint64_t bit = std::uint64_t{1} << (p & 63);
        const bool fresh = !(word & bit);
        word |= bit;
        took(1, fresh);
        return fresh;
    }
    // Pixels not yet set.
    std::int64_t open() const { return open_; }
    // Whether every pixel of `r` (within the raster) is set: up to 32 of a
    // row at a time.
    bool allSet(const PxRect& r) const {
        for (std::int64_t y = r.top; y < r.bottom; ++y)
            for (std::int64_t x = r.left; x < r.right; x += 32) {
                const std::int64_t w = std::min<std::int64_t>(32, r.right - x);
                const std::uint64_t mask = (std::uint64_t{1} << w) - 1;
                const auto q = static_cast<std::size_t>(y * stride_ + x);
                const std::size_t off = q & 63;
                std::uint64_t v = bits_[q >> 6] >> off;
                if (off > 64 - std::size_t(w))
                    v |= bits_[(q >> 6) + 1] << (64 - off);
                if ((v & mask) != mask)
                    return false;
            }
        return true;
    }
    std::int64_t width() const { return width_; }
    std::int64_t height() const { return height_; }
    std::int64_t stride() const { return stride_; }
    int shift() const { return shift_; }

    // Open cells in columns c0..c1 and rows r0..r1 (in range, c0 <= c1,
    // r0 <= r1), as last brought up to date.
    std::int64_t openIn(std::int64_t c0, std::int64_t r0, std::int64_t c1, std::int64_t r1) const {
        const auto at = [&](std::int64_t r, std::int64_t c) {
            return sums_[static_cast<std::size_t>(r * (columns_ + 1) + c)];
        };
        return at(r1 + 1, c1 + 1) - at(r0, c1 + 1) - at(r1 + 1, c0) + at(r0, c0);
    }
    // Pixels whose cells were all full when last brought up to date.
    const PxRect& inner() const { return inner_; }

    // Looks again at the cells still open, where enough pixels were set
    // since the last look (called once every so many lines); true when
    // inner() grew.
    bool update() {
        const std::int64_t fresh = openThen_ - open_;
        if (fresh == 0 || (2 * fresh < openThen_ && taken_ < kRecount))
            return false;
        return recount();
    }
    // Takes the picture elements `from` (of the same stride) holds as set
    // too, from element `at` on (a multiple of 64); settle() counts them.
    void merge(const OpenCells& from, std::int64_t at) {
        const auto first = static_cast<std::size_t>(at / 64);
        const std::size_t words = std::min(from.bits_.size(), bits_.size() - first);
        for (std::size_t k = 0; k < words; ++k)
            bits_[first + k] |= from.bits_[k];
    }
    // Counts the pixels and cells again after bits were set through words()
    // without took(), or merged.
    void settle() {
        open_ = width_ * height_;
        for (const std::uint64_t w : bits_)
            open_ -= std::popcount(w);
        recount();
    }

private:
    // Works out again which cells are full; true when inner() grew. Called
    // now and then from within the painting loops, it is kept out of them,
    // whose code it would swell.
    [[gnu::noinline]] bool recount() {
        taken_ = 0;
        openThen_ = open_;
        const std::size_t before = openList_.size();
        std::erase_if(openList_, [&](std::uint32_t c) {
            const std::int64_t row = c / columns_, column = c % columns_;
            if (!full(row, column))
                return false;
            openCell_[c] = 0;
            full_.c0 = std::min(full_.c0, column), full_.c1 = std::max(full_.c1, column);
            full_.r0 = std::min(full_.r0, row), full_.r1 = std::max(full_.r1, row);
            return true;
        });
        if (openList_.size() == before)
            return false;
        count();
        const PxRect was = inner_;
        findInner();
        return inner_ != was;
    }

    // Whether every pixel of the cell is set.
    bool full(std::int64_t row, std::int64_t column) const {
        return allSet(PxRect{column << shift_, row << shift_,
                             std::min(width_, (column + 1) << shift_),
                             std::min(height_, (row + 1) << shift_)});
    }
    void count() {
        sums_.assign(static_cast<std::size_t>((columns_ + 1) * (rows_ + 1)), 0);
        for (std::int64_t r = 0; r < rows_; ++r) {
            std::int32_t row = 0;
            for (std::int64_t c = 0; c < columns_; ++c) {
                row += openCell_[static_cast<std::size_t>(r * columns_ + c)];
                sums_[static_cast<std::size_t>((r + 1) * (columns_ + 1) + c + 1)] =
                    sums_[static_cast<std::size_t>(r * (columns_ + 1) + c + 1)] + row;
            }
        }
    }
    // A rectangle of full cells, as large as trimming the box of the full
    // cells one row or column at a time leaves it: the side with the most
    // open cells first, and, once no side holds one, the box is cut to the
    // largest of its parts above, below, left or right of an open cell
    // within. Starting from that box rather than the whole raster, the open
    // cells beside a city in one corner of the picture do not trim away its
    // rows. Each step takes a row or a column off, so there are at most
    // rows + columns of them, each of a few counts.
    void findInner() {
        auto [c0, r0, c1, r1] = full_;
        while (c0 <= c1 && r0 <= r1 && openIn(c0, r0, c1, r1) > 0) {
            const std::int64_t side[4] = {openIn(c0, r0, c1, r0), openIn(c0, r1, c1, r1),
                                          openIn(c0, r0, c0, r1), openIn(c1, r0, c1, r1)};
            auto most = std::max_element(side, side + 4) - side;
            if (side[most] == 0) {
                const auto [hc, hr] = firstOpen(c0, r0, c1, r1);
                const std::int64_t part[4] = {(hr - r0) * (c1 - c0 + 1), (r1 - hr) * (c1 - c0 + 1),
                                              (hc - c0) * (r1 - r0 + 1), (c1 - hc) * (r1 - r0 + 1)};
                most = std::max_element(part, part + 4) - part;
                (most == 0 ? r1 : most == 1 ? r0 : most == 2 ? c1 : c0) =
                    (most < 2 ? hr : hc) + (most % 2 ? 1 : -1);
                continue;
            }
            (most == 0 ? r0 : most == 1 ? r1 : most == 2 ? c0 : c1) += most % 2 ? -1 : 1;
        }
        inner_ = c0 <= c1 && r0 <= r1
                     ? PxRect{c0 << shift_, r0 << shift_, std::min(width_, (c1 + 1) << shift_),
                              std::min(height_, (r1 + 1) << shift_)}
                     : PxRect{};
    }
    // The first open cell of the box, row by row (there is one): the column
    // and the row, each found by halving.
    std::pair<std::int64_t, std::int64_t> firstOpen(std::int64_t c0, std::int64_t r0,
                                                    std::int64_t c1, std::int64_t r1) const {
        // The least k of lo..hi for which has(k) holds: it holds for hi, and
        // for every k after the first that it holds for.
        const auto least = [](std::int64_t lo, std::int64_t hi, auto has) {
            while (lo < hi) {
                const std::int64_t mid = lo + (hi - lo) / 2;
                if (has(mid))
                    hi = mid;
                else
                    lo = mid + 1;
            }
            return lo;
        };
        const std::int64_t row =
            least(r0, r1, [&](std::int64_t r) { return openIn(c0, r0, c1, r) > 0; });
        return {least(c0, c1, [&](std::int64_t c) { return openIn(c0, row, c, row) > 0; }), row};
    }

    std::int64_t width_, height_, stride_;
    std::int64_t open_, openThen_;
    // Pixels stepped since the cells were last counted again: every so
    // many, a count costs little beside the stepping it saves.
    static constexpr std::int64_t kRecount = std::int64_t{1} << 18;
    std::int64_t taken_ = 0;
    LargeVector<std::uint64_t> bits_;
    int shift_ = 2;
    std::int64_t columns_ = 0, rows_ = 0;
    LargeVector<std::uint8_t> openCell_;
    LargeVector<std::uint32_t> openList_;
    LargeVector<std::int32_t> sums_; // open cells above and left of each corner
    PxRect inner_;
    // The box of the full cells: columns c0..c1, rows r0..r1.
    struct CellBox {
        std::int64_t c0 = std::numeric_limits<std::int64_t>::max(), r0 = c0, c1 = -1, r1 = -1;
    } full_;
};

// Sets the pixels of line l inside `clip` (within the raster `cells`
// keeps, whose element 0 is picture[0]) that nothing set yet, stepping only
// the parts of it that pass through cells still open.
template <class T>
void paintOpen(const PxLine& l, const PxRect& clip, T* picture, T value, OpenCells& cells) {
    const std::int64_t width = cells.width(), height = cells.height();
    LineSteps start;
    if (!start.start(l, intersect(clip, PxRect{0, 0, width, height}), Raster{0, 0, cells.stride()}))
        return;
    const bool xMajor = start.xMajor();
    const std::int64_t b0 = start.across(); // across the line at its first pixel
    const std::int64_t sign = start.acrossSign();
    const int shift = cells.shift();
    const std::int64_t acrossEnd = ((xMajor ? height : width) - 1) >> shift;
    LineSteps st;
    // Open cells, and all cells, where pixels i..j of the stretch can fall:
    // across the line, a pixel wider either way than the moves worked out
    // in floating point, which may be one off.
    const auto openIn = [&](std::int64_t i, std::int64_t j, std::int64_t& all) {
        const std::int64_t mi = start.movesAt(i) - 1, mj = start.movesAt(j) + 1;
        const std::int64_t lo = sign > 0 ? b0 + mi : b0 - mj;
        const std::int64_t hi = sign > 0 ? b0 + mj : b0 - mi;
        const std::int64_t a0 = (start.along() + i) >> shift, a1 = (start.along() + j) >> shift;
        const std::int64_t c0 = std::max<std::int64_t>(0, lo >> shift);
        const std::int64_t c1 = std::min(acrossEnd, hi >> shift);
        all = (a1 - a0 + 1) * (c1 - c0 + 1);
        return xMajor ? cells.openIn(a0, c0, a1, c1) : cells.openIn(c0, a0, c1, a1);
    };
    const auto paint = [&](auto& self, std::int64_t i, std::int64_t j) -> void {
        std::int64_t all = 0;
        const std::int64_t open = openIn(i, j, all);
        if (open == 0)
            return;
        // A short stretch costs less to step than to look at in halves.
        if (j - i < 64 || 2 * open >= all) {
            st.seek(start, i);
            // The counts are kept here rather than in `cells`, which the
            // picture's stores could otherwise alias.
            std::uint64_t* const bits = cells.words();
            std::int64_t fresh = 0;
            st.step(j - i + 1, [&](std::ptrdiff_t p) {
                std::uint64_t& word = bits[static_cast<std::size_t>(p) >> 6];
                const std::uint64_t bit = std::uint64_t{1} << (p & 63);
                if (!(word & bit)) {
                    word |= bit;
                    ++fresh;
                    picture[p] = value;
                }
            });
            cells.took(j - i + 1, fresh);
            return;
        }
        const std::int64_t m = i + (j - i) / 2;
        self(self, i, m);
        self(self, m + 1, j);
    };
    const std::int64_t last = start.count() - 1;
    // The pixels in cells.inner() are one stretch of the line (along it, and
    // across it where the moves across are within bounds), all set already:
    // only what lies before and after it is looked at.
    if (const PxRect& in = cells.inner(); !in.empty()) {
        std::int64_t from = 0, to = -1;
        start.within(xMajor ? in.top : in.left, (xMajor ? in.bottom : in.right) - 1, from, to);
        from = std::max(from, (xMajor ? in.left : in.top) - start.along());
        to = std::min(to, (xMajor ? in.right : in.bottom) - 1 - start.along());
        if (from <= to) {
            if (from > 0)
                paint(paint, 0, from - 1);
            if (to < last)
                paint(paint, to + 1, last);
            return;
        }
    }
    // A line that can still set a pixel mostly does so near one of its
    // ends, out at the picture's edges where the lines thin out: its ends
    // are looked at on their own first.
    if (last < 96) {
        paint(paint, 0, last);
        return;
    }
    std::int64_t all = 0;
    if (openIn(0, last, all) == 0)
        return;
    paint(paint, 0, 31);
    paint(paint, 32, last - 32);
    paint(paint, last - 31, last);
}

} // namespace quenmarsh::view
