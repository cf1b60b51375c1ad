#include "canvas_model.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <type_traits>

namespace quenmarsh::view {

PictureSurface::PictureSurface(std::int32_t widthPx, std::int32_t heightPx, Rgb background)
    : width_(std::max(widthPx, 0)), height_(std::max(heightPx, 0)), background_(background) {
    clear();
}

void PictureSurface::clear() {
    batch_.clear();
    colours_ = Pixels<Rgb>();
    palette_.assign(1, background_);
    indices_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
}

void PictureSurface::applySquare(double left, double top, double right, double bottom) {
    if (usableSquare(left, top, right, bottom))
        square_ = {left, top, right, bottom};
}

Rgb PictureSurface::pixel(std::int32_t x, std::int32_t y) {
    flush();
    return colours_.empty() ? palette_[indices_[at(x, y)]] : colours_[at(x, y)];
}

const PictureSurface::Pixels<std::uint8_t>& PictureSurface::indices() {
    flush();
    return indices_;
}
const std::vector<Rgb>& PictureSurface::palette() {
    flush();
    return palette_;
}
const PictureSurface::Pixels<Rgb>& PictureSurface::colours() {
    flush();
    return colours_;
}

void PictureSurface::setPoint(float x, float y, Rgb colour) {
    const auto px = CanvasModel::nearestPixel(squareToPixel(x, square_.left, square_.right, width_));
    const auto py = CanvasModel::nearestPixel(squareToPixel(y, square_.top, square_.bottom, height_));
    if (px < 0 || py < 0 || px >= width_ || py >= height_)
        return;
    const auto ix = static_cast<std::int32_t>(px), iy = static_cast<std::int32_t>(py);
    add({PxLine{ix, iy, ix, iy}, colour});
}

void PictureSurface::drawLine(float x1, float y1, float x2, float y2, Rgb colour) {
    const auto l = pixelLine(squareToPixel(x1, square_.left, square_.right, width_),
                             squareToPixel(y1, square_.top, square_.bottom, height_),
                             squareToPixel(x2, square_.left, square_.right, width_),
                             squareToPixel(y2, square_.top, square_.bottom, height_), width_,
                             height_);
    if (l)
        add({*l, colour});
}

void PictureSurface::add(const Draw& draw) {
    // A picture without pixels has nothing to set, and no colours to keep.
    if (indices_.empty() && colours_.empty())
        return;
    if (batch_.capacity() < kBatch)
        batch_.reserve(kBatch);
    batch_.push_back(draw);
    if (batch_.size() >= kBatch)
        flush();
}

void PictureSurface::flush() {
    std::size_t indexed = 0; // draws whose colour has become a palette index
    if (colours_.empty()) {
        Rgb last = palette_[0];
        Rgb index = 0;
        for (; indexed < batch_.size(); ++indexed) {
            auto& d = batch_[indexed];
            if (d.colour != last) {
                auto slot = std::find(palette_.begin(), palette_.end(), d.colour);
                if (slot == palette_.end() && palette_.size() == 256)
                    break;
                last = d.colour;
                if (slot == palette_.end())
                    slot = palette_.insert(palette_.end(), last);
                index = static_cast<Rgb>(slot - palette_.begin());
            }
            d.colour = index;
        }
        paintDraws(0, indexed);
        if (indexed < batch_.size()) {
            // A 257th colour: whole colours from now on.
            colours_.resize(indices_.size());
            for (std::size_t i = 0; i < indices_.size(); ++i)
                colours_[i] = palette_[indices_[i]];
            indices_ = Pixels<std::uint8_t>();
            palette_ = std::vector<Rgb>();
        }
    }
    paintDraws(indexed, batch_.size());
    batch_.clear();
}

void PictureSurface::paintDraws(std::size_t first, std::size_t last) {
    // Where the draws would set each pixel dozens of times over, they are
    // taken from the last back, each pixel set by the first to reach it.
    std::int64_t steps = 0;
    for (std::size_t i = first; i < last; ++i) {
        const PxLine& l = batch_[i].line;
        steps += std::min<std::int64_t>(std::max(std::abs(std::int64_t{l.x2} - l.x1),
                                                 std::abs(std::int64_t{l.y2} - l.y1)) + 1,
                                        std::int64_t{width_} + height_);
    }
    const bool backward = steps >= 16 * std::int64_t{width_} * height_;
    const std::int64_t middle = height_ / 2;
    if (last - first < 4096 || middle == 0) {
        paintBand(first, last, 0, height_, backward);
        return;
    }
    std::thread lower([&] { paintBand(first, last, middle, height_, backward); });
    paintBand(first, last, 0, middle, backward);
    lower.join();
}

namespace {

// A line's pixels inside a clip, ready to step: `count` of them from
// picture[at], each next one `along` elements on, and `across` more where
// the remainder s passes den. The same pixels as forEachLinePixel gives.
// An offset rather than a pointer: after the last pixel it may point
// outside the picture.
template <class T> struct Steps {
    T* picture = nullptr;
    std::ptrdiff_t at = 0;
    std::int64_t count = 0;
    std::int64_t s = 0;
    std::int64_t grow = 0;
    std::int64_t den = 1;
    std::ptrdiff_t along = 0;
    std::ptrdiff_t across = 0;
    std::int64_t first = 0; // the first pixel's place along the line's longer axis
};

std::int64_t floorDiv(std::int64_t n, std::int64_t d) { // d > 0
    const std::int64_t q = n / d;
    return q * d > n ? q - 1 : q;
}

// The steps of `l` inside `clip` on a picture whose pixel (0, 0) is
// picture[0], `stride` elements a row; false when none of it is inside.
// The line's ends lie within a few hundred thousand pixels of the picture
// (pixelLine cuts it so), which keeps every product below in range.
template <class T>
bool stepsOf(const PxLine& l, const PxRect& clip, T* picture, std::ptrdiff_t stride,
             Steps<T>& out) {
    const auto [xMajor, a1, b1, a2, b2] = alongLine(l);
    const std::int64_t bLo = xMajor ? clip.top : clip.left;
    const std::int64_t bHi = (xMajor ? clip.bottom : clip.right) - 1;
    std::int64_t a = std::max(a1, xMajor ? clip.left : clip.top);
    std::int64_t aEnd = std::min(a2, (xMajor ? clip.right : clip.bottom) - 1);
    if (a > aEnd || bLo > bHi)
        return false;
    const std::int64_t da = a2 - a1, db = b2 - b1, den = 2 * da;
    if (da == 0) {
        if (b1 < bLo || b1 > bHi)
            return false;
        out = {picture, l.y1 * stride + l.x1, 1, 0, 0, 1, 0, 0, a1};
        return true;
    }
    // b(a) = b1 + floor((2 (a - a1) db + da) / den) moves one way, so the a
    // where it lies in [bLo, bHi] are one stretch: b(a) >= c exactly when
    // 2 (a - a1) db >= den (c - b1) - da.
    if (db > 0) {
        a = std::max(a, a1 - floorDiv(-(den * (bLo - b1) - da), 2 * db));
        aEnd = std::min(aEnd, a1 - floorDiv(-(den * (bHi + 1 - b1) - da), 2 * db) - 1);
    } else if (db < 0) {
        a = std::max(a, a1 + floorDiv(-(den * (bHi + 1 - b1) - da), -2 * db) + 1);
        aEnd = std::min(aEnd, a1 + floorDiv(-(den * (bLo - b1) - da), -2 * db));
    } else if (b1 < bLo || b1 > bHi) {
        return false;
    }
    if (a > aEnd)
        return false;
    const std::int64_t t = 2 * (a - a1) * db + da;
    const std::int64_t q = floorDiv(t, den);
    const std::int64_t r = t - q * den;
    const std::int64_t b = b1 + q;
    // s grows either way: s = r while b grows, den - 1 - r while it shrinks.
    out.count = aEnd - a + 1;
    out.grow = 2 * (db < 0 ? -db : db);
    out.s = db < 0 ? den - 1 - r : r;
    out.den = den;
    out.along = xMajor ? 1 : stride;
    out.across = (db < 0 ? -1 : 1) * (xMajor ? stride : 1);
    out.picture = picture;
    out.at = xMajor ? b * stride + a : a * stride + b;
    out.first = a;
    return true;
}

// n pixels on, calling set(p) for each picture element p.
template <class T, class Set> void stepWith(Steps<T>& l, std::int64_t n, Set&& set) {
    std::ptrdiff_t p = l.at;
    std::int64_t s = l.s;
    for (; n > 0; --n) {
        set(p);
        s += l.grow;
        const bool moved = s >= l.den;
        s -= moved ? l.den : 0;
        p += moved ? l.along + l.across : l.along;
    }
    l.at = p;
    l.s = s;
}

template <class T> void step(Steps<T>& l, T value, std::int64_t n) {
    T* const picture = l.picture;
    stepWith(l, n, [&](std::ptrdiff_t p) { picture[p] = value; });
}

// Two lines of one colour at once: their order cannot show, and stepping
// one waits on its own remainder, so two keep the processor busier.
template <class T> void stepBoth(Steps<T>& l, Steps<T>& m, T value) {
    const std::int64_t n = std::min(l.count, m.count);
    T* const picture = l.picture;
    std::ptrdiff_t p = l.at, o = m.at;
    std::int64_t s = l.s, u = m.s;
    for (std::int64_t k = n; k > 0; --k) {
        picture[p] = value;
        picture[o] = value;
        s += l.grow;
        u += m.grow;
        const bool moved = s >= l.den, turned = u >= m.den;
        s -= moved ? l.den : 0;
        u -= turned ? m.den : 0;
        p += moved ? l.along + l.across : l.along;
        o += turned ? m.along + m.across : m.along;
    }
    l.at = p;
    l.s = s;
    m.at = o;
    m.s = u;
    step(l, value, l.count - n);
    step(m, value, m.count - n);
}

// The pixels of a band of rows that are set already, as a band is painted
// from its last draw back, and the blocks of 32 x 32 pixels that are full,
// as they were when last looked at (refresh()): a line that passes through
// full blocks alone can change nothing.
class Covered {
public:
    Covered(std::int64_t width, std::int64_t top, std::int64_t bottom)
        : width_(width), top_(top), rows_(bottom - top),
          bits_(static_cast<std::size_t>((width * rows_ + 63) / 64) + 1, 0),
          blockColumns_((width + 31) / 32), blockRows_((rows_ + 31) / 32),
          full_(static_cast<std::size_t>(blockColumns_ * blockRows_), 0) {}

