// SPDX-License-Identifier: MIT
#include "signed_scroll_bar.h"

#include <QSignalBlocker>

#include <algorithm>

namespace quenmarsh::shell {

// Translates between signed positions and the underlying bar's ordinary values, passing each value
// change on as a position.
SignedScrollBar::SignedScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
    setRange(0, 0);
    connect(this, &QAbstractSlider::valueChanged, this,
            [this](int barValue) { emit positionChanged(flip(barValue)); });
}

void SignedScrollBar::setEnds(int start, int end) {
    // Read before the ends change, since flip() depends on them.
    const int kept = position();
    const int clamped = std::clamp(kept, std::min(start, end), std::max(start, end));
    {
        // The underlying bar may swap direction here, which would report a
        // position that never existed.
        const QSignalBlocker quiet(this);
        start_ = start;
        end_ = end;
        // Ends 0 and -11 give the range 0 to 11, with position -4 held as 4.
        setRange(std::min(flip(start), flip(end)), std::max(flip(start), flip(end)));
        setValue(flip(clamped));
    }
    // Signals were blocked above, so a position moved by clamping is announced here.
    if (clamped != kept) {
        emit positionChanged(clamped);
    }
}

void SignedScrollBar::setPosition(int position) {
    setValue(flip(position));
}

} // namespace quenmarsh::shell
