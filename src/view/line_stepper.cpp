// SPDX-License-Identifier: MIT
#include "line_stepper.h"

#include <cmath>

namespace quenmarsh::view {

namespace {

__extension__ using Wide = __int128;

template <class I> I floorDiv(I n, I d) { // d > 0
    const I q = n / d;
    return q * d > n ? q - 1 : q;
}

// Ends within this far of zero keep every product below in 64 bits.
constexpr std::int64_t kNarrow = std::int64_t{1} << 28;

bool narrow(const AlongLine& l, const PxRect& clip) {
    const auto in = [](std::int64_t v) { return v > -kNarrow && v < kNarrow; };
    return in(l.a1) && in(l.a2) && in(l.b1) && in(l.b2) && in(clip.left) && in(clip.top) &&
           in(clip.right) && in(clip.bottom);
}

// The stretch a..aEnd of the line (in its own places along) whose pixels
// fall within bLo..bHi across, and the remainder at a: b(a) = b1 + floor((2
// (a - a1) db + da) / 2 da) moves one way, so those places are one stretch,
// and b(a) >= c exactly when 2 (a - a1) db >= 2 da (c - b1) - da.
struct Clipped {
    std::int64_t a = 0, aEnd = -1, b = 0, r = 0;
};
template <class I>
Clipped clipAcross(const AlongLine& l, std::int64_t a, std::int64_t aEnd, std::int64_t bLo,
                   std::int64_t bHi) {
    const I a1 = l.a1, b1 = l.b1, da = l.a2 - l.a1, db = l.b2 - l.b1, den = 2 * da;
    Clipped c;
    if (db > 0) {
        a = std::max<std::int64_t>(
            a, std::int64_t(a1 - floorDiv<I>(-(den * (bLo - b1) - da), 2 * db)));
        aEnd = std::min<std::int64_t>(
            aEnd, std::int64_t(a1 - floorDiv<I>(-(den * (bHi + 1 - b1) - da), 2 * db) - 1));
    } else if (db < 0) {
        a = std::max<std::int64_t>(
            a, std::int64_t(a1 + floorDiv<I>(-(den * (bHi + 1 - b1) - da), -2 * db) + 1));
        aEnd = std::min<std::int64_t>(
            aEnd, std::int64_t(a1 + floorDiv<I>(-(den * (bLo - b1) - da), -2 * db)));
    } else if (b1 < bLo || b1 > bHi) {
        return c;
    }
    if (a > aEnd)
        return c;
    const I t = 2 * (I(a) - a1) * db + da;
    const I q = floorDiv<I>(t, den);
    c.a = a;
    c.aEnd = aEnd;
    c.b = std::int64_t(b1 + q);
    c.r = std::int64_t(t - q * den);
    return c;
}

} // namespace

bool LineSteps::start(const PxLine& l, const PxRect& clip, const Raster& raster) {
    const AlongLine line = alongLine(l);
    xMajor_ = line.xMajor;
    const std::int64_t aLo = xMajor_ ? clip.left : clip.top;
    const std::int64_t aHi = (xMajor_ ? clip.right : clip.bottom) - 1;
    const std::int64_t bLo = xMajor_ ? clip.top : clip.left;
    const std::int64_t bHi = (xMajor_ ? clip.bottom : clip.right) - 1;
    std::int64_t a = std::max(line.a1, aLo);
    std::int64_t aEnd = std::min(line.a2, aHi);
    if (a > aEnd || bLo > bHi)
        return false;
    const std::int64_t da = line.a2 - line.a1, db = line.b2 - line.b1;
    std::int64_t b = line.b1, r = da;
    if (da == 0) {
        if (line.b1 < bLo || line.b1 > bHi)
            return false;
    } else if (line.a1 < aLo || line.a2 > aHi || std::min(line.b1, line.b2) < bLo ||
               std::max(line.b1, line.b2) > bHi) {
        const auto c = narrow(line, clip) ? clipAcross<std::int64_t>(line, a, aEnd, bLo, bHi)
                                          : clipAcross<Wide>(line, a, aEnd, bLo, bHi);
        if (c.a > c.aEnd)
            return false;
        a = c.a, aEnd = c.aEnd, b = c.b, r = c.r;
    }
    // Wholly inside, the first pixel is the line's own end, with remainder da.
    const std::int64_t den = da > 0 ? 2 * da : 1;
    sign_ = db < 0 ? -1 : 1;
    count_ = aEnd - a + 1;
    grow_ = 2 * (db < 0 ? -db : db);
    // The remainder grows either way: r while b grows, den - 1 - r while it
    // shrinks.
    s_ = da == 0 ? 0 : db < 0 ? den - 1 - r : r;
    den_ = den;
    perDen_ = 1.0 / double(den);
    const std::ptrdiff_t row = raster.stride;
    along_ = xMajor_ ? 1 : row;
    across_ = sign_ * (xMajor_ ? row : 1);
    const std::int64_t x = xMajor_ ? a : b, y = xMajor_ ? b : a;
    at_ = (y - raster.top) * row + (x - raster.left);
    a_ = a;
    b_ = b;
    return true;
}

void LineSteps::within(std::int64_t lo, std::int64_t hi, std::int64_t& from,
                       std::int64_t& to) const {
    // Moves across at pixel k: floor((s + k grow) / den), which never shrinks.
    const std::int64_t mLo = sign_ > 0 ? lo - b_ : b_ - hi;
    const std::int64_t mHi = sign_ > 0 ? hi - b_ : b_ - lo;
    from = 0;
    to = count_ - 1;
    if (grow_ > 0) {
        from = std::max(from, -floorDiv(s_ - mLo * den_, grow_));
        to = std::min(to, floorDiv((mHi + 1) * den_ - s_ - 1, grow_));
    } else if (mLo > 0 || mHi < 0) {
        to = -1;
    }
}

void LineSteps::seek(const LineSteps& begin, std::int64_t k) {
    // The moves across in floating point, then mended where that is one off
    // (the lines a picture or canvas steps are short enough for that).
    const std::int64_t t = begin.s_ + k * begin.grow_;
    auto moves = static_cast<std::int64_t>(double(t) * begin.perDen_);
    std::int64_t s = t - moves * begin.den_;
    if (s < 0)
        --moves, s += begin.den_;
    else if (s >= begin.den_)
        ++moves, s -= begin.den_;
    *this = begin;
    s_ = s;
    at_ = begin.at_ + k * begin.along_ + moves * begin.across_;
    a_ = begin.a_ + k;
    count_ = begin.count_ - k;
}

} // namespace quenmarsh::view
