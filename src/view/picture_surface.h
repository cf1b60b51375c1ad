// SPDX-License-Identifier: MIT
#pragma once

// The surface `psdl render` draws on: a picture of its own pixels, kept out
// of canvas_model.h so that what includes the canvas does not parse it.

#include "canvas_model.h"

#include <optional>
#include <span>
#include <vector>

namespace quenmarsh::view {

// A canvas small enough to hold as a picture: every draw sets its pixels at
// once, so the picture is the display list's painting of the same draws
// (the latest draw of a pixel shows), without keeping the draws. Pixels are
// kept as indices into a palette while there are at most 256 colours, as
// colours past that.
class PictureSurface final : public Surface {
public:
    // A width x height picture of `background`.
    PictureSurface(std::int32_t widthPx, std::int32_t heightPx, Rgb background);

    // Back to the background.
    void clear() override;
    // As CanvasModel::applySquare.
    void applySquare(double left, double top, double right, double bottom) override;
    void setPoint(float x, float y, Rgb colour) override;
    void drawLine(float x1, float y1, float x2, float y2, Rgb colour) override;
    // Where the lines would set each pixel many times over, they are
    // painted from the last draw back, and a line whose pixels are all set
    // already is mostly passed over without being stepped.
    void drawLineSets(std::span<const LineSetPart> parts, std::span<const Spot> at,
                      std::array<Rgb, 2> colours) override;
    Keeps keeps() const override { return Keeps::pixelsPaintedOnce; }

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    // The pixels below set every draw so far first.
    Rgb pixel(std::int32_t x, std::int32_t y);

    // While indexed: the picture row by row from the top-left pixel, width()
    // a row, as indices into palette(). Otherwise both are empty and
    // colours() holds the pixels.
    template <class T> using Pixels = std::vector<T, LargeAllocator<T>>;
    const Pixels<std::uint8_t>& indices();
    const std::vector<Rgb>& palette();
    const Pixels<Rgb>& colours();

private:
    // Draws wait in a batch, whose pixels two threads then set, each in its
    // own band of rows: the same pixels in the same order for each band.
    struct Draw {
        PxLine line; // a point is a line from the pixel to itself
        Rgb colour;
    };
    // Large enough that, where lines cross each pixel hundreds of times,
    // most of a batch lies under later draws of the same batch.
    static constexpr std::size_t kBatch = 1 << 19;
    void add(const Draw& draw);
    void flush();
    // The palette index of a colour, added if new; none when the palette is
    // full.
    std::optional<Rgb> paletteIndex(Rgb colour);
    // A 257th colour: whole colours from now on.
    void keepColours();
    // Sets the pixels of batch_[first, last), over two threads when many.
    void paintDraws(std::size_t first, std::size_t last);
    void paintBand(std::size_t first, std::size_t last, std::int64_t top, std::int64_t bottom,
                   bool backward);
    std::size_t at(std::int64_t x, std::int64_t y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }
    std::int32_t width_;
    std::int32_t height_;
    Rgb background_;
    Square square_;
    std::vector<Draw, LargeAllocator<Draw>> batch_;
    Pixels<std::uint8_t> indices_;
    std::vector<Rgb> palette_;
    Pixels<Rgb> colours_;
};

} // namespace quenmarsh::view
