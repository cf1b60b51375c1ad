#pragma once

// OuterPict, the viewport: a fixed window onto the canvas, RGB(128, 128, 255)
// behind it, no border. Its inner area is 8.594999 x 6.795001 viewport units
// whatever its size in pixels; the canvas and its left and top are measured
// in those units.
//
// The mouse wheel over the viewport (or anything on it that leaves the wheel
// alone, the canvas and the marker included) moves Vbar by its small change
// per notch, and with Shift moves Hbar, in the direction a scroll bar's own
// wheel moves it.

#include "view_geometry.h"

#include <QPointer>
#include <QScrollBar>
#include <QWidget>

namespace quenmarsh::shell {

class ViewportWidget final : public QWidget {
    Q_OBJECT
public:
    explicit ViewportWidget(QWidget* parent = nullptr);

    void setScrollBars(QScrollBar* vbar, QScrollBar* hbar);

    // Pixels per viewport unit across and down.
    view::PixelScale pixelScale() const;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QPointer<QScrollBar> vbar_;
    QPointer<QScrollBar> hbar_;
    int pendingVertical_ = 0; // eighths of a degree not yet turned into a step
    int pendingHorizontal_ = 0;
};

} // namespace quenmarsh::shell
