// SPDX-License-Identifier: MIT
#include "picture_surface.h"
#include "fork_join.h"
#include "open_cells.h"
#include "pair_set.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <mutex>
#include <numeric>
#include <type_traits>
#include <utility>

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
    const auto px = nearestPixel(squareToPixel(x, square_.left, square_.right, width_));
    const auto py = nearestPixel(squareToPixel(y, square_.top, square_.bottom, height_));
    if (px < 0 || py < 0 || px >= width_ || py >= height_)
        return;
    const auto ix = static_cast<std::int32_t>(px), iy = static_cast<std::int32_t>(py);
    add({PxLine{ix, iy, ix, iy}, colour});
}

void PictureSurface::drawLine(float x1, float y1, float x2, float y2, Rgb colour) {
    const auto l =
        pixelLine(squareToPixel(x1, square_.left, square_.right, width_),
                  squareToPixel(y1, square_.top, square_.bottom, height_),
                  squareToPixel(x2, square_.left, square_.right, width_),
                  squareToPixel(y2, square_.top, square_.bottom, height_), width_, height_);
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

std::optional<Rgb> PictureSurface::paletteIndex(Rgb colour) {
    auto slot = std::find(palette_.begin(), palette_.end(), colour);
    if (slot == palette_.end()) {
        if (palette_.size() == 256)
            return std::nullopt;
        slot = palette_.insert(palette_.end(), colour);
    }
    return static_cast<Rgb>(slot - palette_.begin());
}

void PictureSurface::keepColours() {
    colours_.resize(indices_.size());
    for (std::size_t i = 0; i < indices_.size(); ++i)
        colours_[i] = palette_[indices_[i]];
    indices_ = Pixels<std::uint8_t>();
    palette_ = std::vector<Rgb>();
}

void PictureSurface::flush() {
    std::size_t indexed = 0; // draws whose colour has become a palette index
    if (colours_.empty()) {
        Rgb last = palette_[0];
        Rgb index = 0;
        for (; indexed < batch_.size(); ++indexed) {
            auto& d = batch_[indexed];
            if (d.colour != last) {
                const auto slot = paletteIndex(d.colour);
                if (!slot)
                    break;
                last = d.colour;
                index = *slot;
            }
            d.colour = index;
        }
        paintDraws(0, indexed);
        if (indexed < batch_.size())
            keepColours();
    }
    paintDraws(indexed, batch_.size());
    batch_.clear();
}

namespace {

// The pixels a line steps through, as far as the picture can matter: no
// more than a width and a height.
std::int64_t stepsOnPicture(const PxLine& l, std::int64_t width, std::int64_t height) {
    return std::min<std::int64_t>(
        std::max(std::abs(std::int64_t{l.x2} - l.x1), std::abs(std::int64_t{l.y2} - l.y1)) + 1,
        width + height);
}

} // namespace

void PictureSurface::paintDraws(std::size_t first, std::size_t last) {
    // Where the draws would set each pixel dozens of times over, they are
    // taken from the last back, each pixel set by the first to reach it.
    std::int64_t steps = 0;
    for (std::size_t i = first; i < last; ++i)
        steps += stepsOnPicture(batch_[i].line, width_, height_);
    const bool backward = steps >= 16 * std::int64_t{width_} * height_;
    const std::int64_t middle = height_ / 2;
    if (steps < static_cast<std::int64_t>(kWorthASecondThread) || middle == 0) {
        paintBand(first, last, 0, height_, backward);
        return;
    }
    forkJoin(
        true, [&] { paintBand(first, last, 0, middle, backward); },
        [&] { paintBand(first, last, middle, height_, backward); });
}

void PictureSurface::paintBand(std::size_t first, std::size_t last, std::int64_t top,
                               std::int64_t bottom, bool backward) {
    const PxRect band{0, top, width_, bottom};
    if (backward) {
        const auto paint = [&](auto* picture, auto valueOf) {
            // The band's rows as a raster of their own.
            OpenCells cells(width_, bottom - top);
            auto* const rows = picture + top * width_;
            const auto shift = static_cast<std::int32_t>(top);
            constexpr std::size_t kLook = 2048; // draws between looks at the cells
            for (std::size_t i = last, n = 0; i > first; --i, ++n) {
                if (n % kLook == kLook - 1) {
                    if (cells.open() == 0)
                        return;
                    cells.update();
                }
                const Draw& d = batch_[i - 1];
                const PxLine l{d.line.x1, d.line.y1 - shift, d.line.x2, d.line.y2 - shift};
                paintOpen(l, PxRect{0, 0, width_, bottom - top}, rows, valueOf(d.colour), cells);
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
        LineSteps st;
        for (std::size_t i = first; i < last; ++i) {
            if (!st.start(batch_[i].line, band, Raster{0, 0, width_}))
                continue;
            const T value = valueOf(batch_[i].colour);
            st.step(st.count(), [&](std::ptrdiff_t p) { picture[p] = value; });
        }
    };
    if (colours_.empty())
        paint(indices_.data(), [](Rgb index) { return static_cast<std::uint8_t>(index); });
    else
        paint(colours_.data(), [](Rgb colour) { return colour; });
}

namespace {

// Draws of a line set taken at a time, where its parts make them.
constexpr std::size_t kStretch = std::size_t{1} << 14;

// A line set's points on a picture of width x height pixels: where each
// falls in pixels and whether it lies on the picture, so that a line
// between two such points is just the line between their nearest pixels;
// and, for those small enough to keep in two bytes a side, that pixel
// packed close (`near`) for the many lines between them.
struct SetPoints {
    struct At {
        double x = 0, y = 0;
        std::int32_t px = 0, py = 0;
        bool onPicture = false;
    };
    struct Near {
        std::uint16_t x = 0, y = 0;
        bool on = false;
    };
    SetPoints(std::span<const Surface::Spot> spots, const Square& square, std::int32_t width,
              std::int32_t height)
        : at(kPackedPoints), near(kPackedPoints), width(width), height(height) {
        for (std::size_t k = 0; k < kPackedPoints; ++k) {
            At& p = at[k];
            p.x = squareToPixel(spots[k].x, square.left, square.right, width);
            p.y = squareToPixel(spots[k].y, square.top, square.bottom, height);
            p.onPicture = p.x >= 0 && p.x <= width && p.y >= 0 && p.y <= height;
            if (p.onPicture) {
                p.px = static_cast<std::int32_t>(nearestPixel(p.x));
                p.py = static_cast<std::int32_t>(nearestPixel(p.y));
                if (p.px < std::min(width, 65536) && p.py < std::min(height, 65536)) {
                    near[k] = {std::uint16_t(p.px), std::uint16_t(p.py), true};
                    left = std::min(left, p.px), right = std::max(right, p.px);
                    top = std::min(top, p.py), bottom = std::max(bottom, p.py);
                }
            }
        }
    }
    // Pixels in the box of the points with a Near; the whole picture's
    // where there are none.
    std::int64_t boxPixels() const {
        return right < left ? std::int64_t{width} * height
                            : std::int64_t{right - left + 1} * (bottom - top + 1);
    }
    // The line between points a and b, as drawLine gives it.
    std::optional<PxLine> lineOf(std::uint32_t a, std::uint32_t b) const {
        const Near na = near[a], nb = near[b];
        if (na.on && nb.on)
            return PxLine{na.x, na.y, nb.x, nb.y};
        const At &pa = at[a], &pb = at[b];
        if (pa.onPicture && pb.onPicture)
            return PxLine{pa.px, pa.py, pb.px, pb.py};
        return pixelLine(pa.x, pa.y, pb.x, pb.y, width, height);
    }
    // The line of a packed draw (see PackedLineDraws).
    std::optional<PxLine> lineOf(std::uint32_t draw) const {
        return lineOf(draw >> 16, (draw >> 1) & 0x7FFF);
    }
    LargeVector<At> at;
    LargeVector<Near> near;
    std::int32_t width, height;
    std::int32_t left = std::numeric_limits<std::int32_t>::max(), top = left, right = -1,
                 bottom = -1; // the box of the points with a Near
};

// Whether some draw of the table is in colour k.
bool drawsIn(const PackedDrawTable& draws, std::uint32_t k) {
    return std::any_of(draws.begin(), draws.end(), [k](std::uint32_t d) { return (d & 1) == k; });
}

// The lower and the higher of each half of a and b (both below 2^15), side
// by side: the ends of a line come in any order.
std::pair<std::uint32_t, std::uint32_t> lowAndHigh(std::uint32_t a, std::uint32_t b) {
    return {std::min(a & 0xFFFF, b & 0xFFFF) | std::min(a >> 16, b >> 16) << 16,
            std::max(a & 0xFFFF, b & 0xFFFF) | std::max(a >> 16, b >> 16) << 16};
}

// Pixels a side of a line's box below which it is looked at pixel by pixel
// where some cell of it is open and some full.
constexpr std::int64_t kPixelBox = 64;

// The most threads that paint the draws before the bands' (the more, the
// more pictures of their own, and the more lines several of them step),
// and the most memory those pictures of their own take.
constexpr std::size_t kMostParts = 8;
constexpr std::size_t kPartPictures = std::size_t{32} << 20;

// The lines filled in by bands after the latest ones, as a multiple of
// those.
constexpr std::size_t kFillDepth = 32;

// Paints the draws of line set parts from the last back into a picture of
// T (palette indices or colours), each pixel set by the first draw to
// reach it, on several threads where there are many:
// 1. latestDraws(): the latest draws, enough to set nearly every pixel several
//    times over;
// 2. bands(): those, in drawing order, then the draws before them from the
//    last back, each thread in its own band of rows;
// 3. inParts(): the rest in parts side by side, each but the latest into a
//    picture of its own whose pixels go where no later part set any.
// paint() is the painter every step but the first in-order one uses.
template <class T> class PaintBack {
public:
    PaintBack(std::span<const Surface::LineSetPart> parts, const SetPoints& points,
              std::array<T, 2> values)
        : stream_(parts.size() == 1 ? parts[0].stream : nullptr), points_(points), values_(values),
          width_(points.width), height_(points.height) {
        if (!stream_)
            addParts(parts);
    }

    void paintAll(T* picture, std::size_t pixels) {
        // The latest lines, enough to set nearly every pixel several times
        // over, come first, each thread with its own band of rows, straight
        // into the picture: the threads then start from what those set,
        // rather than each filling a picture. (A picture too large for
        // copies of its own is painted on one thread.)
        const bool fitsTwice = pixels * sizeof(T) <= (std::size_t{16} << 20);
        Latest latest;
        if (fitsTwice)
            latest = latestDraws();
        // On several threads, each with a part of the draws, where there are
        // many or where their lines step enough pixels (as for a batch).
        if (!fitsTwice || (latest.ranOut && latest.draws.size() < kWorthASecondThread &&
                           latest.steps < static_cast<std::int64_t>(kWorthASecondThread))) {
            OpenCells cells(width_, height_);
            paint(0, total(), picture, cells, 0, height_);
            return;
        }
        OpenCells filled(width_, height_);
        const std::size_t rest = bands(latest, picture, filled);
        inParts(rest, picture, pixels, std::move(filled));
    }

private:
    // The latest draws, the last first (all of them where they ran out
    // before their lines stepped enough pixels), and the pixels their lines
    // step: in all, and by row, each line's spread over its rows (as
    // differences from the row before), for where the bands split.
    struct Latest {
        std::vector<std::uint32_t> draws;
        bool ranOut = true;
        std::int64_t steps = 0;
        std::vector<double> rowSteps;
    };

    // Draws are counted from the last back: the draw at back position b is
    // the one b draws before the last. Takes the parts, which come before
    // the draws counted so far, from the last back.
    void addParts(std::span<const Surface::LineSetPart> parts) const {
        for (std::size_t s = parts.size(); s-- > 0;) {
            parts_.push_back(&parts[s]);
            partStarts_.push_back(total_);
            total_ += parts[s].count;
        }
    }
    // Once a stream is done: how many draws it made, and the parts before
    // them. Any thread may ask first.
    void resolve() const {
        if (stream_)
            std::call_once(resolved_, [&] {
                total_ = stream_->await(std::numeric_limits<std::size_t>::max());
                addParts(stream_->before());
            });
    }
    // All the draws, once there are no more to come.
    std::size_t total() const {
        resolve();
        return total_;
    }

    // g(draws, n) for stretches of the draws at back positions from..to - 1,
    // each in drawing order, the last stretch first, while it returns true;
    // with `passOver`, the draws whose ends are both points k with
    // passOver[k] set are left out. `made` has room for a stretch. Draws of
    // a stream are taken as they are made.
    template <class G>
    void forEachStretchBack(std::size_t from, std::size_t to, std::vector<std::uint32_t>& made,
                            const std::uint8_t* passOver, G&& g) const {
        // Whether draw d is kept.
        const auto keep = [passOver](std::uint32_t d) -> std::size_t {
            return passOver ? (passOver[d >> 16] & passOver[(d >> 1) & 0x7FFF]) ^ 1 : 1;
        };
        for (std::size_t b = from; stream_ && b < to;) {
            const std::size_t want = b + std::min(to - b, kStretch);
            const std::size_t end = std::min(want, stream_->await(want));
            if (end <= b)
                break; // the stream is done and holds no more
            const std::uint32_t* const draws = stream_->draws();
            std::size_t kept = 0;
            for (std::size_t j = end; j-- > b;) {
                made[kept] = draws[j];
                kept += keep(draws[j]);
            }
            if (!g(made.data(), kept))
                return;
            b = end;
            if (b >= to)
                return;
        }
        resolve();
        for (std::size_t s = 0; s < parts_.size(); ++s) {
            const Surface::LineSetPart& part = *parts_[s];
            const std::size_t start = partStarts_[s];
            if (from >= start + part.count || to <= start)
                continue;
            // The part's own draws lo..end - 1, in drawing order.
            const std::size_t lo = part.count - (std::min(to, start + part.count) - start);
            for (std::size_t end = part.count - (std::max(from, start) - start); end > lo;) {
                const std::size_t begin = end - std::min(end - lo, kStretch);
                const std::uint32_t* draws =
                    part.table ? part.table->data() + begin : made.data();
                std::size_t count = end - begin;
                if (!part.table) {
                    count = part.make(begin, end, passOver, made.data());
                } else if (passOver) {
                    // In one tight loop: most lines are left out.
                    std::size_t kept = 0;
                    for (std::size_t i = 0; i < count; ++i) {
                        made[kept] = draws[i];
                        kept += keep(draws[i]);
                    }
                    draws = made.data();
                    count = kept;
                }
                if (!g(draws, count))
                    return;
                end = begin;
            }
        }
    }

    // The latest draws whose lines step enough pixels to cover the box of
    // the points on the picture about eight times.
    Latest latestDraws() const {
        Latest latest;
        // Nearly every pixel the lines reach lies in the box of the points
        // on the picture: a city in one corner of it is covered several
        // times over by far fewer lines than the whole picture would take.
        const std::int64_t enough =
            std::max(8 * points_.boxPixels(), static_cast<std::int64_t>(kWorthASecondThread));
        latest.rowSteps.assign(static_cast<std::size_t>(height_) + 1, 0.0);
        std::vector<std::uint32_t> made(kStretch);
        forEachStretchBack(
            0, std::numeric_limits<std::size_t>::max(), made, nullptr,
            [&](const std::uint32_t* draws, std::size_t n) {
                for (std::size_t i = n; i-- > 0;) {
                    const std::uint32_t d = draws[i];
                    if (const auto l = points_.lineOf(d)) {
                        const std::int64_t lineSteps = stepsOnPicture(*l, width_, height_);
                        latest.steps += lineSteps;
                        const std::int64_t top =
                            std::clamp<std::int64_t>(std::min(l->y1, l->y2), 0, height_ - 1);
                        const std::int64_t bottom =
                            std::clamp<std::int64_t>(std::max(l->y1, l->y2), 0, height_ - 1);
                        const double perRow = double(lineSteps) / double(bottom - top + 1);
                        latest.rowSteps[static_cast<std::size_t>(top)] += perRow;
                        latest.rowSteps[static_cast<std::size_t>(bottom + 1)] -= perRow;
                    }
                    latest.draws.push_back(d);
                    if (latest.steps >= enough) {
                        latest.ranOut = false;
                        return false;
                    }
                }
                return true;
            });
        return latest;
    }

    // The latest draws, in drawing order, each thread in its own band of
    // rows of the picture, then the draws before them from the last back;
    // what they set goes into `filled`. Gives where the draws not yet
    // painted end.
    std::size_t bands(const Latest& latest, T* picture, OpenCells& filled) {
        // A band ends on a whole word of the set pixels' bits.
        const std::int64_t rowStep = 64 / std::gcd(std::int64_t{width_}, std::int64_t{64});
        // The bands share the latest lines' pixels about evenly, wherever on
        // the picture those lie: of n bands, band b ends at the row by which
        // (b + 1) / n of the steps counted are.
        const std::size_t n = bandsOfRows();
        std::vector<std::int64_t> edges{0};
        std::int64_t row = -1;
        double perRow = 0, sum = 0;
        for (std::size_t b = 1; b < n; ++b) {
            std::int64_t edge = height_ * std::int64_t(b) / std::int64_t(n);
            if (latest.steps > 0) {
                while (sum < double(latest.steps) * double(b) / double(n) && row + 1 < height_) {
                    perRow += latest.rowSteps[static_cast<std::size_t>(++row)];
                    sum += perRow;
                }
                edge = row;
            }
            edge = edge / rowStep * rowStep;
            if (edge > edges.back())
                edges.push_back(edge);
        }
        edges.push_back(height_);
        if (edges.size() < 3 || latest.draws.empty())
            return 0;
        // Painted in drawing order, each over the ones before it: stepping
        // them costs no look at what is set already.
        const auto inOrder = [&](std::int64_t top, std::int64_t bottom, OpenCells& cells) {
            T* const rows = picture + top * width_;
            std::uint64_t* const bits = cells.words();
            const PxRect clip{0, 0, width_, bottom - top};
            LineSteps st;
            for (auto d = latest.draws.rbegin(); d != latest.draws.rend(); ++d) {
                auto l = points_.lineOf(*d);
                if (!l)
                    continue;
                l->y1 -= static_cast<std::int32_t>(top);
                l->y2 -= static_cast<std::int32_t>(top);
                if (!st.start(*l, clip, Raster{0, 0, width_}))
                    continue;
                const T value = values_[*d & 1];
                st.step(st.count(), [&](std::ptrdiff_t p) {
                    rows[p] = value;
                    bits[static_cast<std::size_t>(p) >> 6] |= std::uint64_t{1} << (p & 63);
                });
            }
        };
        // The lines before them, from the last back, then fill most of what
        // those left open, each thread still in its own rows: where a line
        // crosses several bands, each steps only its own part of it.
        const std::size_t from = latest.draws.size(), to = from * (kFillDepth + 1);
        const auto fill = [&](std::int64_t top, std::int64_t bottom, OpenCells& cells) {
            inOrder(top, bottom, cells);
            cells.settle();
            paint(from, to, picture + top * width_, cells, top, bottom);
        };
        std::vector<std::optional<OpenCells>> cells(edges.size() - 1);
        forkJoinEach(0, cells.size(), [&](std::size_t b) {
            fill(edges[b], edges[b + 1], cells[b].emplace(width_, edges[b + 1] - edges[b]));
        });
        for (std::size_t b = 0; b < cells.size(); ++b)
            filled.merge(*cells[b], edges[b] * width_);
        filled.settle();
        return std::min(to, total());
    }

    // The draws from back position `from` on, in parts side by side, each
    // on a thread of its own (one for each core, up to kMostParts and as many pictures as
    // kPartPictures holds, while each has enough work to pay for its
    // thread), all starting from `filled`: the latest part straight into
    // the picture, each other into a picture of its own, whose pixels then
    // go where no later part set any.
    void inParts(std::size_t from, T* picture, std::size_t pixels, OpenCells filled) {
        const std::size_t last = total() - from;
        const std::size_t pictures = kPartPictures / std::max<std::size_t>(pixels * sizeof(T), 1);
        const std::size_t n =
            std::clamp<std::size_t>(last / kWorthASecondThread, 2,
                                    std::max<std::size_t>(2, std::min({kMostParts, cores(),
                                                                       pictures + 1})));
        std::vector<PictureSurface::Pixels<T>> own(n - 1);
        std::vector<std::optional<OpenCells>> cells(n);
        forkJoinEach(0, n, [&](std::size_t k) {
            T* into = picture;
            if (k + 1 < n) {
                own[k] = PictureSurface::Pixels<T>(pixels);
                into = own[k].data();
            }
            cells[k].emplace(filled);
            paint(from + last - last * (k + 1) / n, from + last - last * k / n, into, *cells[k], 0,
                  height_);
        });
        std::uint64_t* const later = cells[n - 1]->words();
        for (std::size_t q = n - 1; q-- > 0;) {
            const auto& theirs = cells[q]->bits();
            for (std::size_t k = 0; k < theirs.size(); ++k) {
                for (std::uint64_t m = theirs[k] & ~later[k]; m != 0; m &= m - 1) {
                    const std::size_t p = k * 64 + static_cast<std::size_t>(std::countr_zero(m));
                    if (p < pixels)
                        picture[p] = own[q][p];
                }
                later[k] |= theirs[k];
            }
        }
    }

    // The draws at back positions first..last - 1, the last first, into
    // rows top..bottom - 1 of the picture whose row `top` begins at `into`;
    // `cells` holds those rows.
    void paint(std::size_t first, std::size_t last, T* into, OpenCells& cells, std::int64_t top,
               std::int64_t bottom) const {
        const auto& at = points_.at;
        const auto& near = points_.near;
        // Whether each point lies on the picture within inner(): a line
        // between two such sets no pixel of the rows that is not set
        // already. Where inner() reaches a side of the rows that another
        // band lies beyond, it takes in what lies beyond that side too: a
        // line between two such points crosses the rows within inner().
        std::vector<std::uint8_t> inner(kPackedPoints, 0);
        // Each point's cell in these rows, packed so that one look tells
        // most of what the box test below needs: the column in the low
        // half, the row + 1 in the high half (0 above the rows, rows + 1
        // below them); kAway for a point off the picture (no Near), kInner
        // for one within inner().
        constexpr std::uint32_t kAway = 1u << 31, kInner = 1u << 30;
        const int cellShift = cells.shift();
        const auto rows = static_cast<std::uint32_t>(((bottom - top - 1) >> cellShift) + 1);
        std::vector<std::uint32_t> cellOf(kPackedPoints, kAway);
        for (std::size_t k = 0; k < kPackedPoints; ++k) {
            const SetPoints::Near n = near[k];
            if (!n.on)
                continue;
            const std::uint32_t row =
                n.y < top       ? 0
                : n.y >= bottom ? rows + 1
                                : static_cast<std::uint32_t>((n.y - top) >> cellShift) + 1;
            cellOf[k] = row << 16 | static_cast<std::uint32_t>(n.x >> cellShift);
        }
        // inner() a pixel narrower on every side, in picture rows: a line's
        // points there step only pixels within inner().
        double keptLeft = 0, keptTop = 0, keptRight = -1, keptBottom = -1;
        const auto findInner = [&] {
            PxRect r = cells.inner();
            if (r.empty()) {
                std::fill(inner.begin(), inner.end(), 0);
                for (auto& c : cellOf)
                    c &= ~kInner;
                keptRight = keptBottom = -1;
                return;
            }
            keptLeft = double(r.left + 1);
            keptRight = double(r.right - 2);
            keptTop = double(r.top + top + 1);
            keptBottom = double(r.bottom + top - 2);
            r.top = r.top == 0 && top > 0 ? std::numeric_limits<std::int64_t>::min() : r.top + top;
            r.bottom = r.bottom == bottom - top && bottom < height_
                           ? std::numeric_limits<std::int64_t>::max()
                           : r.bottom + top;
            for (std::size_t k = 0; k < kPackedPoints; ++k) {
                inner[k] = at[k].onPicture && r.contains(at[k].px, at[k].py);
                cellOf[k] = (cellOf[k] & ~kInner) | (inner[k] ? kInner : 0u);
            }
        };
        findInner();
        // The lines stepped so far, by their ends in order: a draw of one
        // of them again has exactly its pixels, all set by now.
        PairSet stepped;
        std::vector<std::uint32_t> made(kStretch);
        constexpr int kLook = 1024; // lines stepped between looks at the cells
        int sinceLook = 0;
        // The lines between two inner points are left out before the rest
        // is looked at one by one.
        forEachStretchBack(
            first, last, made, inner.data(), [&](const std::uint32_t* draws, std::size_t count) {
                for (std::size_t i = count; i-- > 0;) {
                    const std::uint32_t d = draws[i];
                    const std::uint32_t a = d >> 16, b = (d >> 1) & 0x7FFF;
                    // Between two points on the picture, a line's pixels lie in
                    // the box of its ends: where no cell of it is open, the
                    // line has nothing to set.
                    const std::uint32_t ca = cellOf[a], cb = cellOf[b];
                    // Where every cell of the box is open, so is a pixel of
                    // it, as a rule: the pixels are looked at only otherwise.
                    bool someFull = true;
                    // Whether some cell of columns c0..c1 and rows r0..r1 is
                    // open; notes whether some is full.
                    const auto anyOpen = [&](std::int64_t c0, std::int64_t r0, std::int64_t c1,
                                             std::int64_t r1) {
                        const std::int64_t open = cells.openIn(c0, r0, c1, r1);
                        someFull = open < (c1 - c0 + 1) * (r1 - r0 + 1);
                        return open > 0;
                    };
                    const bool oneInner = (ca | cb) & kInner;
                    if (!((ca | cb) & kAway) && !oneInner) {
                        const auto [low, high] = lowAndHigh(ca, cb);
                        const std::uint32_t c0 = low & 0xFFFF, r0 = low >> 16;
                        const std::uint32_t c1 = high & 0xFFFF, r1 = high >> 16;
                        if (r1 == 0 || r0 > rows ||
                            !anyOpen(c0, std::max(r0, 1u) - 1, c1, std::min(r1, rows) - 1))
                            continue;
                    }
                    if (!((ca | cb) & kAway) && (oneInner || someFull)) {
                        const SetPoints::Near na = near[a], nb = near[b];
                        std::int64_t x0 = std::min(na.x, nb.x), x1 = std::max(na.x, nb.x);
                        std::int64_t y0 = std::min(na.y, nb.y), y1 = std::max(na.y, nb.y);
                        // From an end well within inner(), the line steps only
                        // set pixels until it leaves that: only the box of the
                        // rest of it, a pixel wider either way for the steps
                        // across and more for rounding, can hold one to set.
                        const SetPoints::Near& p = inner[a] ? na : nb;
                        const SetPoints::Near& q = inner[a] ? nb : na;
                        if (oneInner && p.x >= keptLeft && p.x <= keptRight && p.y >= keptTop &&
                            p.y <= keptBottom) {
                            const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
                            double t = 1;
                            if (q.x > keptRight)
                                t = std::min(t, (keptRight - p.x) / dx);
                            else if (q.x < keptLeft)
                                t = std::min(t, (keptLeft - p.x) / dx);
                            if (q.y > keptBottom)
                                t = std::min(t, (keptBottom - p.y) / dy);
                            else if (q.y < keptTop)
                                t = std::min(t, (keptTop - p.y) / dy);
                            const double ex = p.x + t * dx, ey = p.y + t * dy;
                            x0 = std::max(x0,
                                          static_cast<std::int64_t>(std::min<double>(ex, q.x)) - 2);
                            x1 = std::min(x1,
                                          static_cast<std::int64_t>(std::max<double>(ex, q.x)) + 2);
                            y0 = std::max(y0,
                                          static_cast<std::int64_t>(std::min<double>(ey, q.y)) - 2);
                            y1 = std::min(y1,
                                          static_cast<std::int64_t>(std::max<double>(ey, q.y)) + 2);
                        }
                        // In these rows' own numbers.
                        y0 = std::max<std::int64_t>(y0, top) - top;
                        y1 = std::min<std::int64_t>(y1, bottom - 1) - top;
                        if (oneInner && (y0 > y1 || x0 > x1 ||
                                         !anyOpen(x0 >> cellShift, y0 >> cellShift,
                                                  x1 >> cellShift, y1 >> cellShift)))
                            continue;
                        // Cells at the edge of what is full stay open for the
                        // few pixels that no line reaches, which most lines
                        // there pass by: a small box is looked at pixel by
                        // pixel.
                        if (someFull && x1 - x0 < kPixelBox && y1 - y0 < kPixelBox &&
                            cells.allSet(PxRect{x0, y0, x1 + 1, y1 + 1}))
                            continue;
                    }
                    if (!stepped.insert(d >> 1))
                        continue;
                    if (++sinceLook == kLook) {
                        sinceLook = 0;
                        if (cells.open() == 0)
                            return false;
                        if (cells.update())
                            findInner();
                    }
                    if (auto l = points_.lineOf(a, b)) {
                        l->y1 -= static_cast<std::int32_t>(top);
                        l->y2 -= static_cast<std::int32_t>(top);
                        paintOpen(*l, PxRect{0, 0, width_, bottom - top}, into, values_[d & 1],
                                  cells);
                    }
                }
                return true;
            });
    }

    const Surface::DrawStream* stream_;
    mutable std::once_flag resolved_;
    // The parts from the last back, and the back position each begins at.
    mutable std::vector<const Surface::LineSetPart*> parts_;
    mutable std::vector<std::size_t> partStarts_;
    mutable std::size_t total_ = 0;
    const SetPoints& points_;
    std::array<T, 2> values_;
    std::int32_t width_, height_;
};

} // namespace

namespace {

// Draws first..last - 1 of a part (at most a stretch of them), from its
// table or made into `made`.
const std::uint32_t* stretchOf(const Surface::LineSetPart& part, std::size_t first,
                               std::size_t last, std::vector<std::uint32_t>& made) {
    if (part.table)
        return part.table->data() + first;
    part.make(first, last, nullptr, made.data());
    return made.data();
}

// f(d) for each draw of a part in order, while it returns true; false when
// f stopped it. `made` has room for a stretch.
template <class F>
bool forEachDraw(const Surface::LineSetPart& part, std::vector<std::uint32_t>& made, F&& f) {
    for (std::size_t first = 0; first < part.count; first += kStretch) {
        const std::size_t last = std::min(part.count, first + kStretch);
        const std::uint32_t* draws = stretchOf(part, first, last, made);
        for (std::size_t i = 0; i < last - first; ++i)
            if (!f(draws[i]))
                return false;
    }
    return true;
}

// Whether the draws of the parts, or of the stream where there is one, set
// each pixel fewer than dozens of times over, so that they are best painted
// in drawing order: a look at stretches spread over the parts' draws tells,
// or a count of the stream's draws from the latest back, waiting for them
// as they are made.
bool fewSteps(std::span<const Surface::LineSetPart> parts, const Surface::DrawStream* stream,
              const SetPoints& points, std::vector<std::uint32_t>& made) {
    const double many = 16.0 * points.width * points.height;
    const auto stepsOf = [&](std::uint32_t d) -> std::int64_t {
        const auto l = points.lineOf(d);
        return l ? stepsOnPicture(*l, points.width, points.height) : 0;
    };
    std::int64_t steps = 0;
    if (stream) {
        for (std::size_t b = 0; steps < many;) {
            const std::size_t end = stream->await(b + 1);
            if (end <= b)
                break; // the stream is done and holds no more
            for (; b < end; ++b)
                steps += stepsOf(stream->draws()[b]);
        }
        // Only once the stream is done: where its draws step few pixels.
        for (std::size_t k = 0; steps < many && k < stream->before().size(); ++k)
            forEachDraw(stream->before()[k], made,
                        [&](std::uint32_t d) { return (steps += stepsOf(d)) < many; });
        return steps < many;
    }
    std::int64_t looked = 0;
    std::size_t total = 0;
    for (const auto& part : parts) {
        total += part.count;
        for (std::size_t k = 0; k < 16; ++k) {
            const std::size_t first = part.count * k / 16;
            const std::size_t last = std::min(part.count, first + kStretch / 16);
            if (first >= last)
                continue;
            const std::uint32_t* draws = stretchOf(part, first, last, made);
            for (std::size_t i = 0; i < last - first; ++i)
                steps += stepsOf(draws[i]);
            looked += static_cast<std::int64_t>(last - first);
        }
    }
    return double(steps) * double(total) / double(std::max<std::int64_t>(looked, 1)) < many;
}

// The colour (0 or 1) of the first draw of the parts that passes over the
// picture, in colour `colour` unless that is -1; -1 where there is none.
int firstOnPicture(std::span<const Surface::LineSetPart> parts, int colour, const SetPoints& points,
                   std::vector<std::uint32_t>& made) {
    int found = -1;
    for (const auto& part : parts) {
        if (colour >= 0 && !(part.table ? drawsIn(*part.table, std::uint32_t(colour))
                                        : part.inColour[std::size_t(colour)]))
            continue;
        const bool looked = forEachDraw(part, made, [&](std::uint32_t d) {
            if ((colour >= 0 && int(d & 1) != colour) || !points.lineOf(d))
                return true;
            found = int(d & 1);
            return false;
        });
        if (!looked)
            break;
    }
    return found;
}

// The colours (0 or 1) in the order the first draw of each that passes
// over the picture comes, -1 for none.
std::array<int, 2> coloursInOrder(std::span<const Surface::LineSetPart> parts,
                                  const SetPoints& points, std::vector<std::uint32_t>& made) {
    const int first = firstOnPicture(parts, -1, points, made);
    if (first < 0)
        return {-1, -1};
    return {first, firstOnPicture(parts, first ^ 1, points, made) < 0 ? -1 : first ^ 1};
}

} // namespace

void PictureSurface::drawLineSets(std::span<const LineSetPart> parts, std::span<const Spot> at,
                                  std::array<Rgb, 2> colours) {
    if (at.size() < kPackedPoints || (indices_.empty() && colours_.empty()))
        return;
    flush(); // the draws before the set
    std::size_t total = 0;
    for (const auto& part : parts)
        total += part.count;
    const DrawStream* const stream = parts.size() == 1 ? parts[0].stream : nullptr;
    if (total == 0 && !stream)
        return;
    const SetPoints points(at, square_, width_, height_);
    std::vector<std::uint32_t> made(kStretch);
    // Taken from the last draw back where the lines would set each pixel
    // dozens of times over, as a batch is.
    if (fewSteps(parts, stream, points, made)) {
        for (const auto& part : stream ? stream->parts() : std::vector(parts.begin(), parts.end()))
            forEachDraw(part, made, [&](std::uint32_t d) {
                if (const auto l = points.lineOf(d))
                    add({*l, colours[d & 1]});
                return true;
            });
        flush();
        return;
    }
    // The palette takes the colours of the draws that pass over the
    // picture in the order the first of each comes, as it would line by
    // line: the first such draw, then the first in the other colour. Where
    // the draws are still being made, which comes first is not known yet:
    // both colours take an index for now, and the palette and the pixels
    // are put in that order once the draws are all made.
    //
    // Palette indices for the colours in `order`, as far as the palette
    // holds them.
    const auto takeIndices = [&](std::array<int, 2> order, std::array<Rgb, 2>& indexed) {
        for (const int k : order) {
            if (k < 0 || !colours_.empty())
                break;
            const auto index = paletteIndex(colours[std::size_t(k)]);
            if (!index)
                keepColours();
            else
                indexed[std::size_t(k)] = *index;
        }
    };
    std::array<Rgb, 2> indexed{};
    const std::vector<Rgb> paletteBefore = palette_;
    const std::array<int, 2> order =
        stream ? std::array<int, 2>{0, 1} : coloursInOrder(parts, points, made);
    if (order[0] < 0)
        return;
    takeIndices(order, indexed);
    if (colours_.empty())
        PaintBack<std::uint8_t>(parts, points,
                                {static_cast<std::uint8_t>(indexed[0]),
                                 static_cast<std::uint8_t>(indexed[1])})
            .paintAll(indices_.data(), indices_.size());
    else
        PaintBack<Rgb>(parts, points, colours).paintAll(colours_.data(), colours_.size());
    if (!stream || !colours_.empty())
        return;
    const std::vector<Rgb> painted = std::exchange(palette_, paletteBefore);
    std::array<Rgb, 2> ordered{};
    takeIndices(coloursInOrder(stream->parts(), points, made), ordered);
    if (palette_ == painted)
        return;
    std::array<std::uint8_t, 256> to{};
    for (std::size_t k = 0; k < 2; ++k)
        to[indexed[k]] = static_cast<std::uint8_t>(ordered[k]);
    for (std::size_t i = 0; i < paletteBefore.size(); ++i)
        to[i] = static_cast<std::uint8_t>(i);
    for (auto& pixel : indices_)
        pixel = to[pixel];
}

} // namespace quenmarsh::view
