// SPDX-License-Identifier: MIT
#include "drawing.h"
#include "fork_join.h"
#include "pair_set.h"

#include "number_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <span>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quenmarsh::view {

namespace {

// The vertex number at (polygon, position), a negative one read as vertex 0.
std::int32_t vertexAt(const TerrainDocument& doc, std::int64_t polygon, std::int64_t position) {
    if (!PointLists::inRange(polygon, position))
        return 0;
    const auto v =
        doc.pointLists.at(static_cast<std::int32_t>(polygon), static_cast<std::int32_t>(position));
    return v < 0 ? 0 : v;
}

void point(const View& view, std::int64_t vertex) {
    const auto p = mappedVertex(view.document, vertex, view.state.viewExtent);
    view.canvas.setPoint(p.x, p.y, kDarkBlue);
}

void line(const View& view, std::int64_t from, std::int64_t to, Rgb colour) {
    const auto a = mappedVertex(view.document, from, view.state.viewExtent);
    const auto b = mappedVertex(view.document, to, view.state.viewExtent);
    view.canvas.drawLine(a.x, a.y, b.x, b.y, colour);
}

// The draw-all loops count with currentPolygon itself, so it ends one past
// the last polygon, or at 1 when there is none.
template <class Body> void forEachPolygon(const View& view, Body&& body) {
    std::int64_t p = 1;
    for (; p <= view.document.polygonCount; ++p) {
        view.selection.currentPolygon = static_cast<double>(p);
        body(p);
    }
    view.selection.currentPolygon = static_cast<double>(p);
}

// What a surface that keeps only pixels needs of the draw-all commands. A
// capacity file asks for some ten million draws, most of them repeats: one
// vertex is drawn by every polygon that names it, and an outline that walks
// its ring again draws the same lines again. Two draws of the same vertex,
// or of a line between the same two vertices, give the same pixels at any
// zoom, so only the last of them can show, whatever the colours. The repeats
// are found here in vertex numbers and only the last draw of each goes to
// the surface, in the order of the whole command.

// Position k of a row as vertexAt reads it.
std::int32_t vertexIn(std::span<const std::int16_t> row, std::int64_t k) {
    if (k < 0 || k >= static_cast<std::int64_t>(row.size()))
        return 0;
    const auto v = row[static_cast<std::size_t>(k)];
    return v < 0 ? 0 : v;
}

// Whether every polygon's positions lie in the table, so that the loops of
// lines() and polygonpoints() stay within a row's reach.
bool countsWithinRows(const TerrainDocument& doc) {
    for (std::int64_t p = 1; p <= doc.polygonCount; ++p) {
        const auto c = doc.countsOf(p);
        if (c.outlineCount > kMaxPointListPosition ||
            std::int64_t{c.outlineCount} + c.attributeCount > kMaxPointListPosition)
            return false;
    }
    return true;
}

// The distinct vertices polygons first..last - 1 draw as points.
void pointVertices(const TerrainDocument& doc, bool detailed, std::int64_t first, std::int64_t last,
                   std::vector<std::uint8_t>& seen) {
    seen.assign(32768, 0);
    for (std::int64_t p = first; p < last; ++p) {
        const auto counts = doc.countsOf(p);
        const std::int64_t n = counts.outlineCount;
        const std::int64_t end = detailed ? n + counts.attributeCount : n;
        const auto row = doc.pointLists.row(p);
        const std::int64_t stored = std::min<std::int64_t>(end, std::int64_t(row.size()) - 1);
        for (std::int64_t j = 1; j <= stored; ++j) {
            const std::int16_t v = row[static_cast<std::size_t>(j)];
            seen[static_cast<std::size_t>(v < 0 ? 0 : v)] = 1;
        }
        if (end > stored && end >= 1)
            seen[0] = 1; // positions beyond the stored row read as vertex 0
    }
}

// Where the polygons split into two runs of about equal work (count + 1
// when the work is too small to share).
std::int64_t halfOfTheWork(const TerrainDocument& doc, std::int64_t count) {
    std::int64_t work = 0;
    for (std::int64_t p = 1; p <= count; ++p) {
        const auto c = doc.countsOf(p);
        work += std::max(c.outlineCount, 0) + std::max(c.attributeCount, 0);
    }
    if (work < static_cast<std::int64_t>(kWorthASecondThread))
        return count + 1;
    std::int64_t split = 1;
    for (std::int64_t sum = 0; split <= count && 2 * sum < work; ++split) {
        const auto c = doc.countsOf(split);
        sum += std::max(c.outlineCount, 0) + std::max(c.attributeCount, 0);
    }
    return split;
}

// work(first, last, out) over polygons 1..count: in two halves of about
// equal work on the two cores, the earlier into `early` and the later into
// `late`, or whole into `early` when there is too little to share.
template <class Out, class Work>
void overHalves(const TerrainDocument& doc, std::int64_t count, Out& early, Out& late, Work work) {
    const std::int64_t split = halfOfTheWork(doc, count);
    if (split > count) {
        work(1, count + 1, early);
        return;
    }
    forkJoin(
        true, [&] { work(1, split, early); }, [&] { work(split, count + 1, late); });
}

void polygonPointsOnce(const View& view, bool detailed) {
    const auto& doc = view.document;
    const std::int64_t count = std::max<std::int64_t>(doc.polygonCount, 0);
    forEachPolygon(view, [](std::int64_t) {});
    std::vector<std::uint8_t> early, late;
    overHalves(doc, count, early, late, [&](std::int64_t first, std::int64_t last, auto& seen) {
        pointVertices(doc, detailed, first, last, seen);
    });
    // One colour on a cleared canvas: the order of the points cannot show.
    for (std::size_t v = 0; v < early.size(); ++v)
        if (early[v] || (!late.empty() && late[v]))
            point(view, static_cast<std::int64_t>(v));
}

struct LineDraw {
    std::int32_t from = 0;
    std::int32_t to = 0;
    bool detail = false;
    // The pair regardless of direction: both directions give the same pixels.
    std::uint32_t key() const {
        return static_cast<std::uint32_t>(std::min(from, to)) << 15 |
               static_cast<std::uint32_t>(std::max(from, to));
    }
};

// The last draw of each pair of Show Polygons, packed (see packed()), in
// drawing order. Where the outlines join vertices from all over the city,
// nearly every pair is new and looking them up costs far more than drawing
// the few repeats: once many draws are taken and few of the draws walked
// were repeats, the walk stops, and the polygons not yet walked,
// 1..handedOver, hand over every draw, in order, whether or not a later one
// hides it. Keeping a hidden draw changes no pixel.
struct LastDraws {
    PackedDrawTable draws;
    std::int64_t handedOver = 0;
    // Draws taken, 2^firstKeysBits, before the share of repeats among the
    // draws walked may end the walk. A surface that paints once passes over
    // most hidden draws about as cheaply as it would find them, and gives
    // up sooner.
    int firstKeysBits = 18;
    // Draws taken, 2^mostKeysBits, after which the walk stops whatever
    // share of repeats it meets: a set of more pairs (at 8 bytes a slot,
    // kept at most half full) outgrows the caches, and each further
    // look-up waiting on memory costs more than a surface that paints once
    // takes to pass over a draw, or a frame to pass over one it culls.
    int mostKeysBits = 20;
    // Pairs in the set after which the walk stops too: a look-up in a set
    // of a million pairs waits on memory for tens of nanoseconds, where a
    // surface that paints once passes over a draw in a few, and a frame
    // culls one in about two. The editor's walk goes on further than a
    // picture's, since each draw it hands over costs every frame a look: on
    // 702 rings of up to 3000 vertices shared by polygons far apart, its
    // first Show Polygons took 54 ms with a walk to 2^20 draws, and takes
    // 41 ms, with frames up to 14 ms, stopping here (42 and 16 ms on 1579
    // such rings). (The set is counted apart from the draws taken because,
    // once dropped, it no longer grows while they still do.)
    std::size_t mostPairs = std::size_t{3} << 18;
    // Draws taken, 2^halfBits, from which the walk goes on only while at
    // least half the draws walked, not a quarter, were repeats. A surface
    // that paints once asks for that as soon as it judges the walk at all
    // (2^firstKeysBits): a look-up of a new pair costs it more than passing
    // over the draw would, and a walk that still meets mostly new pairs
    // spares it too few draws to pay.
    int halfBits = 19;
    // Pairs in the set from which the walk goes on only while three
    // quarters of the draws walked were repeats. A surface that paints once
    // asks for that from 2^18 pairs, where a look-up of a new pair starts
    // to wait on memory: on 1579 rings of up to 3000 vertices shared by
    // polygons far apart, two in five of the draws walked were still new,
    // and the walk took 20 to 30 ms to 2^19 pairs where it now stops at
    // 2^18 in about 10; of 228 such rings, more than three in four are
    // repeats by then, and the walk goes on.
    std::size_t threeQuartersPairs = std::numeric_limits<std::size_t>::max();
    // The pairs met, each with a place it was met at (see placeOf), from
    // which the walk leaps over the run of pairs met there again.
    BasicPairSet<std::uint32_t> keys;
    // Whether pairs still go into `keys`. Where the walk's own look back
    // (RecentKeys) finds the repeats (an outline or a ring of detail lines
    // walked again) and the set finds next to none of its own once it
    // holds 2^keyedBits pairs, the set is dropped and the walk goes on
    // without it.
    int keyedBits = 16;
    bool keyed = true;
    // Whether the set stays while the walk finds fewer repeats than new
    // pairs: the rings met so far may yet be walked again, from other
    // places, and only the set's places let the walk leap over them then.
    // A surface that paints once keeps it: the leaps it gives spare that
    // surface's painter whole runs of draws, while the editor's canvas
    // culls a draw in a frame for less than the set costs to keep.
    bool keyedWhileNew = false;
    std::size_t looked = 0; // pairs looked up in `keys` that RecentKeys did not know
    // Takes the draw of pair `key` met at place `here`, which RecentKeys
    // knew already where `known`: the set's place for the pair, which the
    // caller may change, or null (and the draw kept) when it is new or not
    // looked up.
    std::uint32_t* take(std::uint32_t key, std::uint32_t draw, std::uint32_t here, bool known) {
        std::uint32_t* before = nullptr;
        if (keyed) {
            looked += known ? 0 : 1;
            before = keys.insert(key, here);
        }
        if (!before)
            draws.push_back(draw);
        return before;
    }
    // After the walk of each polygon, with `walked` draws walked so far:
    // whether to go on walking, which pays while many of the draws walked
    // turn out to be repeats.
    bool goOn(std::size_t walked) {
        const std::size_t n = draws.size();
        const bool lookingUp =
            n < (std::size_t{1} << firstKeysBits) ||
            (4 * n < 3 * walked && (n < (std::size_t{1} << halfBits) || 2 * n <= walked) &&
             n < (std::size_t{1} << mostKeysBits) && keys.size() < mostPairs &&
             (keys.size() < threeQuartersPairs || 4 * n <= walked));
        if (lookingUp && keyed && keys.size() >= (std::size_t{1} << keyedBits) &&
            16 * (looked - keys.size()) < looked && (!keyedWhileNew || walked >= 2 * n))
            keyed = false;
        return lookingUp;
    }
};

// Pairs met lately, by their low bits, each with the place it was last met
// at (see placeOf): an outline that walks its ring again, or the ring a
// polygon walked just before, meets the same pairs over and over, and this
// small table answers those from the nearest cache, and tells where the run
// was met, before the set of every pair met is asked.
class RecentKeys {
public:
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};
    // The place `key` was last met at, kNone when it is not in the table; it
    // is now met at `here`.
    std::uint32_t meet(std::uint32_t key, std::uint32_t here) {
        Slot& slot = slots_[(key ^ (key >> 10) ^ (key >> 20)) & (kSlots - 1)];
        const std::uint32_t before = slot.key == key + 1 ? slot.place : kNone;
        slot = {key + 1, here};
        return before;
    }

private:
    static constexpr std::size_t kSlots = 1024;
    struct Slot {
        std::uint32_t key = 0;
        std::uint32_t place = 0;
    };
    std::array<Slot, kSlots> slots_{};
};

