// SPDX-License-Identifier: MIT
#include "canvas_widget.h"

#include "display_list_painter.h"
#include "viewport_widget.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quenmarsh::shell {

namespace {

constexpr int kMarkerSide = 9; // 135 twips

// Widget positions are ints; a marker or canvas sent far off stays far off
// without overflowing.
int toWidgetCoordinate(double px) {
    return static_cast<int>(std::clamp(std::floor(px + 0.5), -16777215.0, 16777215.0));
}

int pixels(double units, double perUnit) {
    return toWidgetCoordinate(units * perUnit);
}

} // namespace

const char* const MarkerWidget::kMimeType = "application/x-quenmarsh-marker";

MarkerWidget::MarkerWidget(QWidget* canvas) : QWidget(canvas) {
    setObjectName(QStringLiteral("picture2"));
    setFixedSize(kMarkerSide, kMarkerSide);
    setToolTip(QStringLiteral("Point"));
    setCursor(Qt::PointingHandCursor);
    hide();
}

QMimeData* MarkerWidget::createDragData() {
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kMimeType), QByteArray("picture2"));
    return data;
}

bool MarkerWidget::isMarkerDrag(const QMimeData* data) {
    return data && data->hasFormat(QString::fromLatin1(kMimeType));
}

void MarkerWidget::paintEvent(QPaintEvent*) {
    // An arrow pointing at the top-left corner, which is the vertex.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor blue(0, 0, 255);
    QPainterPath head;
    head.moveTo(0, 0);
    head.lineTo(6, 0);
    head.lineTo(0, 6);
    head.closeSubpath();
    p.fillPath(head, blue);
    p.setPen(QPen(blue, 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(2, 2), QPointF(8.5, 8.5));
}

void MarkerWidget::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    pressAt_ = event->position().toPoint();
    event->accept();
}

void MarkerWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position().toPoint() - pressAt_).manhattanLength() <
        QApplication::startDragDistance())
        return;
    pressed_ = false;
    auto* drag = new QDrag(this);
    drag->setMimeData(createDragData());
    drag->setPixmap(grab());
    // The drop puts the arrow's tip, the marker's top-left corner, at the
    // pointer, wherever on the marker the user took hold of it: the preview
    // shows the tip there too, so that what the user sees is what the drop
    // does.
    drag->setHotSpot(QPoint(0, 0));
    drag->exec(Qt::MoveAction);
}

CanvasWidget::CanvasWidget(ViewportWidget* viewport)
    : QWidget(viewport), viewport_(viewport), marker_(new MarkerWidget(this)) {
    setObjectName(QStringLiteral("InnerPict"));
    // Every paint fills what it exposes, and nothing behind shows through.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    setCanvasHeight(view::kCanvasSide);
    setCanvasWidth(view::kCanvasSide);
}

void CanvasWidget::changed() {
    // One repaint request per burst of drawing: a command may draw millions.
    if (!repaintPending_) {
        repaintPending_ = true;
        update();
    }
}

void CanvasWidget::clear() {
    model_.clear();
    changed();
}

void CanvasWidget::applySquare(double left, double top, double right, double bottom) {
    model_.applySquare(left, top, right, bottom);
}

void CanvasWidget::setPoint(float x, float y, view::Rgb colour) {
    model_.setPoint(x, y, colour);
    changed();
}

void CanvasWidget::drawLine(float x1, float y1, float x2, float y2, view::Rgb colour) {
    model_.drawLine(x1, y1, x2, y2, colour);
    changed();
}

void CanvasWidget::drawLineSet(const view::PackedLineDraws& draws, std::span<const Spot> at,
                               std::array<view::Rgb, 2> colours) {
    model_.drawLineSet(draws, at, colours);
    if (draws && !draws->empty())
        changed();
}

void CanvasWidget::placeCanvas() {
    const auto s = viewport_->pixelScale();
    const int w = std::max(0, pixels(widthUnits_, s.x));
    const int h = std::max(0, pixels(heightUnits_, s.y));
    model_.setPixelSize(w, h);
    offset_ = {};
    setGeometry(pixels(leftUnits_, s.x), pixels(topUnits_, s.y), w, h);
}

