#pragma once

// Small helpers the three windows share for their frame and look.

#include <QColor>

class QWidget;

namespace quenmarsh::shell {

inline const QColor kWindowGrey(224, 224, 224);

// Puts the window's inner area in the middle of the screen it will appear on.
void centreOnScreen(QWidget* window);

// Fills the widget with a flat colour of its own, whatever the style says.
void setBackground(QWidget* widget, const QColor& colour);

} // namespace quenmarsh::shell