// Whether the sixteen positions from a hold what the sixteen from b hold.
bool sixteenSame(const std::int16_t* a, const std::int16_t* b) {
#if defined(__SSE2__)
    const auto* x = reinterpret_cast<const __m128i*>(a);
    const auto* y = reinterpret_cast<const __m128i*>(b);
    const __m128i low = _mm_cmpeq_epi16(_mm_loadu_si128(x), _mm_loadu_si128(y));
    const __m128i high = _mm_cmpeq_epi16(_mm_loadu_si128(x + 1), _mm_loadu_si128(y + 1));
    return _mm_movemask_epi8(_mm_and_si128(low, high)) == 0xFFFF;
#else
    return std::memcmp(a, b, 32) == 0;
#endif
}

// How many positions j = from, from + step, ... (while j + step * count
// stays within [lo, hi]) of row a hold the vertex that position j + shift of
// row b holds; it stops at the first that does not.
std::int64_t sameAhead(std::span<const std::int16_t> a, std::span<const std::int16_t> b,
                       std::int64_t from, std::int64_t step, std::int64_t shift, std::int64_t lo,
                       std::int64_t hi) {
    // The positions the walk may reach: within [lo, hi], j in a and j + shift
    // in b.
    const std::int64_t first = std::max({lo, std::int64_t{0}, -shift});
    const std::int64_t last = std::min(
        {hi, std::int64_t(a.size()) - 1, std::int64_t(b.size()) - 1 - shift});
    if (from < first || from > last)
        return 0;
    const std::int64_t room = step > 0 ? last - from + 1 : from - first + 1;
    // Whole rows of a ring compare sixteen positions at a time, then four.
    const std::int16_t* x = a.data() + from;
    const std::int16_t* y = b.data() + from + shift;
    std::int64_t count = 0;
    if (step > 0) {
        while (count + 16 <= room && sixteenSame(x + count, y + count))
            count += 16;
        while (count + 4 <= room && std::memcmp(x + count, y + count, 8) == 0)
            count += 4;
        while (count < room && x[count] == y[count])
            ++count;
    } else {
        while (count + 16 <= room && sixteenSame(x - count - 15, y - count - 15))
            count += 16;
        while (count + 4 <= room && std::memcmp(x - count - 3, y - count - 3, 8) == 0)
            count += 4;
        while (count < room && x[-count] == y[-count])
            ++count;
    }
    return count;
}

