// SPDX-License-Identifier: MIT
// The open-pixel tracking that painting from the last draw back relies on:
// a line sets exactly its pixels that nothing set yet, wherever it lies, and
// cells that fill up are known to be full.
#include "open_cells.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace quenmarsh::view;

namespace {

constexpr std::int64_t kWidth = 61, kHeight = 47; // not multiples of a cell or a word

// A picture of kWidth x kHeight pixels whose rows lie `stride` apart, as a
// canvas frame that paints part of a wider image.
struct Picture {
    std::int64_t stride = kWidth;
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(stride * kHeight, 0);
};

// The reference: each pixel inside `clip` takes the first value that
// reaches it, the lines' pixels worked out one by one.
void paintFirst(Picture& p, const PxLine& l, const PxRect& clip, std::uint8_t value) {
    forEachLinePixel(l, clip, [&](std::int32_t x, std::int32_t y) {
        auto& v = p.pixels[std::size_t(y * p.stride + x)];
        if (v == 0)
            v = value;
    });
}

struct Case {
    std::string name;
    std::vector<PxLine> lines; // from the last draw back
};

} // namespace

TEST(OpenCells, ALineSetsJustItsPixelsThatAreStillOpen) {
    const std::vector<Case> cases = {
        {"every octant from the middle, clipped at every side",
         {{30, 23, 200, 40},
          {30, 23, 45, 300},
          {30, 23, 20, 300},
          {30, 23, -200, 30},
          {30, 23, -200, 10},
          {30, 23, 25, -300},
          {30, 23, 36, -300},
          {30, 23, 200, 5}}},
        {"lines over lines, the later ones first",
         {{0, 0, 60, 46}, {0, 46, 60, 0}, {0, 20, 60, 26}, {0, 0, 60, 46}, {3, 0, 3, 46}}},
        {"zero length, inside and outside",
         {{5, 5, 5, 5}, {60, 46, 60, 46}, {61, 46, 61, 46}, {-1, 0, -1, 0}, {5, 5, 5, 5}}},
        {"far outside the picture, and passing far ends",
         {{1000000, 1000000, 2000000, 2000000},
          {-2000000, -1000, -1000000, 900000},
          {-1000000, -1000000, 1000000, 1000000},
          {-2000000000, 23, 2000000000, 24}}},
        {"long lines that cross the whole picture many times over", {}},
    };
    // The whole picture, and a part of it in a picture of wider rows.
    const struct {
        std::int64_t stride;
        PxRect clip;
    } layouts[] = {{kWidth, {0, 0, kWidth, kHeight}}, {kWidth + 9, {7, 5, 50, 40}}};
    for (Case c : cases) {
        if (c.lines.empty())
            for (int k = 0; k < 400; ++k)
                c.lines.push_back({(k * 37) % 90 - 15, -20, (k * 53) % 90 - 15, 70});
        for (const auto& [stride, clip] : layouts) {
            SCOPED_TRACE(c.name + ", stride " + std::to_string(stride));
            Picture want{stride}, got{stride};
            OpenCells cells(kWidth, kHeight, stride);
            std::uint8_t value = 1;
            for (const PxLine& l : c.lines) {
                paintFirst(want, l, clip, value);
                paintOpen(l, clip, got.pixels.data(), value, cells);
                cells.update();
                value = std::uint8_t(value % 250 + 1);
            }
            EXPECT_EQ(got.pixels, want.pixels);
            std::int64_t open = kWidth * kHeight;
            for (auto v : want.pixels)
                open -= v != 0;
            EXPECT_EQ(cells.open(), open);
        }
    }
}