    // Marks picture element p painted; false when it was already.
    bool take(std::int64_t p) {
        const auto q = static_cast<std::size_t>(p - top_ * width_);
        std::uint64_t& word = bits_[q >> 6];
        const std::uint64_t bit = std::uint64_t{1} << (q & 63);
        const bool fresh = !(word & bit);
        word |= bit;
        return fresh;
    }
    // Works out again which blocks are full; true when all are.
    bool refresh() {
        bool all = true;
        for (std::int64_t br = 0; br < blockRows_; ++br)
            for (std::int64_t bc = 0; bc < blockColumns_; ++bc) {
                auto& f = full_[static_cast<std::size_t>(br * blockColumns_ + bc)];
                if (!f) {
                    // Row by row, the block's (up to) 32 bits at once.
                    const std::int64_t w = std::min<std::int64_t>(32, width_ - bc * 32);
                    const std::uint64_t mask = (std::uint64_t{1} << w) - 1;
                    const std::int64_t y1 = std::min(rows_, br * 32 + 32);
                    f = 1;
                    for (std::int64_t y = br * 32; y < y1 && f; ++y) {
                        const auto q = static_cast<std::size_t>(y * width_ + bc * 32);
                        const std::size_t off = q & 63;
                        std::uint64_t v = bits_[q >> 6] >> off;
                        if (off > 64 - std::size_t(w))
                            v |= bits_[(q >> 6) + 1] << (64 - off);
                        f = (v & mask) == mask ? 1 : 0;
                    }
                }
                all = all && f;
            }
        return all;
    }