// A place a pair is met at: polygon p, its detail lines or its outline, and
// position i, packed in 25 bits.
std::uint32_t placeOf(std::int64_t p, bool detail, std::int64_t i) {
    return static_cast<std::uint32_t>(p) << 14 | (detail ? 1u : 0u) << 13 |
           static_cast<std::uint32_t>(i);
}

// The positions of the pairs a stretch draws: the outline's edges but the
// closing one, or the detail lines (of which lines() leaves out each
// position j with (last - j) % 4 == 3).
struct PairRange {
    std::int64_t first = 0, last = -1;
};
PairRange pairsOf(const TerrainDocument& doc, std::int64_t p, bool detail) {
    const auto c = doc.countsOf(p);
    return detail ? PairRange{std::int64_t{c.outlineCount} + 5,
                              std::int64_t{c.outlineCount} + c.attributeCount - 1}
                  : PairRange{1, std::int64_t{c.outlineCount} - 1};
}

// A leap of the walk: over how many positions, and whether it ends only
// because the stretch it was judged by does.
struct Leap {
    std::int64_t over = 0;
    bool cutThere = false;
};

// The stretch (p, detail) draws the pair at position i, which was met at
// place `before` already; the walk goes up the detail lines and down the
// outline. Gives how many positions past i (in the walk's direction) hold
// pairs that were met already too, as the positions past `before` tell:
// where the same run of vertices lies there, its pairs were met there (the
// stretch met there lies wholly behind the walk, or, in the stretch itself,
// behind the position it is compared with).
Leap metAhead(const TerrainDocument& doc, std::int64_t p, bool detail, std::int64_t i,
              std::uint32_t before) {
    const std::int64_t q = before >> 14;
    const bool detailQ = (before >> 13) & 1;
    const std::int64_t g = before & 0x1FFF;
    const PairRange here = pairsOf(doc, p, detail), there = pairsOf(doc, q, detailQ);
    if (i < here.first || i > here.last)
        return {};
    const bool itself = q == p && detailQ == detail;
    const auto a = doc.pointLists.row(p), b = doc.pointLists.row(q);
    const auto skipsThere = [&](std::int64_t j) { return ((there.last - j) % 4 + 4) % 4 == 3; };
    // The pair met there may run the other way: a ring of two vertices, or
    // a run that turns back on itself, holds it this way round next to it.
    for (const std::int64_t by : {0, 1, -1}) {
        std::int64_t shift = g + by - i;
        // Within the stretch itself, a ring of another length repeats every
        // four rings, and so do the positions the detail lines leave out.
        if (itself && detail)
            shift = -std::lcm(shift, std::int64_t{4});
        // Within the stretch itself, only what lies behind the walk.
        if ((itself && (detail ? shift >= 0 : shift <= 0)) || i + shift < there.first ||
            i + shift > there.last || sameAhead(a, b, i, 1, shift, i, i + 1) != 2)
            continue;
        // Detail lines there leave out every fourth pair: the leap stops
        // short of the first pair drawn here that is left out there.
        std::int64_t most = kMaxPointListPosition;
        for (std::int64_t t = 1; detailQ && t <= 4; ++t) {
            const std::int64_t j = detail ? i + t : i - t;
            if ((!detail || (here.last - j) % 4 != 3) && skipsThere(j + shift)) {
                most = t - 1;
                break;
            }
        }
        // Vertex j matching there makes pair j - 1 (upwards) or pair j
        // (downwards) match.
        if (detail) {
            const std::int64_t end = std::min(here.last + 1, there.last + 1 - shift);
            const std::int64_t over =
                sameAhead(a, b, i + 2, 1, shift, i + 2, std::min(end, i + 1 + most));
            return {over, over == most || (end < here.last + 1 && over == end - (i + 1))};
        }
        const std::int64_t end = std::max(here.first, there.first - shift);
        const std::int64_t over =
            sameAhead(a, b, i - 1, -1, shift, std::max(end, i - most), i - 1);
        return {over, over == most || (end > here.first && over == i - end)};
    }
    return {};
}