TEST(OpenCells, ACellThatFillsUpIsFull) {
    // In a picture of its own and in one of wider rows.
    for (const std::int64_t stride : {kWidth, kWidth + 9}) {
        SCOPED_TRACE("stride " + std::to_string(stride));
        OpenCells cells(kWidth, kHeight, stride);
        const int side = 1 << cells.shift();
        std::vector<std::uint8_t> picture(stride * kHeight, 0);
        // Fill the cell in column 2, row 1, one row of pixels at a time, short
        // of its last pixel: it stays open.
        const std::int64_t x0 = 2 * side, y0 = side;
        for (std::int64_t y = y0; y < y0 + side; ++y) {
            const std::int64_t x1 = y == y0 + side - 1 ? x0 + side - 2 : x0 + side - 1;
            paintOpen(PxLine{std::int32_t(x0), std::int32_t(y), std::int32_t(x1), std::int32_t(y)},
                      PxRect{0, 0, kWidth, kHeight}, picture.data(), std::uint8_t{7}, cells);
        }
        cells.settle();
        EXPECT_EQ(cells.openIn(2, 1, 2, 1), 1);
        // Its last pixel fills it; the cells around it stay open.
        paintOpen(PxLine{std::int32_t(x0 + side - 1), std::int32_t(y0 + side - 1),
                         std::int32_t(x0 + side - 1), std::int32_t(y0 + side - 1)},
                  PxRect{0, 0, kWidth, kHeight}, picture.data(), std::uint8_t{7}, cells);
        cells.settle();
        EXPECT_EQ(cells.openIn(2, 1, 2, 1), 0);
        EXPECT_EQ(cells.openIn(1, 0, 3, 2), 8);
        EXPECT_EQ(cells.open(), kWidth * kHeight - side * side);
        // A later line through it alone sets nothing there.
        paintOpen(PxLine{std::int32_t(x0), std::int32_t(y0), std::int32_t(x0 + side - 1),
                         std::int32_t(y0 + side - 1)},
                  PxRect{0, 0, kWidth, kHeight}, picture.data(), std::uint8_t{9}, cells);
        EXPECT_EQ(picture[std::size_t(y0 * stride + x0)], 7);
        EXPECT_EQ(cells.open(), kWidth * kHeight - side * side);
    }
}

TEST(OpenCells, TheFullRectangleIsFoundInTheBoxOfTheFullCells) {
    // 256 x 256 pixels: 64 x 64 cells of 4 pixels.
    constexpr std::int64_t side = 256;
    struct Case {
        const char* name;
        PxRect full;                  // pixels set
        std::vector<PxRect> leftOpen; // pixels then cleared again
        PxRect inner;
    };
    const std::vector<Case> cases = {
        // A city in one corner whose last rows are short of the edge: the
        // open columns beside it must not trim away its rows.
        {"corner", {170, 170, 256, 254}, {}, {172, 172, 256, 252}},
        // One open pixel in a full picture, no side of which holds one: the
        // largest part of the picture beside it, the columns right of it.
        {"hole", {0, 0, 256, 256}, {{41, 81, 42, 82}}, {44, 0, 256, 256}},
        // Nothing full.
        {"none", {0, 0, 0, 0}, {}, {}},
        // Every cell full.
        {"all", {0, 0, 256, 256}, {}, {0, 0, 256, 256}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenCells cells(side, side);
        std::uint64_t* bits = cells.words();
        const auto set = [&](const PxRect& r, bool on) {
            for (std::int64_t y = r.top; y < r.bottom; ++y)
                for (std::int64_t x = r.left; x < r.right; ++x) {
                    const std::uint64_t bit = std::uint64_t{1} << ((y * side + x) & 63);
                    auto& word = bits[std::size_t((y * side + x) >> 6)];
                    word = on ? word | bit : word & ~bit;
                }
        };
        set(c.full, true);
        for (const PxRect& r : c.leftOpen)
            set(r, false);
        cells.settle();
        EXPECT_EQ(cells.inner().left, c.inner.left);
        EXPECT_EQ(cells.inner().top, c.inner.top);
        EXPECT_EQ(cells.inner().right, c.inner.right);
        EXPECT_EQ(cells.inner().bottom, c.inner.bottom);
    }
}

TEST(OpenCells, ABoxIsAllSetOnlyWhenEveryPixelOfItIs) {
    // Rows of 100 pixels: a row's pixels from 50 on lie in two words of the
    // bits, and a box of 60 columns in three.
    OpenCells cells(100, 20);
    for (std::int64_t p = 0; p < 100 * 20; ++p)
        cells.take(p);
    const PxRect box{30, 3, 90, 9};
    EXPECT_TRUE(cells.allSet(box));
    struct Open {
        const char* name;
        std::int64_t x, y;
        bool allSet;
    };
    const Open cases[] = {
        {"top left", 30, 3, false},       {"top right", 89, 3, false},
        {"bottom left", 30, 8, false},    {"bottom right", 89, 8, false},
        {"word's last", 63, 5, false},    {"next word's first", 64, 5, false},
        {"left of the box", 29, 5, true}, {"right of it", 90, 5, true},
        {"above it", 50, 2, true},        {"below it", 50, 9, true},
    };
    for (const Open& c : cases) {
        SCOPED_TRACE(c.name);
        OpenCells one(100, 20);
        for (std::int64_t p = 0; p < 100 * 20; ++p)
            if (p != c.y * 100 + c.x)
                one.take(p);
        EXPECT_EQ(one.allSet(box), c.allSet);
    }
}
