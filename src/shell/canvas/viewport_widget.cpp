#include "viewport_widget.h"

#include "twips.h"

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
}

void ViewportWidget::setScrollBars(QScrollBar* vbar, QScrollBar* hbar) {
    vbar_ = vbar;
    hbar_ = hbar;
}

view::PixelScale ViewportWidget::pixelScale() const {
    return view::viewportPixelScale(width(), height());
}

void ViewportWidget::wheelEvent(QWheelEvent* event) {
    const QPoint d = event->angleDelta();
    // Some systems turn a Shift+wheel into a sideways one already.
    const bool sideways = (event->modifiers() & Qt::ShiftModifier) || (d.y() == 0 && d.x() != 0);
    const int delta = d.y() != 0 ? d.y() : d.x();
    if (sideways)
        turn(hbar_, pendingHorizontal_, delta);
    else
        turn(vbar_, pendingVertical_, delta);
    event->accept();
}

} // namespace quenmarsh::shell
