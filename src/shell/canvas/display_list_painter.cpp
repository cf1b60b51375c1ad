// SPDX-License-Identifier: MIT
#include "display_list_painter.h"

#include <QColor>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPoint>

#include <vector>

namespace quenmarsh::shell {

namespace {

QPen cosmeticPen(view::Rgb colour) {
    QPen pen(QColor::fromRgb(static_cast<QRgb>(colour)));
    pen.setWidth(0); // one device pixel, whatever the transformation
    return pen;
}

// Buffers reused from frame to frame: painting runs on the GUI thread only.
struct Buffers {
    std::vector<QPoint> points;
    QImage pixels;
};
Buffers& buffers() {
    static Buffers b;
    return b;
}

} // namespace

void paintDisplayList(QPainter& painter, const view::DisplayList& list, const QRect& area) {
    if (area.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    auto& buf = buffers();
    const view::PxRect want{area.left(), area.top(), area.left() + std::int64_t{area.width()},
                            area.top() + std::int64_t{area.height()}};
    // Where one list pixel is one device pixel, the list sets its pixels in
    // an image of the area and the painter lays that over the background:
    // the same pixels, without a painter call per pixel.
    const QPaintDevice* device = painter.device();
    if (device && device->devicePixelRatioF() == 1.0 &&
        painter.transform().type() <= QTransform::TxTranslate &&
        painter.compositionMode() == QPainter::CompositionMode_SourceOver) {
        if (buf.pixels.size() != area.size())
            buf.pixels = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        buf.pixels.fill(Qt::transparent);
        list.paintInto(want, reinterpret_cast<std::uint32_t*>(buf.pixels.bits()),
                       buf.pixels.bytesPerLine() / 4);
        painter.drawImage(area.topLeft(), buf.pixels);
        painter.restore();
        return;
    }
    // Lines arrive as their pixels inside the cell, so one batch of points
    // per run paints it, and nothing reaches the painter outside the area.
    list.forEachRun(want, [&](const view::PxRect& clip, const view::DisplayList::Run& run) {
        buf.points.clear();
        const auto add = [&](std::int32_t x, std::int32_t y) { buf.points.emplace_back(x, y); };
        run.forEachLine([&](const view::PxLine& l) { view::forEachLinePixel(l, clip, add); });
        run.forEachPoint(clip, add);
        if (buf.points.empty())
            return;
        painter.setPen(cosmeticPen(run.colour()));
        painter.drawPoints(buf.points.data(), static_cast<int>(buf.points.size()));
    });
    painter.restore();
}

} // namespace quenmarsh::shell