    // Sets the line's pixels that nothing set yet, stepping over each stretch
    // of 32 that can only fall in blocks that were full when last looked at.
    template <class T> void paint(const PxLine& l, Steps<T>& st, T value) {
        const AlongLine along = alongLine(l);
        const bool xMajor = along.xMajor;
        const std::int64_t origin = xMajor ? 0 : top_;
        const std::int64_t lo = st.first - origin;
        forEachBlockAlong(along, origin, xMajor ? top_ : 0, lo, lo + st.count - 1,
                          xMajor ? blockRows_ : blockColumns_,
                          [&](std::int64_t c, std::int64_t from, std::int64_t to, std::int64_t r0,
                              std::int64_t r1) {
                              bool full = true;
                              for (std::int64_t r = r0; full && r <= r1; ++r)
                                  full = full_[static_cast<std::size_t>(
                                             xMajor ? r * blockColumns_ + c
                                                    : c * blockColumns_ + r)] != 0;
                              if (full)
                                  jump(st, to - from + 1);
                              else
                                  stepUncovered(st, value, to - from + 1);
                              return true;
                          });
    }

private:
    // n pixels on, setting none.
    template <class T> static void jump(Steps<T>& l, std::int64_t n) {
        const std::int64_t t = l.s + n * l.grow;
        const std::int64_t moves = t / l.den;
        l.s = t - moves * l.den;
        l.at += n * l.along + moves * l.across;
    }
    // n pixels on, setting those nothing set yet.
    template <class T> void stepUncovered(Steps<T>& l, T value, std::int64_t n) {
        T* const picture = l.picture;
        stepWith(l, n, [&](std::ptrdiff_t p) {
            if (take(p))
                picture[p] = value;
        });
    }

