// SPDX-License-Identifier: MIT
#include "window_pictures.h"

#include <QPainter>
#include <QString>
#include <QSvgRenderer>

namespace quenmarsh::shell {

namespace {

// Renders an SVG resource into a transparent pixmap sized for the screen's density; the two public
// functions differ only in the resource they name.
QPixmap renderSvg(const QString& path, QSize size, qreal devicePixelRatio) {
    // The pixmap holds device pixels while the painter works in logical ones: 100 x 50 at ratio 2
    // allocates 200 x 100, yet is drawn into a 100 x 50 rectangle.
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QPainter painter(&pixmap);
    // Both pictures are stretched to their boxes, as the layouts ask.
    renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

} // namespace

QPixmap splashLogo(QSize size, qreal devicePixelRatio) {
    return renderSvg(QStringLiteral(":/windows/images/splash_logo.svg"), size, devicePixelRatio);
}

QPixmap aboutBanner(QSize size, qreal devicePixelRatio) {
    return renderSvg(QStringLiteral(":/windows/images/about_banner.svg"), size, devicePixelRatio);
}

} // namespace quenmarsh::shell
