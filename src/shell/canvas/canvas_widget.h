// SPDX-License-Identifier: MIT
#pragma once

// InnerPict, the canvas: a white child of the viewport as large as the canvas
// itself (3000 x 3000 viewport units, over 200,000 pixels a side). Nothing
// backs it but the display list of src/view; a paint asks the list for the
// cells under the exposed part only, so the size costs nothing.
//
// Its left and top follow the scroll bars, in viewport units; moving it never
// redraws anything. It carries the marker picture2, placed in canvas units,
// and is the one place the marker can be dropped.
//
// Use (what the main window does):
//   auto* outer = new ViewportWidget(form);           // OuterPict
//   auto* inner = new CanvasWidget(outer);            // InnerPict
//   inner->setCanvasHeight(3000); inner->setCanvasWidth(3000);   // activation
//   connect(vbar, &QScrollBar::valueChanged, inner, &CanvasWidget::setCanvasTop);
//   connect(hbar, &QScrollBar::valueChanged, inner, &CanvasWidget::setCanvasLeft);
//   view::command7(view::View{doc, selection, state, *inner, host});  // draws
//   connect(inner, &CanvasWidget::markerDropped, form, &Form1::drop);

#include "canvas_model.h"

#include <QPointF>
#include <QWidget>

class QMimeData;

namespace quenmarsh::shell {

class ViewportWidget;

// picture2: the small blue arrow whose top-left corner marks a vertex. The
// user drags it; the drag carries markerMimeType and nothing else.
class MarkerWidget final : public QWidget {
    Q_OBJECT
public:
    explicit MarkerWidget(QWidget* canvas);

    // The drag's data, built apart from starting the drag (which blocks).
    static QMimeData* createDragData();
    static bool isMarkerDrag(const QMimeData* data);
    static const char* const kMimeType;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint pressAt_;
    bool pressed_ = false;
};

class CanvasWidget final : public QWidget, public view::Surface {
    Q_OBJECT
public:
    explicit CanvasWidget(ViewportWidget* viewport);

    // view::Surface: what the drawing operations draw on. A repaint of the
    // visible part follows once the command has returned to the event loop.
    void clear() override;
    void applySquare(double left, double top, double right, double bottom) override;
    void setPoint(float x, float y, view::Rgb colour) override;
    void drawLine(float x1, float y1, float x2, float y2, view::Rgb colour) override;
    void drawLineSet(const view::PackedLineDraws& draws, std::span<const Spot> at,
                     std::array<view::Rgb, 2> colours) override;
    Keeps keeps() const override { return Keeps::pixels; }

    const view::CanvasModel& model() const { return model_; }

    // Size, in viewport units. Drawings keep their place in pixels.
    void setCanvasWidth(double units);
    void setCanvasHeight(double units);
    double canvasWidth() const { return widthUnits_; }
    double canvasHeight() const { return heightUnits_; }

    // Left and top in viewport units (the bars' values). Only moves.
    void setCanvasLeft(int units);
    void setCanvasTop(int units);
    int canvasLeft() const { return leftUnits_; }
    int canvasTop() const { return topUnits_; }
    // Pixels by which zooming at the pointer and centring place the canvas
    // beyond its left and top, finer than a whole unit can. A new left drops
    // the part across, a new top the part down, a new size both.
    void setSubUnitOffset(QPoint pixels);
    QPoint subUnitOffset() const { return offset_; }

    // The marker, in canvas units. It stays where it is in pixels when a new
    // square is applied, as a child placed on a canvas does.
    MarkerWidget* marker() const { return marker_; }
    void setMarkerLeft(float x);
    void setMarkerTop(float y);
    float markerLeft() const;
    float markerTop() const;
    void setMarkerVisible(bool visible);
    void setMarkerToolTip(const QString& text);

    // Canvas units to the canvas's pixels and back.
    QPointF toPixels(QPointF canvasPoint) const;
    QPointF toCanvas(QPointF pixel) const;

signals:
    // The marker was released over the canvas at (x, y), canvas units.
    void markerDropped(float x, float y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The wheel belongs to the viewport, whoever sent the event.
    void wheelEvent(QWheelEvent* event) override;
    // Clicks on the canvas do nothing, and go nowhere else either.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void changed();
    void placeMarker();
    void placeCanvas();

    ViewportWidget* viewport_;
    view::CanvasModel model_;
    MarkerWidget* marker_;
    QPointF markerPixels_; // the marker's top-left corner in canvas pixels
    double widthUnits_ = 0;
    double heightUnits_ = 0;
    int leftUnits_ = 0;
    int topUnits_ = 0;
    QPoint offset_;
    bool repaintPending_ = false;
};

} // namespace quenmarsh::shell
