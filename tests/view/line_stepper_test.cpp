// SPDX-License-Identifier: MIT
// The one line stepper: exactly the pixels of the rule (one per step along
// the longer axis, across it the nearest, a half going up), cut by any clip,
// for ends anywhere a PxLine can hold them.
#include "line_stepper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace quenmarsh::view;

namespace {

using Pixel = std::pair<std::int64_t, std::int64_t>;
__extension__ using Wide = __int128;

// The rule, written out place by place: the reference the stepper must meet.
std::vector<Pixel> rulePixels(const PxLine& l, const PxRect& clip) {
    const AlongLine a = alongLine(l);
    const Wide da = a.a2 - a.a1, db = a.b2 - a.b1;
    std::vector<Pixel> out;
    const std::int64_t from = std::max(a.a1, a.xMajor ? clip.left : clip.top);
    const std::int64_t to = std::min(a.a2, (a.xMajor ? clip.right : clip.bottom) - 1);
    for (std::int64_t p = from; p <= to; ++p) {
        std::int64_t b = a.b1;
        if (da > 0) {
            const Wide t = 2 * (Wide(p) - a.a1) * db + da, den = 2 * da;
            Wide q = t / den;
            if (q * den > t)
                --q;
            b = std::int64_t(a.b1 + q);
        }
        const std::int64_t x = a.xMajor ? p : b, y = a.xMajor ? b : p;
        if (clip.contains(x, y))
            out.emplace_back(x, y);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Pixel> stepped(const PxLine& l, const PxRect& clip) {
    std::vector<Pixel> out;
    forEachLinePixel(l, clip, [&](std::int32_t x, std::int32_t y) { out.emplace_back(x, y); });
    std::sort(out.begin(), out.end());
    return out;
}

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

struct Case {
    std::string name;
    PxLine line;
    PxRect clip;
    std::size_t pixels; // how many the rule gives inside the clip
};

} // namespace

TEST(LineStepper, GivesTheRulesPixelsInsideTheClip) {
    const PxRect box{10, 20, 50, 45};
    const std::vector<Case> cases = {
        // Each octant, from inside the box out through a different side.
        {"east, shallow down", {30, 30, 90, 40}, box, 20},
        {"south-east, steep", {30, 30, 38, 90}, box, 15},
        {"south, steep left", {30, 30, 22, 90}, box, 15},
        {"west, shallow down", {30, 30, -40, 41}, box, 21},
        {"west, shallow up", {30, 30, -40, 19}, box, 21},
        {"north, steep left", {30, 30, 25, -30}, box, 11},
        {"north, steep right", {30, 30, 36, -30}, box, 11},
        {"east, shallow up", {30, 30, 90, 21}, box, 20},
        // Exact diagonals and a half across at every other step.
        {"diagonal through a corner", {0, 10, 60, 70}, box, 25},
        {"half steps", {10, 20, 14, 22}, box, 5},
        // Passing through, both ends outside.
        {"across the whole box", {-1000, 0, 1000, 60}, box, 40},
        {"missing a corner", {-10, 36, 30, 56}, box, 0},
        // Zero length, inside and outside; on the clip's last row and column.
        {"a point inside", {12, 22, 12, 22}, box, 1},
        {"a point outside", {9, 22, 9, 22}, box, 0},
        {"a point on the far corner", {49, 44, 49, 44}, box, 1},
        {"a point just past it", {50, 44, 50, 44}, box, 0},
        // Far outside the view, and ends at the limits a PxLine holds.
        {"far away", {1 << 30, 1 << 30, kMax, kMax}, box, 0},
        {"the whole range across", {kMin, kMin, kMax, kMax}, box, 25},
        {"the whole range, steep", {kMin, kMax, kMin + 7, kMin}, PxRect{kMin, -3, kMin + 8, 3}, 6},
        {"an empty clip", {0, 0, 100, 100}, PxRect{30, 30, 30, 60}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto want = rulePixels(c.line, c.clip);
        EXPECT_EQ(want.size(), c.pixels);
        EXPECT_EQ(stepped(c.line, c.clip), want);
        // The other end first gives the same pixels.
        EXPECT_EQ(stepped({c.line.x2, c.line.y2, c.line.x1, c.line.y1}, c.clip), want);
    }
}

TEST(LineStepper, SeekLandsWhereSteppingDoes) {
    // A raster of 64 columns: the element seek lands on must be the one
    // stepping reaches, pixel for pixel, on a long line cut at both ends.
    const Raster raster{-100, -50, 64};
    for (const PxLine l : {PxLine{-3000, 600, 2900, -700}, PxLine{-60, -3000, -74, 2800},
                           PxLine{-90, 40, 300, 41}}) {
        const PxRect clip{-100, -50, -36, 60};
        LineSteps begin;
        ASSERT_TRUE(begin.start(l, clip, raster));
        std::vector<std::ptrdiff_t> all;
        LineSteps walk = begin;
        walk.step(walk.count(), [&](std::ptrdiff_t p) { all.push_back(p); });
        ASSERT_EQ(walk.count(), 0);
        for (std::int64_t k = 0; k < begin.count(); k += 7) {
            LineSteps sought;
            sought.seek(begin, k);
            EXPECT_EQ(sought.at(), all[std::size_t(k)]) << k;
            EXPECT_EQ(sought.along(), begin.along() + k);
            // And stepping on from there gives the rest.
            std::vector<std::ptrdiff_t> rest;
            sought.step(sought.count(), [&](std::ptrdiff_t p) { rest.push_back(p); });
            EXPECT_EQ(rest.size(), all.size() - std::size_t(k));
            EXPECT_TRUE(std::equal(rest.begin(), rest.end(), all.begin() + k));
        }
    }
}

TEST(LineStepper, WithinFindsThePixelsOfABandAcross) {
    // The pixels whose place across lies in a band, as stepping sees them.
    for (const PxLine l : {PxLine{0, 0, 200, 37}, PxLine{0, 90, 200, 3}, PxLine{0, 5, 200, 5}}) {
        LineSteps begin;
        ASSERT_TRUE(begin.start(l, PxRect{0, 0, 201, 100}, Raster{0, 0, 1000}));
        for (const auto& [lo, hi] : {std::pair{10, 20}, std::pair{0, 4}, std::pair{5, 5},
                                     std::pair{12, 18}, std::pair{60, 99}}) {
            std::int64_t from = 0, to = 0;
            begin.within(lo, hi, from, to);
            std::int64_t k = 0;
            LineSteps walk = begin;
            walk.step(walk.count(), [&](std::ptrdiff_t p) {
                const std::int64_t across = p / 1000;
                const bool in = across >= lo && across <= hi;
                EXPECT_EQ(in, k >= from && k <= to) << "pixel " << k << " band " << lo;
                ++k;
            });
        }
    }
}
