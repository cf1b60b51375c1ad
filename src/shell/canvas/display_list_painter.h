// SPDX-License-Identifier: MIT
#pragma once

// Painting a display list with QPainter: single pixels, one batch per run
// (one colour, one cell), no antialiasing. Lines are painted as the pixels
// the display list works out for them.

#include "display_list.h"

#include <QRect>

class QPainter;

namespace quenmarsh::shell {

// Paints what the list holds inside `area` (pixels of the list), and only
// that: the cells under the area, each cell's runs in order so that later
// runs lie on top exactly where they were drawn later. The painter's
// coordinates are the list's pixels; the caller fills the background.
void paintDisplayList(QPainter& painter, const view::DisplayList& list, const QRect& area);

} // namespace quenmarsh::shell
