#pragma once

// The canvas as the drawing operations see it: a surface with a coordinate
// square, on which points and lines are set in canvas coordinates and stay
// until it is cleared.

#include "display_list.h"

#include <cstdint>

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
    // True for a surface that keeps nothing but the pixels the drawing
    // leaves: a command may then leave out draws whose pixels a later draw
    // covers again, and draws that repeat earlier ones in the same colour.
    virtual bool keepsOnlyPixels() const { return false; }
};

// The coordinate square of a canvas.
struct Square {
    double left = 0;
    double top = 0;
    double right = 3000;
    double bottom = 3000;
    friend bool operator==(const Square&, const Square&) = default;
};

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
    bool keepsOnlyPixels() const override { return true; }

    const Square& square() const { return square_; }

    // Canvas coordinates to pixel positions (unrounded) and back.
    double toPixelX(double x) const;
    double toPixelY(double y) const;
    double toCanvasX(double px) const;
    double toCanvasY(double py) const;
    // The pixel a canvas point falls on.
    static std::int64_t nearestPixel(double px);

    const DisplayList& displayList() const { return list_; }

private:
    DisplayList list_;
    Square square_;
};

} // namespace quenmarsh::view
