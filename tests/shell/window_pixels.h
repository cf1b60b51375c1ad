// SPDX-License-Identifier: MIT
#pragma once

// What the window tests that look at pixels share: where a world point is
// drawn, the viewport as the user sees it, the pixels of one colour in it,
// and a window holding a generated town.

#include "canvas_model.h"
#include "canvas_widget.h"
#include "form1.h"
#include "shell_test_support.h"
#include "terrain_generator.h"
#include "viewport_widget.h"

#include <QImage>
#include <QPoint>
#include <QPointF>

#include <cstdint>
#include <set>
#include <utility>

namespace quenmarsh::shell::testing {

using Pixels = std::set<std::pair<int, int>>;

// The canvas pixel on which the point of world (x, y) is drawn at the present
// extent: the mapped point, as a single-precision real, on its nearest pixel.
inline QPoint drawnPixel(const Form1& f, double x, double y) {
    const double half = f.viewExtent() / 2.0;
    const QPointF p =
        f.InnerPict->toPixels(QPointF(static_cast<float>(x + half), static_cast<float>(y + half)));
    return {static_cast<int>(view::nearestPixel(p.x())),
            static_cast<int>(view::nearestPixel(p.y()))};
}

// Where vertex v lies in the viewport's pixels under the present extent.
inline QPoint viewportPixel(const Form1& f, std::int32_t v) {
    return drawnPixel(f, f.document().x(v), f.document().y(v)) + f.InnerPict->pos();
}

inline Pixels pixelsOf(const QImage& img, QRgb colour) {
    Pixels out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == colour)
                out.insert({x, y});
    return out;
}

// The viewport as it is on screen: canvas, marker and all.
inline QImage shot(const Form1& f) {
    return f.OuterPict->grab().toImage();
}

// A shown main window with a generated town of 600 vertices and 48 polygons,
// written to `path` and opened through the Open command.
inline ScriptedWindow openedTown(const QString& path, std::uint64_t seed) {
    const auto bytes =
        generateTerrain({.vertices = 600, .polygons = 48, .textures = 8, .seed = seed});
    if (!writeFile(path, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                    static_cast<qsizetype>(bytes.size()))))
        qWarning("cannot write %s", qPrintable(path));
    return openedScriptedWindow(path);
}

} // namespace quenmarsh::shell::testing
