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

struct Picture {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kWidth * kHeight, 0);
    std::uint8_t at(std::int64_t x, std::int64_t y) const { return pixels[y * kWidth + x]; }
};

// The reference: each pixel takes the first value that reaches it, the
// lines' pixels worked out one by one.
void paintFirst(Picture& p, const PxLine& l, std::uint8_t value) {
    forEachLinePixel(l, PxRect{0, 0, kWidth, kHeight}, [&](std::int32_t x, std::int32_t y) {
        auto& v = p.pixels[std::size_t(y * kWidth + x)];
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
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        if (c.lines.empty())
            for (int k = 0; k < 400; ++k)
                c.lines.push_back({(k * 37) % 90 - 15, -20, (k * 53) % 90 - 15, 70});
        Picture want, got;
        OpenCells cells(kWidth, kHeight);
        std::uint8_t value = 1;
        for (const PxLine& l : c.lines) {
            paintFirst(want, l, value);
            paintOpen(l, kWidth, kHeight, got.pixels.data(), value, cells);
            cells.update();
            value = std::uint8_t(value % 250 + 1);
        }
        EXPECT_EQ(got.pixels, want.pixels);
        std::int64_t open = 0;
        for (auto v : want.pixels)
            open += v == 0;
        EXPECT_EQ(cells.open(), open);
    }
}

TEST(OpenCells, ACellThatFillsUpIsFull) {
    OpenCells cells(kWidth, kHeight);
    const int side = 1 << cells.shift();
    std::vector<std::uint8_t> picture(kWidth * kHeight, 0);
    // Fill the cell in column 2, row 1, one row of pixels at a time, short
    // of its last pixel: it stays open.
    const std::int64_t x0 = 2 * side, y0 = side;
    for (std::int64_t y = y0; y < y0 + side; ++y) {
        const std::int64_t x1 = y == y0 + side - 1 ? x0 + side - 2 : x0 + side - 1;
        paintOpen(PxLine{std::int32_t(x0), std::int32_t(y), std::int32_t(x1), std::int32_t(y)},
                  kWidth, kHeight, picture.data(), std::uint8_t{7}, cells);
    }
    cells.settle();
    EXPECT_EQ(cells.openIn(2, 1, 2, 1), 1);
    // Its last pixel fills it; the cells around it stay open.
    paintOpen(PxLine{std::int32_t(x0 + side - 1), std::int32_t(y0 + side - 1),
                     std::int32_t(x0 + side - 1), std::int32_t(y0 + side - 1)},
              kWidth, kHeight, picture.data(), std::uint8_t{7}, cells);
    cells.settle();
    EXPECT_EQ(cells.openIn(2, 1, 2, 1), 0);
    EXPECT_EQ(cells.openIn(1, 0, 3, 2), 8);
    EXPECT_EQ(cells.open(), kWidth * kHeight - side * side);
    // A later line through it alone sets nothing there.
    paintOpen(PxLine{std::int32_t(x0), std::int32_t(y0), std::int32_t(x0 + side - 1),
                     std::int32_t(y0 + side - 1)},
              kWidth, kHeight, picture.data(), std::uint8_t{9}, cells);
    EXPECT_EQ(picture[std::size_t(y0 * kWidth + x0)], 7);
    EXPECT_EQ(cells.open(), kWidth * kHeight - side * side);
}
