// SPDX-License-Identifier: MIT
#pragma once

// The pictures on the help page show the main window and its buttons. The
// program can hand in a provider that renders the real widgets; whatever it
// leaves out is drawn here in a simple likeness.

#include <QPixmap>
#include <QSize>

#include <functional>

namespace quenmarsh::shell {

enum class HelpPicture {
    PolygonPointsButton, // the polygon points button's face
    PolygonPointsView,   // the canvas in the polygon points view
    PolygonOutlines,     // polygon outlines on the canvas
    ShowPolygonsButton,  // the show polygons button's face
    PolygonSelector,     // the polygon selector, opened
    PolygonDataList,     // the polygon data list
    Marker,              // the marker, a small blue arrow
    MarkerDrag,          // the marker dragged off an outline, its coordinates tip showing
    ToolBox,             // the tool box of the main window
};

// Returns the picture for the box of the given size (device-independent
// pixels), or a null pixmap to fall back on the drawn likeness.
using HelpPictureProvider = std::function<QPixmap(HelpPicture picture, QSize size)>;

QPixmap drawHelpPicture(HelpPicture picture, QSize size);

} // namespace quenmarsh::shell
