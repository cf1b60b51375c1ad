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

#include <QListView>
#include <QListWidget>
#include <QScrollBar>

#include <cmath>

namespace quenmarsh::shell {

void Form1::connectNavigation() {
    connect(OuterPict, &ViewportWidget::zoomNotch, this, &Form1::zoomNotch);
    connect(OuterPict, &ViewportWidget::homeRequested, this, &Form1::showWholeTerrain);
    // The click before it has run the pick already.
    connect(List5, &QAbstractItemView::doubleClicked, this, &Form1::centreOnMarker);
    connect(List9, &QAbstractItemView::doubleClicked, this, &Form1::centreOnMarker);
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
    setBarValue(Hbar, hbar);
    setBarValue(Vbar, vbar);
}

void Form1::zoomNotch(bool in, QPointF at) {
    const std::int32_t before = viewState_.viewExtent;
    const view::NotchSteps notch = view::notchSteps(before, in);
    if (notch.steps == 0)
        return;
    view::zoomTo(view(), notch.extent, markerVertex());
    if (!selection_.documentLoaded)
        return;
    setBars(view::barKeepingPoint(at.x(), barValue(Hbar), before, notch.extent,
                                  InnerPict->canvasWidth(), barSettingsOf(Hbar)),
            view::barKeepingPoint(at.y(), barValue(Vbar), before, notch.extent,
                                  InnerPict->canvasHeight(), barSettingsOf(Vbar)));
}

void Form1::centreOnMarker() {
    if (!pickPlacedMarker_)
        return;
    const std::int32_t extent = viewState_.viewExtent;
    setBars(view::barCentring(InnerPict->markerLeft(), extent, InnerPict->canvasWidth(),
                              view::kViewportWidth, barSettingsOf(Hbar)),
            view::barCentring(InnerPict->markerTop(), extent, InnerPict->canvasHeight(),
                              view::kViewportHeight, barSettingsOf(Vbar)));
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
