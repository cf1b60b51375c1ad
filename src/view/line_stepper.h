// SPDX-License-Identifier: MIT
#pragma once

// Pixels, and the one way a line becomes pixels.
//
// A line's pixels, both ends included, are one per step along its longer
// axis and, across it, the pixel nearest the true line (a half going to the
// higher coordinate). They do not depend on which end comes first, nor on a
// clip beyond leaving out what lies outside it. The canvas and the picture
// both take their pixels from LineSteps, so they cannot drift apart, and a
// line cut at a window's edge sets exactly the pixels of the uncut line that
// lie inside.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace quenmarsh::view {

// A colour as 0xRRGGBB.
using Rgb = std::uint32_t;
constexpr Rgb rgb(unsigned red, unsigned green, unsigned blue) {
    return ((red & 0xFFu) << 16) | ((green & 0xFFu) << 8) | (blue & 0xFFu);
}

// Half-open pixel rectangle: left <= x < right, top <= y < bottom.
struct PxRect {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(std::int64_t x, std::int64_t y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
    friend bool operator==(const PxRect&, const PxRect&) = default;
};
inline PxRect intersect(const PxRect& a, const PxRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

struct PxPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const PxPoint&, const PxPoint&) = default;
};

struct PxLine {
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
    friend bool operator==(const PxLine&, const PxLine&) = default;
};

// A line as its pixels are stepped: (a, b) along its longer axis and across
// it, from the end with the smaller a.
struct AlongLine {
    bool xMajor = true;
    std::int64_t a1 = 0, b1 = 0, a2 = 0, b2 = 0;
};
inline AlongLine alongLine(const PxLine& l) {
    const std::int64_t dx = std::int64_t{l.x2} - l.x1, dy = std::int64_t{l.y2} - l.y1;
    AlongLine o;
    o.xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    o.a1 = o.xMajor ? l.x1 : l.y1, o.b1 = o.xMajor ? l.y1 : l.x1;
    o.a2 = o.xMajor ? l.x2 : l.y2, o.b2 = o.xMajor ? l.y2 : l.x2;
    if (o.a1 > o.a2) {
        std::swap(o.a1, o.a2);
        std::swap(o.b1, o.b2);
    }
    return o;
}

// Where a raster keeps its pixels: pixel (left, top) is element 0, and each
// row `stride` elements after the one above it.
struct Raster {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::ptrdiff_t stride = 0;
};

// A line's pixels inside a clip, as elements of a raster, ready to step.
// Along the line, each next pixel is `along` elements on, and `across` more
// where the remainder passes its denominator. The stepping itself is a few
// adds a pixel, with the pixel's action chosen by the caller (step()).
class LineSteps {
public:
    // The pixels of `l` inside `clip`, in `raster`; false when none lie
    // inside. Any ends a PxLine holds are taken.
    bool start(const PxLine& l, const PxRect& clip, const Raster& raster);

    // Pixels left to step.
    std::int64_t count() const { return count_; }
    // The next pixel's element, and its place along the longer axis.
    std::ptrdiff_t at() const { return at_; }
    std::int64_t along() const { return a_; }
    bool xMajor() const { return xMajor_; }

    // The next n pixels (at most count()), calling set(element) for each.
    template <class Set> void step(std::int64_t n, Set&& set) {
        std::ptrdiff_t p = at_;
        std::int64_t s = s_;
        for (std::int64_t k = n; k > 0; --k) {
            set(p);
            s += grow_;
            const bool moved = s >= den_;
            s -= moved ? den_ : 0;
            p += moved ? along_ + across_ : along_;
        }
        at_ = p;
        s_ = s;
        a_ += n;
        count_ -= n;
    }
    // Pixel k of the stretch start() found (k >= 0), whatever was stepped
    // since: for looking at parts of a line out of order.
    void seek(const LineSteps& begin, std::int64_t k);
    // How far pixel k (counted from the next one) lies across the line from
    // the next one, give or take one: worked out in floating point.
    std::int64_t movesAt(std::int64_t k) const {
        return static_cast<std::int64_t>(double(s_ + k * grow_) * perDen_);
    }
    // The pixels k = from..to (counted from the next one) whose place across
    // the line lies within lo..hi; from > to when there are none. Only
    // before any stepping.
    void within(std::int64_t lo, std::int64_t hi, std::int64_t& from, std::int64_t& to) const;
    // The next pixel's place across the line, before any stepping, and which
    // way the line moves across.
    std::int64_t across() const { return b_; }
    int acrossSign() const { return sign_; }

private:
    std::ptrdiff_t at_ = 0;
    std::int64_t count_ = 0;
    std::int64_t s_ = 0;
    std::int64_t grow_ = 0;
    std::int64_t den_ = 1;
    double perDen_ = 1; // 1 / den_, worked out once
    std::ptrdiff_t along_ = 0;
    std::ptrdiff_t across_ = 0;
    std::int64_t a_ = 0; // the next pixel's place along the longer axis
    std::int64_t b_ = 0; // the first pixel's place across it
    int sign_ = 1;
    bool xMajor_ = true;
};

// Calls f(x, y) for the line's pixels inside `clip`, in order along the
// longer axis.
template <class F> void forEachLinePixel(const PxLine& l, const PxRect& clip, F&& f) {
    // A raster as wide as any coordinate: x and y come back from the
    // element with a mask and a shift.
    constexpr std::ptrdiff_t kRow = std::ptrdiff_t{1} << 32;
    LineSteps st;
    if (!st.start(l, clip, Raster{clip.left, clip.top, kRow}))
        return;
    st.step(st.count(), [&](std::ptrdiff_t p) {
        f(static_cast<std::int32_t>(clip.left + (p & (kRow - 1))),
          static_cast<std::int32_t>(clip.top + (p >> 32)));
    });
}

} // namespace quenmarsh::view
