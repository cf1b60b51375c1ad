// SPDX-License-Identifier: MIT
#pragma once

// The bars of the view keep their values as the view geometry computes them,
// where a maximum may lie below the minimum (0 down to -2993). QScrollBar
// wants minimum <= maximum, so such a bar is held mirrored: its range and
// value are negated, and read back negated. To the user it behaves as the
// original: the minimum at the top (or left), the maximum at the far end,
// and the arrows and the wheel moving towards the maximum going down.

#include "view_geometry.h"

class QScrollBar;

namespace quenmarsh::shell {

// Minimum, maximum, value, large change, small change, in that order.
void applyBarSettings(QScrollBar* bar, const view::ScrollBarSettings& settings);

// The bar's value as the view sees it (undoing any mirroring); use it in
// valueChanged handlers instead of the signal's argument.
int barValue(const QScrollBar* bar);

// Moves the bar to `value` as the view sees it, as dragging its thumb would.
void setBarValue(QScrollBar* bar, int value);

// The bar's minimum, maximum, large and small change as the view sees them,
// with its value.
view::ScrollBarSettings barSettingsOf(const QScrollBar* bar);

} // namespace quenmarsh::shell