// A draw of the whole command, packed: from (15 bits), to (15 bits), and
// whether it is a detail line.
std::uint32_t packed(const LineDraw& d) {
    return static_cast<std::uint32_t>(d.from) << 16 | static_cast<std::uint32_t>(d.to) << 1 |
           (d.detail ? 1u : 0u);
}

// Every draw of lines() for polygons first..last - 1, in order, made a
// stretch at a time: the outline, then the detail lines from the last
// position down with every fourth left out. Valid while the document and
// `detailed` are.
Surface::LineSetPart everyDrawPart(const TerrainDocument& doc, const std::vector<char>& detailed,
                                   std::int64_t first, std::int64_t last) {
    // Draws before each polygon of the run.
    auto before = std::make_shared<std::vector<std::size_t>>(1, 0);
    Surface::LineSetPart part;
    part.inColour = {false, false};
    for (std::int64_t p = first; p < last; ++p) {
        const auto c = doc.countsOf(p);
        const std::int64_t details = detailed[static_cast<std::size_t>(p)]
                                         ? std::max<std::int64_t>(c.attributeCount - 5, 0)
                                         : 0;
        const auto outline = std::size_t(std::max(c.outlineCount, 0));
        const auto kept = std::size_t(details - details / 4);
        part.inColour[0] = part.inColour[0] || outline > 0;
        part.inColour[1] = part.inColour[1] || kept > 0;
        before->push_back(before->back() + outline + kept);
    }
    part.count = before->back();
    // Writes draws from..to - 1 to out, leaving out, where `filtered` is
    // true, those whose ends are both points k with passOver[k] set; gives
    // the end.
    const auto makeInto = [&doc, first, before](auto filtered, std::size_t from, std::size_t to,
                                                const std::uint8_t* passOver, std::uint32_t* out) {
        // Whether point k is passed over (never, unfiltered).
        const auto over = [passOver](std::uint32_t k) -> std::uint32_t {
            if constexpr (decltype(filtered)::value)
                return passOver[k];
            else
                return 0u;
        };
        // Whether the draw between a and b is written.
        const auto keep = [&over](std::uint32_t a, std::uint32_t b) {
            return (over(a) & over(b)) ^ 1u;
        };
        auto p =
            first + (std::upper_bound(before->begin(), before->end(), from) - before->begin()) - 1;
        auto k = static_cast<std::int64_t>(from - (*before)[std::size_t(p - first)]);
        for (std::size_t left = to - from; left > 0; ++p, k = 0) {
            const auto counts = doc.countsOf(p);
            const std::int64_t n = counts.outlineCount;
            const std::int64_t m = counts.attributeCount;
            const auto row = doc.pointLists.row(p);
            const auto at = [&](std::int64_t j) {
                return static_cast<std::uint32_t>(vertexIn(row, j));
            };
            const auto here = static_cast<std::int64_t>((*before)[std::size_t(p - first + 1)] -
                                                        (*before)[std::size_t(p - first)]);
            const std::int64_t end = std::min<std::int64_t>(here, k + std::int64_t(left));
            left -= std::size_t(end - k);
            // The outline's edges before the closing one, where both ends
            // lie in the row, without the checks.
            const auto size = static_cast<std::int64_t>(row.size());
            const std::int16_t* const v = row.data();
            const auto plain = [&](std::int64_t j) {
                return std::uint32_t(std::max<std::int16_t>(v[j], 0));
            };
            if (const std::int64_t edges = std::min({end, n - 1, size - 2}); k < edges) {
                // Each edge's end is the next one's start.
                std::uint32_t a = plain(k + 1), passA = over(a);
                for (; k < edges; ++k) {
                    const std::uint32_t b = plain(k + 2), passB = over(b);
                    *out = a << 16 | b << 1;
                    out += (passA & passB) ^ 1u;
                    a = b, passA = passB;
                }
            }
            for (; k < end && k < n; ++k) {
                const std::uint32_t a = at(k + 1), b = at(k + 1 == n ? 1 : k + 2);
                *out = a << 16 | b << 1;
                out += keep(a, b);
            }
            // Detail line t from the top is the one at i = n + m - 1 - t,
            // and t skips every fourth.
            if (k < end) {
                const std::int64_t u = k - std::max<std::int64_t>(n, 0);
                std::int64_t i = n + m - 1 - (u + u / 3);
                std::int64_t r = u % 3;
                const auto one = [&] {
                    const std::uint32_t a = at(i), b = at(i + 1);
                    *out = a << 16 | b << 1 | 1u;
                    out += keep(a, b);
                    --i;
                    if (++r == 3)
                        r = 0, --i;
                    ++k;
                };
                while (k < end && r != 0)
                    one();
                // Three lines at a time, over four positions in the row,
                // without the checks.
                for (; end - k >= 3 && i - 2 >= 0 && i + 1 < size; k += 3, i -= 4) {
                    const std::uint32_t x0 = plain(i - 2), x1 = plain(i - 1), x2 = plain(i),
                                        x3 = plain(i + 1);
                    const std::uint32_t p0 = over(x0), p1 = over(x1), p2 = over(x2), p3 = over(x3);
                    out[0] = x2 << 16 | x3 << 1 | 1u;
                    out += (p2 & p3) ^ 1u;
                    out[0] = x1 << 16 | x2 << 1 | 1u;
                    out += (p1 & p2) ^ 1u;
                    out[0] = x0 << 16 | x1 << 1 | 1u;
                    out += (p0 & p1) ^ 1u;
                }
                while (k < end)
                    one();
            }
        }
        return out;
    };
    part.make = [makeInto](std::size_t from, std::size_t to, const std::uint8_t* passOver,
                           std::uint32_t* out) {
        const std::uint32_t* end = passOver ? makeInto(std::true_type{}, from, to, passOver, out)
                                            : makeInto(std::false_type{}, from, to, nullptr, out);
        return static_cast<std::size_t>(end - out);
    };
    return part;
}

