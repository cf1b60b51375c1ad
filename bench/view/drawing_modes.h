// SPDX-License-Identifier: MIT
#pragma once

// The drawing modes as the benchmarks and the frame tool drive them, and the
// window's side of a drawing: the Master answer alone.

#include "drawing.h"

namespace quenmarsh::bench {

enum class Mode { VertexPoints, PolygonPoints, PolygonPointsDetailed, Polygons, PolygonsDetailed };

inline constexpr Mode kModes[] = {Mode::VertexPoints, Mode::PolygonPoints,
                                  Mode::PolygonPointsDetailed, Mode::Polygons,
                                  Mode::PolygonsDetailed};

inline const char* name(Mode m) {
    switch (m) {
    case Mode::VertexPoints:
        return "vertex-points";
    case Mode::PolygonPoints:
        return "polygon-points";
    case Mode::PolygonPointsDetailed:
        return "polygon-points-detailed";
    case Mode::Polygons:
        return "show-polygons";
    case Mode::PolygonsDetailed:
        return "show-polygons-detailed";
    }
    return "";
}

// Whether the mode is drawn with Master checked.
inline bool detailed(Mode m) {
    return m == Mode::PolygonPointsDetailed || m == Mode::PolygonsDetailed;
}

struct Host final : view::ViewHost {
    bool master = false;
    bool detailedView() override { return master; }
};

} // namespace quenmarsh::bench
