// SPDX-License-Identifier: MIT
#pragma once

// The canvas as the drawing operations see it: a surface with a coordinate
// square, on which points and lines are set in canvas coordinates and stay
// until it is cleared.

#include "display_list.h"
#include "large_buffer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace quenmarsh::view {

// Points and lines in the canvas's coordinates, y growing downward.
class Surface {
public:
    virtual ~Surface() = default;
    // Empties the canvas.
    virtual void clear() = 0;
    // From now on (left, top) is the canvas's top-left corner and (right,
    // bottom) its bottom-right one. What is already drawn does not move.
    virtual void applySquare(double left, double top, double right, double bottom) = 0;
    virtual void setPoint(float x, float y, Rgb colour) = 0;
    virtual void drawLine(float x1, float y1, float x2, float y2, Rgb colour) = 0;
    // Every draw of `draws` in order, as drawLine would draw them: draw d
    // from at[d >> 16] to at[(d >> 1) & 0x7FFF] in colours[d & 1]. `at`
    // holds kPackedPoints points.
    struct Spot {
        float x = 0, y = 0;
    };
    virtual void drawLineSet(const PackedLineDraws& draws, std::span<const Spot> at,
                             std::array<Rgb, 2> colours);
    class DrawStream;
    // Packed draws as drawLineSet takes them, `count` of them: kept in
    // `table`, or, where it is null, made a stretch at a time by
    // make(first, last, passOver, out), which writes draws first..last - 1
    // to out, leaving out those whose ends are both points k with
    // passOver[k] set (none where passOver is null), and gives how many it
    // wrote. It may only be called during the call the part is handed to.
    struct LineSetPart {
        PackedLineDraws table;
        std::size_t count = 0;
        std::function<std::size_t(std::size_t, std::size_t, const std::uint8_t*, std::uint32_t*)>
            make;
        // For a part that makes its draws: false when no draw is in
        // colours[k], so that nobody needs to make them all to tell.
        std::array<bool, 2> inColour{true, true};
        // Or, alone in its call, draws that another thread is still making
        // (see DrawStream): then nothing above counts.
        const DrawStream* stream = nullptr;
    };
    // Draws that another thread makes from the last back while a surface
    // paints them: draws()[0] is the last draw, draws()[1] the one before
    // it, and so on; once the maker is done, before() holds the parts that
    // come before all of them. Only a surface that paints once is handed
    // one.
    class DrawStream {
    public:
        // The maker writes draws at `draws`, then counts them in made(n).
        void start(const std::uint32_t* draws) { draws_ = draws; }
        void made(std::size_t n);
        // The maker's last call, with all it made, even when it failed.
        void finish(std::size_t n, std::vector<LineSetPart> before);
        // Waits until at least n draws are made or the maker is done, and
        // gives how many are made.
        std::size_t await(std::size_t n) const;
        const std::uint32_t* draws() const { return draws_; }
        // Once await() has found the maker done.
        std::span<const LineSetPart> before() const { return before_; }
        // Once the maker is done (it waits for that): the parts before, then
        // the draws made, in drawing order, as a part of its own.
        std::vector<LineSetPart> parts() const;

    private:
        static constexpr std::size_t kDone = ~(~std::size_t{0} >> 1);
        const std::uint32_t* draws_ = nullptr;
        std::atomic<std::size_t> state_{0}; // draws made, and kDone once done
        std::vector<LineSetPart> before_;
    };
    // The parts one after the other, each as drawLineSet would draw it.
    virtual void drawLineSets(std::span<const LineSetPart> parts, std::span<const Spot> at,
                              std::array<Rgb, 2> colours);
    // What the surface keeps of a drawing, which tells a command what it
    // may leave out:
    // - everyDraw: nothing;
    // - pixels: only the pixels the drawing leaves, so a command may leave
    //   out draws whose pixels a later draw covers again, and draws that
    //   repeat earlier ones in the same colour;
    // - pixelsPaintedOnce: the same, painting each draw once and keeping
    //   nothing of it: a table of draws made only to be handed to it would
    //   be wasted, so it rather takes parts that make their draws.
    enum class Keeps { everyDraw, pixels, pixelsPaintedOnce };
    virtual Keeps keeps() const { return Keeps::everyDraw; }
};

// The coordinate square of a canvas.
struct Square {
    double left = 0;
    double top = 0;
    double right = 3000;
    double bottom = 3000;
    friend bool operator==(const Square&, const Square&) = default;
};

// A square with area, whose sides are finite: the only kind a canvas takes.
bool usableSquare(double left, double top, double right, double bottom);

// A canvas coordinate between `low` and `high` (the square's sides) to an
// unrounded pixel position on a side of `pixels` pixels.
inline double squareToPixel(double v, double low, double high, std::int32_t pixels) {
    return (v - low) * pixels / (high - low);
}

// A canvas of a given size in pixels whose drawings are kept in a display
// list. Canvas coordinates become pixels through the current square; a pixel
// is the one nearest the mapped position.
class CanvasModel final : public Surface {
public:
    CanvasModel(std::int32_t widthPx = 0, std::int32_t heightPx = 0);

    // A new size keeps what is drawn in place (what falls outside is lost)
    // and keeps the square, which now spans the new size.
    void setPixelSize(std::int32_t widthPx, std::int32_t heightPx);
    std::int32_t pixelWidth() const { return list_.width(); }
    std::int32_t pixelHeight() const { return list_.height(); }

    void clear() override;
    // A square without area (left = right or top = bottom) is refused and the
    // old one stays: it would send every point to infinity.
    void applySquare(double left, double top, double right, double bottom) override;
    void setPoint(float x, float y, Rgb colour) override;
    void drawLine(float x1, float y1, float x2, float y2, Rgb colour) override;
    // Kept as the set it is (see DisplayList::addLineSet): nothing per line.
    void drawLineSet(const PackedLineDraws& draws, std::span<const Spot> at,
                     std::array<Rgb, 2> colours) override;
    Keeps keeps() const override { return Keeps::pixels; }

    const Square& square() const { return square_; }

    // Canvas coordinates to pixel positions (unrounded) and back.
    double toPixelX(double x) const;
    double toPixelY(double y) const;
    double toCanvasX(double px) const;
    double toCanvasY(double py) const;

    const DisplayList& displayList() const { return list_; }

private:
    DisplayList list_;
    Square square_;
};

} // namespace quenmarsh::view
