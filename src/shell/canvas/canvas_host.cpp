// SPDX-License-Identifier: MIT
#include "canvas_host.h"

#include "canvas_widget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QProgressBar>

namespace quenmarsh::shell {

// Passes the drawing commands' requests on to the window's widgets through guarded pointers, so a
// missing or destroyed widget turns a request into a no-op. The flag waiting_ records whether this
// host has an override cursor on the application's stack, which keeps it to one push and one
// matching pop.
CanvasHost::CanvasHost(CanvasWidget* canvas, QProgressBar* progress, QAbstractButton* master)
    : canvas_(canvas), progress_(progress), master_(master) {}

// Override cursors outlive this object, so one still pushed would stay on the whole application.
CanvasHost::~CanvasHost() {
    if (waiting_)
        QApplication::restoreOverrideCursor();
}

bool CanvasHost::detailedView() {
    return master_ && master_->isChecked();
}

void CanvasHost::showWaitCursor() {
    if (waiting_)
        return;
    waiting_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CanvasHost::showNormalCursor() {
    if (!waiting_)
        return;
    waiting_ = false;
    QApplication::restoreOverrideCursor();
}

void CanvasHost::setProgress(int value) {
    if (progress_)
        progress_->setValue(value);
}

void CanvasHost::setMarkerTop(float top) {
    if (canvas_)
        canvas_->setMarkerTop(top);
}

void CanvasHost::setMarkerLeft(float left) {
    if (canvas_)
        canvas_->setMarkerLeft(left);
}

} // namespace quenmarsh::shell