// Every draw of lines() for polygons first..last - 1, in order, made in
// two halves side by side.
PackedDrawTable everyDraw(const TerrainDocument& doc, const std::vector<char>& detailed,
                          std::int64_t first, std::int64_t last) {
    const auto part = everyDrawPart(doc, detailed, first, last);
    PackedDrawTable out(part.count);
    const std::size_t half = part.count / 2;
    forkJoin(
        part.count >= kWorthASecondThread, [&] { part.make(0, half, nullptr, out.data()); },
        [&] { part.make(half, part.count, nullptr, out.data() + half); });
    return out;
}

// Positions polygon p's draws are walked over: its outline, and its
// attribute positions where it is drawn detailed.
std::size_t positionsWalked(const TerrainDocument& doc, const std::vector<char>& detailed,
                            std::int64_t p) {
    const auto counts = doc.countsOf(p);
    return std::size_t(std::max<std::int64_t>(counts.outlineCount, 0) +
                       (detailed[static_cast<std::size_t>(p)]
                            ? std::max<std::int64_t>(counts.attributeCount, 0)
                            : 0));
}

// Asks for the part of polygon p's row that its draws are walked over. The
// walk goes down the rows, and over each row up then down, which the
// processor does not foresee: asked for while the polygon before it is
// walked, the row is in cache by its turn.
void prefetchWalked(const TerrainDocument& doc, const std::vector<char>& detailed, std::int64_t p) {
    const auto row = doc.pointLists.row(p);
    const std::size_t positions = std::min(row.size(), positionsWalked(doc, detailed, p) + 1);
    const auto* bytes = reinterpret_cast<const char*>(row.data());
    for (std::size_t at = 0; at < positions * sizeof(std::int16_t); at += 64)
        __builtin_prefetch(bytes + at);
}

