// SPDX-License-Identifier: MIT
// Finding one's way around a city: zoom at the pointer, go to the picked
// vertex, show the whole terrain. Each gesture is made of what the window's
// own controls do (the zoom steps, the drawing commands, the bar values and
// the row pick's marker), so it leaves a view the user could also reach with
// them; src/view works out the numbers.

#include "canvas_widget.h"
#include "form1.h"
#include "inspection.h"
#include "navigation.h"
#include "scroll_bars.h"
#include "viewport_widget.h"

#include <QEvent>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>

#include <cmath>

namespace quenmarsh::shell {

namespace {

// A resize sets the bars up again, and the canvas goes back to their whole
// units with them, also where a bar keeps its value and says nothing.
class OffsetDroppedOnResize final : public QObject {
public:
    OffsetDroppedOnResize(CanvasWidget* canvas, QObject* parent)
        : QObject(parent), canvas_(canvas) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize && canvas_)
            canvas_->setSubUnitOffset({});
        return false;
    }

private:
    QPointer<CanvasWidget> canvas_;
};

} // namespace

void Form1::connectNavigation() {
    connect(OuterPict, &ViewportWidget::zoomNotch, this, &Form1::zoomNotch);
    connect(OuterPict, &ViewportWidget::homeRequested, this, &Form1::showWholeTerrain);
    // The click before it has run the pick already.
    connect(List5, &QAbstractItemView::doubleClicked, this, &Form1::centreOnMarker);
    connect(List9, &QAbstractItemView::doubleClicked, this, &Form1::centreOnMarker);
    installEventFilter(new OffsetDroppedOnResize(InnerPict, this));
}

std::optional<std::int32_t> Form1::markerVertex() const {
    const MarkerWidget* marker = InnerPict->marker();
    if (marker->isHidden())
        return std::nullopt;
    const auto vertex = editing::tableIndex(selection_.selectedVertex, kMaxVertex);
    if (!vertex)
        return std::nullopt;
    const view::CanvasPoint p = view::mappedVertex(document_, *vertex, viewState_.viewExtent);
    // A pick puts the marker exactly there; a drop where it was released,
    // less than a world unit beside the whole-numbered place the vertex gets.
    if (!(std::abs(InnerPict->markerLeft() - p.x) <= 1 &&
          std::abs(InnerPict->markerTop() - p.y) <= 1))
        return std::nullopt;
    return vertex;
}

void Form1::setBars(std::int32_t hbar, std::int32_t vbar) {
    placeCanvas({hbar, 0}, {vbar, 0});
}

void Form1::placeCanvas(const view::EdgePlace& h, const view::EdgePlace& v) {
    setBarValue(Hbar, h.bar);
    setBarValue(Vbar, v.bar);
    InnerPict->setSubUnitOffset({h.nudge, v.nudge});
}

// The canvas's pixels span its 3000 units only to the nearest pixel, and a
// point more than a hundred thousand pixels in shows that difference; so
// navigation measures the canvas by the pixels it has.
void Form1::zoomNotch(bool in, QPointF at) {
    const std::int32_t before = viewState_.viewExtent;
    const view::NotchSteps notch = view::notchSteps(before, in);
    if (notch.steps == 0)
        return;
    view::zoomTo(view(), notch.extent, markerVertex());
    if (!selection_.documentLoaded)
        return;
    const view::PixelScale scale = OuterPict->pixelScale();
    const view::NotchPlaces places = view::notchPlaces(
        zoomAnchor_, at.x(), at.y(), before, notch.extent,
        {scale.x, InnerPict->width() / scale.x, InnerPict->x(), barSettingsOf(Hbar)},
        {scale.y, InnerPict->height() / scale.y, InnerPict->y(), barSettingsOf(Vbar)});
    placeCanvas(places.h, places.v);
    zoomAnchor_.placedX = InnerPict->x();
    zoomAnchor_.placedY = InnerPict->y();
}

void Form1::centreOnMarker() {
    if (!pickPlacedMarker_)
        return;
    const std::int32_t extent = viewState_.viewExtent;
    const view::PixelScale scale = OuterPict->pixelScale();
    placeCanvas(
        view::placeEdge(view::edgeCentring(InnerPict->markerLeft(), extent,
                                           InnerPict->width() / scale.x, view::kViewportWidth),
                        scale.x, barSettingsOf(Hbar)),
        view::placeEdge(view::edgeCentring(InnerPict->markerTop(), extent,
                                           InnerPict->height() / scale.y, view::kViewportHeight),
                        scale.y, barSettingsOf(Vbar)));
}

void Form1::showWholeTerrain() {
    if (!selection_.documentLoaded)
        return;
    const view::ViewArea area{.canvasWidth = InnerPict->canvasWidth(),
                              .canvasHeight = InnerPict->canvasHeight(),
                              .bars = {barSettingsOf(Vbar), barSettingsOf(Hbar)}};
    const std::optional<view::HomeView> home = view::homeView(document_, area);
    if (!home)
        return;
    // At the extent already shown nothing needs drawing again, and an outline
    // drawn over the points stays.
    if (home->extent != viewState_.viewExtent)
        view::zoomTo(view(), home->extent, markerVertex());
    setBars(home->hbar, home->vbar);
}

} // namespace quenmarsh::shell
