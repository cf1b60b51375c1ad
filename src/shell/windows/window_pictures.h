// SPDX-License-Identifier: MIT
#pragma once

// The fixed pictures of the splash and About windows, drawn by us as SVG and
// rendered at the size (and screen density) they are shown at.

#include <QPixmap>
#include <QSize>

namespace quenmarsh::shell {

// The main window with a terrain on its canvas.
QPixmap splashLogo(QSize size, qreal devicePixelRatio = 1.0);

// The program's name over a city street.
QPixmap aboutBanner(QSize size, qreal devicePixelRatio = 1.0);

} // namespace quenmarsh::shell
