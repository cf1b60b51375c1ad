// SPDX-License-Identifier: MIT
#pragma once

// Small helpers the three windows share for their frame and look.

#include <QColor>
#include <QSize>
#include <QString>
#include <Qt>

class QWidget;

namespace quenmarsh::shell {

inline const QColor kWindowGrey(224, 224, 224);

// The About and Help windows: a tool window keeps out of the task bar, and
// the hints leave a title bar with only the close button.
inline constexpr Qt::WindowFlags kCloseOnlyToolWindow =
    Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// What such a window is at creation: named, destroyed by its frame's close
// button, captioned, of a fixed inner size, light grey, in the window font.
void setUpCloseOnlyWindow(QWidget* window, const QString& name, const QString& caption,
                          QSize innerSize);

// Puts the window's inner area in the middle of the screen it will appear on.
void centreOnScreen(QWidget* window);

// Fills the widget with a flat colour of its own, whatever the style says.
void setBackground(QWidget* widget, const QColor& colour);

} // namespace quenmarsh::shell
