// SPDX-License-Identifier: MIT
#include "display_list_painter.h"

#include <QImage>
#include <QPainter>

namespace quenmarsh::shell {

namespace {

// An image of the area reused from frame to frame: painting runs on the GUI
// thread only.
QImage& areaImage() {
    static QImage image;
    return image;
}

} // namespace

void paintDisplayList(QPainter& painter, const view::DisplayList& list, const QRect& area) {
    if (area.isEmpty())
        return;
    // The list sets its pixels in an image of the area, which the painter
    // lays over the background: where a list pixel covers several device
    // pixels (a screen of two to one, or a painter that scales), it covers
    // all of them, with the nearest list pixel and no smoothing.
    QImage& image = areaImage();
    if (image.size() != area.size())
        image = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const view::PxRect want{area.left(), area.top(), area.left() + std::int64_t{area.width()},
                            area.top() + std::int64_t{area.height()}};
    list.paintInto(want, reinterpret_cast<std::uint32_t*>(image.bits()), image.bytesPerLine() / 4);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(area.topLeft(), image);
    painter.restore();
}

} // namespace quenmarsh::shell
