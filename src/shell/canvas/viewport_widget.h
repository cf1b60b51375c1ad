// SPDX-License-Identifier: MIT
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
//
// With Ctrl the wheel zooms at the pointer instead: each whole notch (120
// eighths of a degree, smaller deltas added up) asks for one zoom notch at the
// pointer's place in viewport units, in when turned away from the user. The
// window does the zooming.
//
// Keys while the viewport has the focus, which it takes by Tab, by a click
// (which does nothing else) or by a wheel turn: the arrows move the bars by
// their small change, Page Up and Page Down by their large change; + or =
// and - ask for a zoom notch at the middle, with Ctrl as without; and Home
// for the whole terrain.

#include "view_geometry.h"

#include <QPointF>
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

    // The middle of the inner area, viewport units.
    static QPointF middle();

signals:
    // One notch of zoom in (or out) at `at`, viewport units.
    void zoomNotch(bool in, QPointF at);
    void homeRequested();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QScrollBar> vbar_;
    QPointer<QScrollBar> hbar_;
    int pendingVertical_ = 0; // eighths of a degree not yet turned into a step
    int pendingHorizontal_ = 0;
    int pendingZoom_ = 0;
};

} // namespace quenmarsh::shell