// Fills `out` by walking the polygons from the last back, on one thread.
// Two halves walked side by side would each meet every ring the file
// shares, and the earlier half's draws would then be looked up once more in
// the later half's set: one walk meets each pair once.
//
// With a stream and paint(): once the walk has taken enough draws to pay
// for a second thread, it goes on there, counting its draws in the stream
// as it takes them (in the walk's order, the last draw first) and finishing
// it with the draws it hands over, while paint() runs here. Gives whether
// it did.
bool lastDraws(const TerrainDocument& doc, const std::vector<char>& detailed, LastDraws& out,
               Surface::DrawStream* stream = nullptr, const std::function<void()>& paint = {}) {
    const std::int64_t first = 1, last = static_cast<std::int64_t>(detailed.size());
    RecentKeys recent;
    // Takes the draw at position i of stretch (p, detail) and gives how
    // many positions past it hold pairs met already too: as the place
    // RecentKeys knows tells, else as the set's place tells. A place in the
    // set that tells none, or only as far as its own stretch goes, gives way
    // to this one, and a detail line's to an outline's, which every later
    // stretch can leap from, but not the other way round.
    const auto take = [&](const LineDraw& d, std::int64_t p, bool detail, std::int64_t i) {
        const std::uint32_t here = placeOf(p, detail, i);
        const std::uint32_t key = d.key();
        const std::uint32_t recently = recent.meet(key, here);
        if (recently != RecentKeys::kNone) {
            const std::int64_t over = metAhead(doc, p, detail, i, recently).over;
            if (over > 0 || !out.keyed)
                return over;
        }
        std::uint32_t* kept =
            out.take(key, packed(d), here, recently != RecentKeys::kNone);
        if (!kept)
            return std::int64_t{0};
        const Leap leap = metAhead(doc, p, detail, i, *kept);
        const bool detailThere = (*kept >> 13) & 1;
        if (detailThere == detail ? leap.over == 0 || leap.cutThere : detailThere)
            *kept = here;
        return leap.over;
    };
    // Room for every draw the polygons make: only what is written is ever
    // touched, and the table never moves as it grows.
    std::size_t most = out.draws.size();
    for (std::int64_t p = first; p < last; ++p)
        most += positionsWalked(doc, detailed, p);
    out.draws.reserve(most);
    std::size_t walked = 0;
    std::int64_t p = last - 1;
    // Walks on from polygon p; gives true where it stops to go on beside
    // the painting.
    const auto walkOn = [&](bool mayGoBeside) {
        for (; p >= first; --p) {
            if (!mayGoBeside)
                stream->made(out.draws.size());
            if (!out.goOn(walked)) {
                out.handedOver = p;
                break;
            }
            // (Asked again, goOn() answers the same.)
            if (mayGoBeside && stream && paint && twoCores() &&
                out.draws.size() >= kWorthASecondThread)
                return true;
            // lines(p) backwards: its detail lines from the last drawn, then
            // its outline from the closing edge.
            const auto counts = doc.countsOf(p);
            const std::int64_t n = counts.outlineCount;
            const std::int64_t m = counts.attributeCount;
            walked += positionsWalked(doc, detailed, p);
            const auto row = doc.pointLists.row(p);
            if (p > first)
                prefetchWalked(doc, detailed, p - 1);
            if (detailed[static_cast<std::size_t>(p)]) {
                // The loop of lines() counts down from n + m - 1 and skips
                // every fourth position, so backwards is upwards here.
                const std::int64_t top = n + m - 1;
                for (std::int64_t i = n + 5; i <= top; ++i) {
                    if ((top - i) % 4 == 3)
                        continue;
                    i += take({vertexIn(row, i), vertexIn(row, i + 1), true}, p, true, i);
                }
            }
            for (std::int64_t i = n; i >= 1; --i)
                i -=
                    take({vertexIn(row, i), vertexIn(row, i == n ? 1 : i + 1), false}, p, false, i);
        }
        return false;
    };
    if (!walkOn(true)) {
        std::reverse(out.draws.begin(), out.draws.end());
        return false;
    }
    stream->start(out.draws.data());
    std::exception_ptr failed;
    forkJoin(true, paint, [&] {
        std::vector<Surface::LineSetPart> before;
        try {
            walkOn(false);
            if (out.handedOver > 0)
                before.push_back(everyDrawPart(doc, detailed, 1, out.handedOver + 1));
        } catch (...) {
            failed = std::current_exception();
        }
        // The painting waits for this, even where the walk failed.
        stream->finish(out.draws.size(), std::move(before));
    });
    if (failed)
        std::rethrow_exception(failed);
    return true;
}

