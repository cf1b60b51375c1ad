// SPDX-License-Identifier: MIT
#pragma once

// The window's side of the drawing commands (view::ViewHost) for a window
// that has the canvas, a progress bar and the Master check box: the wait
// cursor, the progress bar, the marker, and the detailed view read from the
// check box each time it is asked.

#include "drawing.h"

#include <QPointer>

class QAbstractButton;
class QProgressBar;

namespace quenmarsh::shell {

class CanvasWidget;

class CanvasHost : public view::ViewHost {
public:
    CanvasHost(CanvasWidget* canvas, QProgressBar* progress, QAbstractButton* master);
    ~CanvasHost() override;

    bool detailedView() override;
    // The wait cursor is a state, not a count: showing it twice and the
    // normal cursor once leaves the normal cursor.
    void showWaitCursor() override;
    void showNormalCursor() override;
    void setProgress(int value) override;
    void setMarkerTop(float top) override;
    void setMarkerLeft(float left) override;

    bool waiting() const { return waiting_; }

private:
    QPointer<CanvasWidget> canvas_;
    QPointer<QProgressBar> progress_;
    QPointer<QAbstractButton> master_;
    bool waiting_ = false;
};

} // namespace quenmarsh::shell
