// SPDX-License-Identifier: MIT
#include "viewport_widget.h"

#include "twips.h"

#include <QKeyEvent>
#include <QPalette>
#include <QWheelEvent>

namespace quenmarsh::shell {

namespace {

// One notch of a wheel is 120 eighths of a degree. Turned as a bar's own
// wheel turns it: a notch up counts as a step down in value, reversed when
// the bar inverts its controls, which a QScrollBar does, so that a notch
// towards the user moves it on towards the bottom (or the right).
void turn(QScrollBar* bar, int& pending, int delta) {
    pending += delta;
    while (pending <= -120 || pending >= 120) {
        const bool forward = pending < 0;
        pending += forward ? 120 : -120;
        if (!bar)
            continue;
        bar->triggerAction(forward == bar->invertedControls()
                               ? QAbstractSlider::SliderSingleStepAdd
                               : QAbstractSlider::SliderSingleStepSub);
    }
}

} // namespace

ViewportWidget::ViewportWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("OuterPict"));
    setFixedSize(twipsSize(9615, 7335));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 255));
    setPalette(pal);
    setAutoFillBackground(true);
    // Tab, a click (on the canvas or the marker too, which take no focus of
    // their own) and the wheel (below). A click does nothing else.
    setFocusPolicy(Qt::StrongFocus);
}

void ViewportWidget::setScrollBars(QScrollBar* vbar, QScrollBar* hbar) {
    vbar_ = vbar;
    hbar_ = hbar;
}

view::PixelScale ViewportWidget::pixelScale() const {
    return view::viewportPixelScale(width(), height());
}

QPointF ViewportWidget::middle() {
    return {view::kViewportWidth / 2, view::kViewportHeight / 2};
}

void ViewportWidget::wheelEvent(QWheelEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const QPoint d = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        // The canvas hands its own events on, in its coordinates.
        const QPointF px = mapFromGlobal(event->globalPosition());
        const view::PixelScale s = pixelScale();
        const QPointF at(px.x() / s.x, px.y() / s.y);
        pendingZoom_ += d.y() != 0 ? d.y() : d.x();
        while (pendingZoom_ <= -120 || pendingZoom_ >= 120) {
            const bool in = pendingZoom_ > 0;
            pendingZoom_ += in ? -120 : 120;
            emit zoomNotch(in, at);
        }
        event->accept();
        return;
    }
    // Some systems turn a Shift+wheel into a sideways one already.
    const bool sideways = (event->modifiers() & Qt::ShiftModifier) || (d.y() == 0 && d.x() != 0);
    const int delta = d.y() != 0 ? d.y() : d.x();
    if (sideways)
        turn(hbar_, pendingHorizontal_, delta);
    else
        turn(vbar_, pendingVertical_, delta);
    event->accept();
}

void ViewportWidget::keyPressEvent(QKeyEvent* event) {
    // Only the viewport's own keys: a developer list lying on it keeps those
    // it does not use to itself.
    const auto move = [event](QScrollBar* bar, QAbstractSlider::SliderAction action) {
        if (bar)
            bar->triggerAction(action);
        event->accept();
    };
    if (!hasFocus() || (event->modifiers() & Qt::AltModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Zoom keys as Qt programs have them: + or = in, - out, with Ctrl or
    // without (Ctrl + + is typed as Ctrl + = on many keyboards).
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int key = event->key();
    if (key == Qt::Key_Plus || key == Qt::Key_Equal || key == Qt::Key_Minus) {
        event->accept();
        emit zoomNotch(key != Qt::Key_Minus, middle());
        return;
    }
    if (ctrl) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The bars run from the top (left) down (right) as seen; their far end
    // lies below, whether held mirrored or not.
    switch (key) {
    case Qt::Key_Up:
        return move(vbar_, QAbstractSlider::SliderSingleStepSub);
    case Qt::Key_Down:
        return move(vbar_, QAbstractSlider::SliderSingleStepAdd);
    case Qt::Key_Left:
        return move(hbar_, QAbstractSlider::SliderSingleStepSub);
    case Qt::Key_Right:
        return move(hbar_, QAbstractSlider::SliderSingleStepAdd);
    case Qt::Key_PageUp:
        return move(vbar_, QAbstractSlider::SliderPageStepSub);
    case Qt::Key_PageDown:
        return move(vbar_, QAbstractSlider::SliderPageStepAdd);
    case Qt::Key_Home:
        event->accept();
        emit homeRequested();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace quenmarsh::shell