// The last draw of each pair over the whole of Show Polygons, in drawing
// order, in segments one after the other: kept in `kept`, and worked out
// again only when what they depend on changed. Working them out costs more
// than drawing them, and a redraw or a zoom step asks for the same again.
const std::vector<PackedLineDraws>& showPolygonsDraws(const TerrainDocument& doc,
                                                      const std::vector<char>& detailed,
                                                      ShowPolygonsWalk& kept) {
    const std::int64_t count = static_cast<std::int64_t>(detailed.size()) - 1;
    const auto countsEnd =
        doc.polygonCounts.begin() + std::min<std::int64_t>(count + 1, doc.polygonCounts.size());
    if (kept.revision == doc.pointLists.revision() && kept.detailed == detailed &&
        std::equal(kept.counts.begin(), kept.counts.end(), doc.polygonCounts.begin(), countsEnd))
        return kept.draws;
    kept = ShowPolygonsWalk();
    LastDraws walk;
    lastDraws(doc, detailed, walk);
    PackedDrawTable every = everyDraw(doc, detailed, 1, walk.handedOver + 1);
    for (PackedDrawTable* part : {&every, &walk.draws})
        if (!part->empty())
            kept.draws.push_back(std::make_shared<const PackedDrawTable>(std::move(*part)));
    kept.revision = doc.pointLists.revision();
    kept.counts.assign(doc.polygonCounts.begin(), countsEnd);
    kept.detailed = detailed;
    return kept.draws;
}

void showPolygonsOnce(const View& view) {
    const auto& doc = view.document;
    const std::int64_t count = std::max<std::int64_t>(doc.polygonCount, 0);
    // Master is asked once per polygon, in order, as lines() does.
    std::vector<char> detailed(static_cast<std::size_t>(count) + 1, 0);
    forEachPolygon(view, [&](std::int64_t p) {
        detailed[static_cast<std::size_t>(p)] = view.host.detailedView() ? 1 : 0;
    });
    // Where every vertex number lands, once.
    LargeVector<Surface::Spot> at(kPackedPoints);
    for (std::size_t v = 0; v < at.size(); ++v) {
        const auto p = mappedVertex(doc, static_cast<std::int64_t>(v), view.state.viewExtent);
        at[v] = {p.x, p.y};
    }
    const std::array<Rgb, 2> colours{kDarkGreen, kDarkBlue};
    if (view.canvas.keeps() == Surface::Keeps::pixelsPaintedOnce) {
        // Nothing is kept for a redraw: the polygons whose every draw is
        // handed over make their draws as they are painted.
        LastDraws walk;
        walk.firstKeysBits = 16;
        walk.keyedWhileNew = true;
        walk.halfBits = 16;
        walk.mostPairs = std::size_t{1} << 19;
        walk.threeQuartersPairs = std::size_t{1} << 18;
        // A long walk goes on beside the painting: the surface paints the
        // draws, from the last back, as the walk takes them.
        Surface::DrawStream stream;
        Surface::LineSetPart streamed;
        streamed.stream = &stream;
        if (lastDraws(doc, detailed, walk, &stream,
                      [&] { view.canvas.drawLineSets(std::span(&streamed, 1), at, colours); }))
            return;
        std::vector<Surface::LineSetPart> parts;
        if (walk.handedOver > 0)
            parts.push_back(everyDrawPart(doc, detailed, 1, walk.handedOver + 1));
        if (!walk.draws.empty()) {
            const std::size_t n = walk.draws.size();
            parts.push_back(
                {std::make_shared<const PackedDrawTable>(std::move(walk.draws)), n, {}});
        }
        view.canvas.drawLineSets(parts, at, colours);
        return;
    }
    for (const auto& draws : showPolygonsDraws(doc, detailed, view.state.walk))
        view.canvas.drawLineSet(draws, at, colours);
}

void zoom(const View& view, std::int32_t (*step)(std::int32_t)) {
    auto& state = view.state;
    if (!zoomActs(state.viewExtent))
        return;
    state.viewExtent = step(state.viewExtent);
    if (!view.selection.documentLoaded)
        return;
    view.canvas.applySquare(0, 0, state.viewExtent, state.viewExtent);
    view.host.setMarkerTop(0);
    view.host.setMarkerLeft(0);
    redrawByModes(view);
}

} // namespace

