// SPDX-License-Identifier: MIT
#pragma once

// A scroll bar whose end value may lie below its start value, as the window
// layouts use it: the top (or left) end always stands for startValue() and the
// bottom (or right) end for endValue(), so with start 0 and end -11 moving the
// thumb down gives ever more negative positions. QScrollBar itself insists on
// minimum <= maximum, so the bar runs on the mirrored range underneath.

#include <QScrollBar>

namespace quenmarsh::shell {

class SignedScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit SignedScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Keeps the position within the new ends, as a change of either end does.
    void setEnds(int start, int end);
    int startValue() const { return start_; }
    int endValue() const { return end_; }

    int position() const { return flip(value()); }
    void setPosition(int position);

signals:
    // Raised whenever the committed position changes: by the program, by the
    // arrows and the track, and when a dragged thumb is let go (with tracking
    // off, not while it is dragged).
    void positionChanged(int position);

private:
    bool mirrored() const { return end_ < start_; }
    // Maps a position to the underlying bar's value and back.
    int flip(int v) const { return mirrored() ? -v : v; }

    int start_ = 0;
    int end_ = 0;
};

} // namespace quenmarsh::shell
