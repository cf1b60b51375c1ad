// SPDX-License-Identifier: MIT
#pragma once

// Window layouts are written in twips (1/1440 inch). At 96 logical dots per
// inch that is 15 twips a device-independent pixel; Qt scales to the screen.

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <cmath>

namespace quenmarsh::shell {

inline constexpr double kTwipsPerPixel = 15.0;

inline int twips(double t) { return static_cast<int>(std::lround(t / kTwipsPerPixel)); }

inline QRect twipsRect(double left, double top, double width, double height) {
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

inline QPoint twipsPoint(double left, double top) { return QPoint(twips(left), twips(top)); }

inline QSize twipsSize(double width, double height) { return QSize(twips(width), twips(height)); }

inline void placeTwips(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(twipsRect(left, top, width, height));
}

// The window font: Verdana where the machine has it; otherwise Qt's font
// substitution picks a close sans-serif (set up once by installFontSubstitutes).
inline QFont uiFont(double pointSize = 8.25, bool bold = false) {
    QFont f(QStringLiteral("Verdana"));
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

inline void installFontSubstitutes() {
    QFont::insertSubstitutions(QStringLiteral("Verdana"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Bitstream Vera Sans"),
                                QStringLiteral("Liberation Sans"), QStringLiteral("Sans Serif")});
}

} // namespace quenmarsh::shell