void redrawByModes(const View& view) {
    const auto& modes = view.state.modes;
    view.canvas.clear();
    if (modes.polygonPointsMode)
        polygonpoints(view);
    if (modes.vertexPointsMode)
        Setpoint(view);
    if (modes.polygonsMode)
        command4(view);
}

std::int64_t fittingExtent(const TerrainDocument& doc) {
    std::int64_t need = 0; // twice the largest reach from the origin
    for (std::int64_t v = 1; v <= doc.vertexCount; ++v) {
        for (std::int64_t c : {std::int64_t{doc.x(v)}, std::int64_t{doc.y(v)}})
            need = std::max(need, c < 0 ? -2 * c : 2 * c + 1);
    }
    return std::max<std::int64_t>(100, (need + 99) / 100 * 100);
}

CanvasPoint mappedVertex(const TerrainDocument& doc, std::int64_t vertex, std::int32_t viewExtent) {
    return {worldToCanvas(doc.x(vertex), viewExtent), worldToCanvas(doc.y(vertex), viewExtent)};
}

void Setpoint(const View& view) {
    if (view.selection.documentLoaded) {
        view.host.showWaitCursor();
        view.canvas.clear();
        for (std::int64_t v = 1; v <= view.document.vertexCount; ++v)
            point(view, v);
    }
    view.host.showNormalCursor();
}

void polygonpoints(const View& view) {
    if (view.selection.documentLoaded) {
        view.host.showWaitCursor();
        view.canvas.clear();
        const bool detailed = view.host.detailedView();
        if (view.canvas.keeps() != Surface::Keeps::everyDraw && countsWithinRows(view.document))
            polygonPointsOnce(view, detailed);
        else
            forEachPolygon(view, [&](std::int64_t p) {
                const auto counts = view.document.countsOf(p);
                const std::int64_t n = counts.outlineCount;
                const std::int64_t last = detailed ? n + counts.attributeCount : n;
                for (std::int64_t j = 1; j <= last; ++j)
                    point(view, vertexAt(view.document, p, j));
            });
    }
    view.host.setProgress(0);
    view.host.showNormalCursor();
}

void lines(const View& view) {
    if (!view.selection.documentLoaded)
        return;
    // A currentPolygon that names no polygon has no counts and draws nothing.
    const std::int64_t p = roundToInt32(view.selection.currentPolygon).value_or(-1);
    const auto counts = view.document.countsOf(p);
    const std::int64_t n = counts.outlineCount;
    const std::int64_t m = counts.attributeCount;
    for (std::int64_t i = 1; i <= n; ++i) {
        const auto a = vertexAt(view.document, p, i);
        const auto b = vertexAt(view.document, p, i == n ? 1 : i + 1);
        line(view, a, b, kDarkGreen);
    }
    if (!view.host.detailedView())
        return;
    int counter = 0;
    for (std::int64_t i = n + m - 1; i >= n + 5; --i) {
        const auto a = vertexAt(view.document, p, i);
        const auto b = vertexAt(view.document, p, i + 1);
        ++counter;
        if (counter < 4)
            line(view, a, b, kDarkBlue);
        if (counter == 4)
            counter = 0;
    }
}

void command8(const View& view) {
    view.canvas.clear();
    view.state.modes = {
        .vertexPointsMode = true, .polygonPointsMode = false, .polygonsMode = false};
    Setpoint(view);
}

void command7(const View& view) {
    view.canvas.clear();
    view.state.modes = {
        .vertexPointsMode = false, .polygonPointsMode = true, .polygonsMode = false};
    polygonpoints(view);
}

void command4(const View& view) {
    if (view.selection.documentLoaded) {
        view.host.showWaitCursor();
        if (view.canvas.keeps() != Surface::Keeps::everyDraw && countsWithinRows(view.document))
            showPolygonsOnce(view);
        else
            forEachPolygon(view, [&](std::int64_t) { lines(view); });
        view.state.modes = {
            .vertexPointsMode = false, .polygonPointsMode = false, .polygonsMode = true};
    }
    view.host.showNormalCursor();
}

void command5(const View& view) {
    view.host.showWaitCursor();
    view.canvas.clear();
    // polygonPointsMode stays: a zoom after "Clear screen" brings the polygon
    // points back.
    view.state.modes.vertexPointsMode = false;
    view.state.modes.polygonsMode = false;
    view.host.showNormalCursor();
}

void zoomIn(const View& view) {
    zoom(view, zoomedIn);
}
void zoomOut(const View& view) {
    zoom(view, zoomedOut);
}

void activate(ViewState& state) {
    state.viewExtent = kExtentAfterActivation;
}

void startLoading(ViewState& state) {
    state.viewExtent = kExtentAfterLoad;
}

void finishLoading(const View& view) {
    view.canvas.applySquare(0, 0, view.state.viewExtent, view.state.viewExtent);
    command7(view);
}

} // namespace quenmarsh::view
