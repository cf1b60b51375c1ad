// SPDX-License-Identifier: MIT
#include "help_pictures.h"

#include "twips.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <array>

namespace quenmarsh::shell {

namespace {

// Paints simple likenesses of the canvas, buttons and lists into pixmaps. drawHelpPicture()
// prepares the pixmap and the painter, and paintPicture() composes the requested picture from the
// small drawing helpers. The helpers leave their pen, brush and font set on the shared painter, so
// code that draws after a helper call must first set what it needs. The city blocks are held in
// unit coordinates, which lets one table fit any target area.
const QColor kDarkBlue(0, 0, 128);
const QColor kDarkGreen(0, 128, 0);
const QColor kFace(212, 208, 200);
const QColor kMarkerBlue(0, 0, 255);

// A few city blocks in unit coordinates, shared by every canvas picture.
const std::array<std::array<QPointF, 4>, 6> kBlocks{{
    {{{0.06, 0.08}, {0.30, 0.06}, {0.31, 0.40}, {0.07, 0.42}}},
    {{{0.38, 0.07}, {0.62, 0.09}, {0.60, 0.41}, {0.37, 0.39}}},
    {{{0.69, 0.08}, {0.94, 0.06}, {0.95, 0.44}, {0.68, 0.42}}},
    {{{0.07, 0.52}, {0.31, 0.50}, {0.30, 0.92}, {0.06, 0.94}}},
    {{{0.39, 0.51}, {0.61, 0.53}, {0.62, 0.90}, {0.38, 0.92}}},
    {{{0.70, 0.54}, {0.94, 0.52}, {0.92, 0.93}, {0.71, 0.91}}},
}};

// Maps a unit point into the area: (0.5, 0.25) in an area 200 wide and 100 high lies 100 right of
// and 25 below its top left corner.
QPointF at(const QRectF& area, QPointF unit) {
    return {area.left() + unit.x() * area.width(), area.top() + unit.y() * area.height()};
}

void drawPoints(QPainter& p, const QRectF& area, const QColor& colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (const auto& block : kBlocks) {
        for (QPointF corner : block) {
            // Starting one pixel up and left of the corner makes the corner the middle pixel of
            // the 3 by 3 square.
            p.drawRect(QRectF(at(area, corner) - QPointF(1, 1), QSizeF(3, 3)));
        }
    }
}

void drawOutlines(QPainter& p, const QRectF& area, const QColor& colour) {
    p.setPen(QPen(colour, 1));
    // drawPolygon() fills as well as outlines, so a brush left by an earlier step would paint the
    // blocks solid.
    p.setBrush(Qt::NoBrush);
    for (const auto& block : kBlocks) {
        QPolygonF polygon;
        for (QPointF corner : block) {
            polygon << at(area, corner);
        }
        // The polygon is closed by the call itself, so the four corners are enough.
        p.drawPolygon(polygon);
    }
}

void drawMarker(QPainter& p, QPointF tip, qreal size) {
    // The arrow is laid out on a grid 9 units high. At size 11 a unit is about 1.22 pixels, and
    // the lowest point, at 8.8 units, lies about 10.8 pixels below the tip.
    const qreal s = size / 9.0;
    QPainterPath arrow;
    // The path starts at the tip and extends down and to the right, so the point passed in is
    // exactly the one the arrow marks.
    arrow.moveTo(tip);
    arrow.lineTo(tip + QPointF(0, 8 * s));
    arrow.lineTo(tip + QPointF(2.2 * s, 5.8 * s));
    arrow.lineTo(tip + QPointF(4 * s, 8.8 * s));
    arrow.lineTo(tip + QPointF(5.4 * s, 8 * s));
    arrow.lineTo(tip + QPointF(3.6 * s, 5 * s));
    arrow.lineTo(tip + QPointF(6.4 * s, 5 * s));
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kMarkerBlue);
    p.drawPath(arrow);
}

// White along the top and left and dark along the bottom and right make the face look raised. The
// right and bottom of a QRectF lie one past its last pixel, so the offsets of 1 keep the lines
// inside the rectangle.
void drawButtonFace(QPainter& p, const QRectF& r) {
    p.fillRect(r, kFace);
    p.setPen(Qt::white);
    p.drawLine(r.topLeft(), r.topRight() - QPointF(1, 0));
    p.drawLine(r.topLeft(), r.bottomLeft() - QPointF(0, 1));
    p.setPen(QColor(64, 64, 64));
    p.drawLine(r.bottomLeft() - QPointF(0, 1), r.bottomRight() - QPointF(1, 1));
    p.drawLine(r.topRight() - QPointF(1, 0), r.bottomRight() - QPointF(1, 1));
}

// The shade runs along the top and left, the reverse of a button, which makes the box look pressed
// in.
void drawSunkenBox(QPainter& p, const QRectF& r, const QColor& fill) {
    p.fillRect(r, fill);
    p.setPen(QColor(128, 128, 128));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
}

void drawListRows(QPainter& p, const QRectF& r, const QStringList& rows, int selected) {
    p.setFont(uiFont());
    const qreal rowHeight = 13;
    for (int i = 0; i < rows.size(); ++i) {
        const QRectF row(r.left() + 1, r.top() + 1 + i * rowHeight, r.width() - 2, rowHeight);
        // Stops at the first row that would start at or below the bottom edge. In a box 40 high
        // rows start at 1, 14 and 27, and the fourth, at 40, is dropped. A row that starts above
        // the edge is drawn whole, even if it reaches past it.
        if (row.top() >= r.bottom()) {
            break;
        }
        if (i == selected) {
            p.fillRect(row, kDarkBlue);
            p.setPen(Qt::white);
        } else {
            p.setPen(Qt::black);
        }
        p.drawText(row.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, rows[i]);
    }
}

// Each case first fills the whole of r and then draws on top. There is no default, so a compiler
// that checks switches over enums can report a new HelpPicture that has no case.
void paintPicture(QPainter& p, HelpPicture picture, const QRectF& r) {
    switch (picture) {
    case HelpPicture::PolygonPointsButton: {
        drawButtonFace(p, r);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const std::array<QPointF, 6> dots{
            {{0.3, 0.3}, {0.65, 0.25}, {0.45, 0.5}, {0.25, 0.7}, {0.7, 0.65}, {0.55, 0.78}}};
        for (QPointF d : dots) {
            // Both radii come from the width, so the dots stay round in a box that is not square;
            // a box 32 wide gets a radius of 2.
            p.drawEllipse(at(r, d), r.width() / 16, r.width() / 16);
        }
        break;
    }
    case HelpPicture::ShowPolygonsButton:
        drawButtonFace(p, r);
        p.setPen(QPen(kDarkBlue, 1));
        p.setBrush(QColor(64, 96, 224, 200));
        p.drawRect(QRectF(at(r, {0.22, 0.22}), at(r, {0.6, 0.6})));
        // The colours are partly transparent, so the first square shows through where the two
        // overlap, between 0.4 and 0.6 of the face.
        p.setBrush(QColor(32, 64, 200, 200));
        p.drawRect(QRectF(at(r, {0.4, 0.4}), at(r, {0.78, 0.78})));
        break;
    case HelpPicture::PolygonPointsView:
        p.fillRect(r, Qt::white);
        drawPoints(p, r.adjusted(4, 4, -4, -4), kDarkGreen);
        break;
    case HelpPicture::PolygonOutlines:
        p.fillRect(r, Qt::white);
        drawOutlines(p, r.adjusted(4, 4, -4, -4), kDarkBlue);
        // The inset must equal that of the outlines or the dots would miss the corners. Drawn
        // second, they cover the lines where they meet.
        drawPoints(p, r.adjusted(4, 4, -4, -4), kDarkGreen);
        break;
    case HelpPicture::PolygonSelector: {
        p.fillRect(r, Qt::white);
        const QRectF edit(r.left(), r.top(), r.width(), 21);
        drawSunkenBox(p, edit, Qt::white);
        // Starting 17 from the right edge with a width of 15 leaves a margin of 2 pixels, the same
        // as above and below.
        const QRectF arrowBox(edit.right() - 17, edit.top() + 2, 15, edit.height() - 4);
        drawButtonFace(p, arrowBox);
        p.setBrush(Qt::black);
        p.setPen(Qt::NoPen);
        const QPointF c = arrowBox.center();
        p.drawPolygon(QPolygonF{c + QPointF(-3, -1), c + QPointF(3, -1), c + QPointF(0, 2)});
        p.setPen(Qt::black);
        p.setFont(uiFont());
        p.drawText(edit.adjusted(4, 0, -20, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("3"));
        const QRectF list(r.left(), edit.bottom(), r.width(), r.bottom() - edit.bottom());
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(list.adjusted(0, 0, -1, -1));
        // The selected index counts from 0, so 2 highlights "3", the value shown in the edit field
        // above.
        drawListRows(p, list, {"1", "2", "3", "4", "5", "6"}, 2);
        break;
    }
    case HelpPicture::PolygonDataList:
        p.fillRect(r, Qt::white);
        p.setPen(QColor(128, 128, 128));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        drawListRows(p, r, {"12", "13", "27", "26", "118", "119", "41", "40", "12"}, 2);
        break;
    case HelpPicture::Marker:
        p.fillRect(r, Qt::white);
        // The shorter side sets the size, so the whole arrow fits into the box whatever its
        // proportions.
        drawMarker(p, r.topLeft(), std::min(r.width(), r.height()));
        break;
    case HelpPicture::MarkerDrag: {
        p.fillRect(r, Qt::white);
        const QRectF area = r.adjusted(8, 8, -8, -8);
        drawOutlines(p, area, kDarkBlue);
        drawPoints(p, area, kDarkGreen);
        // The marker has left the corner it belonged to; a dotted trail shows where from.
        const QPointF from = at(area, kBlocks[4][0]);
        // The corner at (0.39, 0.51) moves to (0.51, 0.61), which is inside the same block and
        // clear of its outline.
        const QPointF to = from + QPointF(area.width() * 0.12, area.height() * 0.1);
        p.setPen(QPen(kMarkerBlue, 1, Qt::DotLine));
        p.drawLine(from, to);
        drawMarker(p, from, 11);
        drawMarker(p, to, 11);
        const QString tip = QStringLiteral("X: 1250  Y: -340");
        // The font must be set before the tip box is measured, since the metrics are those of the
        // painter's current font. The extra 8 and 4 pixels become margins around the centred text.
        p.setFont(uiFont());
        const QRectF tipBox(to + QPointF(10, 14), QSizeF(p.fontMetrics().horizontalAdvance(tip) + 8,
                                                         p.fontMetrics().height() + 4));
        p.setPen(Qt::black);
        p.setBrush(QColor(255, 255, 225));
        p.drawRect(tipBox);
        p.drawText(tipBox, Qt::AlignCenter, tip);
        break;
    }
    case HelpPicture::ToolBox: {
        p.fillRect(r, QColor(224, 224, 224));
        p.setPen(QColor(128, 128, 128));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(1, 6, -2, -2));
        p.setFont(uiFont());
        p.setPen(Qt::black);
        // Covers a piece of the frame's top line, 6 pixels down, so that the caption stands in a
        // gap.
        p.fillRect(QRectF(r.left() + 6, r.top(), 52, 13), QColor(224, 224, 224));
        p.drawText(QRectF(r.left() + 8, r.top(), 60, 13), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Tool box"));
        // Positions below are given for a tool box of 112 by 241 and stretched on each axis
        // separately. In a picture 224 wide sx is 2, and the value fields start at 96 instead of
        // 48. The caption and its frame are not scaled.
        const qreal sx = r.width() / 112.0;
        const qreal sy = r.height() / 241.0;
        const QRectF label(r.left() + 16 * sx, r.top() + 24 * sy, 73 * sx, 17 * sy);
        p.setPen(Qt::black);
        p.drawRect(label);
        p.drawText(label.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("No Data "));
        const std::array<const char*, 3> names{"X pos:", "Y pos:", "Z pos:"};
        for (int i = 0; i < 3; ++i) {
            // Rows are 16 apart but 17 high, so each field overlaps the one above by one unit and
            // they share an edge.
            const qreal y = r.top() + (56 + 16 * i) * sy;
            p.setPen(Qt::black);
            p.drawText(QRectF(r.left() + 8 * sx, y, 40 * sx, 17 * sy),
                       Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(names[i]));
            drawSunkenBox(p, QRectF(r.left() + 48 * sx, y, 57 * sx, 17 * sy), Qt::white);
            p.setPen(QColor(128, 128, 128));
            p.drawText(QRectF(r.left() + 50 * sx, y, 55 * sx, 17 * sy),
                       Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("0"));
        }
        for (int i = 0; i < 2; ++i) {
            const QRectF button(r.left() + 80 * sx, r.top() + (128 + 40 * i) * sy, 25 * sx,
                                25 * sy);
            drawButtonFace(p, button);
            const QPointF c = button.center();
            const qreal d = (i == 0) ? 1 : -1; // height up, then height down
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            // With d at 1 the base lies below the centre and the point above it, as y grows
            // downwards; -1 turns the triangle over.
            p.drawPolygon(
                QPolygonF{c + QPointF(-5, 3 * d), c + QPointF(5, 3 * d), c + QPointF(0, -3 * d)});
        }
        break;
    }
    }
}

} // namespace

QPixmap drawHelpPicture(HelpPicture picture, QSize size) {
    // A pixmap without area is null and cannot be painted on, so each side is raised to at least 1
    // pixel.
    QPixmap pixmap(size.expandedTo(QSize(1, 1)));
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    // Smoothing is switched on only for the two pictures with the arrow, whose slanted edges gain
    // from it; the others keep crisp lines one pixel wide.
    p.setRenderHint(QPainter::Antialiasing,
                    picture == HelpPicture::Marker || picture == HelpPicture::MarkerDrag);
    paintPicture(p, picture, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
    return pixmap;
}

} // namespace quenmarsh::shell
