// SPDX-License-Identifier: MIT
#pragma once

// Painting a display list with QPainter: the list sets the pixels of the
// area in an image (lines as the pixels the display list works out for
// them), which the painter lays over the background, without smoothing.

#include "display_list.h"

#include <QRect>

class QPainter;

namespace quenmarsh::shell {

// Paints what the list holds inside `area` (pixels of the list), and only
// that, as the drawing order left each pixel. The painter's coordinates are
// the list's pixels, whatever device pixels each covers; the caller fills
// the background.
void paintDisplayList(QPainter& painter, const view::DisplayList& list, const QRect& area);

} // namespace quenmarsh::shell