    std::int64_t width_, top_, rows_;
    std::vector<std::uint64_t> bits_;
    std::int64_t blockColumns_, blockRows_;
    std::vector<std::uint8_t> full_;
};

} // namespace

void PictureSurface::paintBand(std::size_t first, std::size_t last, std::int64_t top,
                               std::int64_t bottom, bool backward) {
    const PxRect band{0, top, width_, bottom};
    if (backward) {
        const auto paint = [&](auto* picture, auto valueOf) {
            using T = std::remove_pointer_t<decltype(picture)>;
            Covered covered(width_, top, bottom);
            Steps<T> next;
            constexpr std::size_t kLook = 2048; // draws between looks at the full blocks
            for (std::size_t i = last, n = 0; i > first; --i, ++n) {
                if (n % kLook == kLook - 1 && covered.refresh())
                    return;
                const Draw& d = batch_[i - 1];
                if (stepsOf(d.line, band, picture, width_, next))
                    covered.paint(d.line, next, valueOf(d.colour));
            }
        };
        if (colours_.empty())
            paint(indices_.data(), [](Rgb index) { return static_cast<std::uint8_t>(index); });
        else
            paint(colours_.data(), [](Rgb colour) { return colour; });
        return;
    }
    const auto paint = [&](auto* picture, auto valueOf) {
        using T = std::remove_pointer_t<decltype(picture)>;
        Steps<T> waiting, next;
        T waitingValue{};
        bool waits = false;
        for (std::size_t i = first; i < last; ++i) {
            if (!stepsOf(batch_[i].line, band, picture, width_, next))
                continue;
            const T value = valueOf(batch_[i].colour);
            if (waits && value == waitingValue) {
                stepBoth(waiting, next, value);
                waits = false;
                continue;
            }
            if (waits)
                step(waiting, waitingValue, waiting.count);
            waiting = next;
            waitingValue = value;
            waits = true;
        }
        if (waits)
            step(waiting, waitingValue, waiting.count);
    };
    if (colours_.empty())
        paint(indices_.data(), [](Rgb index) { return static_cast<std::uint8_t>(index); });
    else
        paint(colours_.data(), [](Rgb colour) { return colour; });
}

} // namespace quenmarsh::view