void CanvasWidget::setCanvasWidth(double units) {
    widthUnits_ = units;
    placeCanvas();
}

void CanvasWidget::setCanvasHeight(double units) {
    heightUnits_ = units;
    placeCanvas();
}

void CanvasWidget::setCanvasLeft(int units) {
    leftUnits_ = units;
    offset_.setX(0);
    move(pixels(leftUnits_, viewport_->pixelScale().x), y());
}

void CanvasWidget::setCanvasTop(int units) {
    topUnits_ = units;
    offset_.setY(0);
    move(x(), pixels(topUnits_, viewport_->pixelScale().y));
}

void CanvasWidget::setSubUnitOffset(QPoint offset) {
    offset_ = offset;
    const auto s = viewport_->pixelScale();
    move(pixels(leftUnits_, s.x) + offset_.x(), pixels(topUnits_, s.y) + offset_.y());
}

QPointF CanvasWidget::toPixels(QPointF c) const {
    return {model_.toPixelX(c.x()), model_.toPixelY(c.y())};
}

QPointF CanvasWidget::toCanvas(QPointF px) const {
    return {model_.toCanvasX(px.x()), model_.toCanvasY(px.y())};
}

void CanvasWidget::placeMarker() {
    marker_->move(toWidgetCoordinate(markerPixels_.x()), toWidgetCoordinate(markerPixels_.y()));
}

void CanvasWidget::setMarkerLeft(float x) {
    markerPixels_.setX(model_.toPixelX(x));
    placeMarker();
}

void CanvasWidget::setMarkerTop(float y) {
    markerPixels_.setY(model_.toPixelY(y));
    placeMarker();
}

float CanvasWidget::markerLeft() const {
    return static_cast<float>(model_.toCanvasX(markerPixels_.x()));
}

float CanvasWidget::markerTop() const {
    return static_cast<float>(model_.toCanvasY(markerPixels_.y()));
}

void CanvasWidget::setMarkerVisible(bool visible) {
    marker_->setVisible(visible);
}

void CanvasWidget::setMarkerToolTip(const QString& text) {
    marker_->setToolTip(text);
}

void CanvasWidget::paintEvent(QPaintEvent* event) {
    repaintPending_ = false;
    QPainter p(this);
    const QRect area = event->rect();
    p.fillRect(area, Qt::white);
    paintDisplayList(p, model_.displayList(), area);
}

void CanvasWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (MarkerWidget::isMarkerDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CanvasWidget::dragMoveEvent(QDragMoveEvent* event) {
    if (MarkerWidget::isMarkerDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CanvasWidget::dropEvent(QDropEvent* event) {
    if (!MarkerWidget::isMarkerDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The release is read at the centre of the pixel it falls in. A point is
    // drawn on its nearest pixel, and the centre of that pixel maps back into
    // the same whole world unit, so dropping the marker where its tip is drawn
    // leaves the vertex where it is. (The pixel's edge would map to the unit
    // below for most vertices.)
    const QPointF released = event->position();
    const QPointF at =
        toCanvas(QPointF(std::floor(released.x()) + 0.5, std::floor(released.y()) + 0.5));
    const float x = static_cast<float>(at.x());
    const float y = static_cast<float>(at.y());
    emit markerDropped(x, y);
    // The marker went to the release point: its tip shows on the pixel the
    // user let go on, not on the neighbour that rounding the centre gives.
    if (markerPixels_ == QPointF(model_.toPixelX(x), model_.toPixelY(y)))
        marker_->move(toWidgetCoordinate(released.x()), toWidgetCoordinate(released.y()));
}

void CanvasWidget::wheelEvent(QWheelEvent* event) {
    // Qt passes only the system's own wheel events on to the parent; one
    // sent by the program would stop here.
    QCoreApplication::sendEvent(viewport_, event);
}

void CanvasWidget::mousePressEvent(QMouseEvent* event) {
    event->accept();
}
void CanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
void CanvasWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

} // namespace quenmarsh::shell
