// SPDX-License-Identifier: MIT
#pragma once

// A small loaded document shared by the editing tests:
//   vertex 1 (10, 20, 30), 2 (-5, 7, 0), 3 (-120, 340, 5) with its label,
//   4 (12, -340, 7), 12 (100, 200, 300); vertex 0 stays (0, 0, 0).
//   polygon 1: outline 3 1 4 2, attribute count 6 (stored words 12 2 1 3)
//   polygon 2: no outline, attribute count 5 (stored words 4 1 12)
//   polygon 3: outline -5 4, attribute count 2

#include "terrain_document.h"

#include <cstdint>
#include <initializer_list>

namespace quenmarsh::editing::test {

inline void putVertex(TerrainDocument& doc, std::int32_t v, std::int32_t x, std::int32_t y,
                      std::int32_t z) {
    const auto i = static_cast<std::size_t>(v);
    doc.vertexX[i] = x;
    doc.vertexY[i] = y;
    doc.vertexZ[i] = z;
}

inline void putPolygon(TerrainDocument& doc, std::int32_t p, std::int32_t c1, std::int32_t c2,
                       std::initializer_list<std::int16_t> outline,
                       std::initializer_list<std::int16_t> attributes) {
    doc.polygonCounts[static_cast<std::size_t>(p)] = {c1, c2};
    std::int32_t k = 1;
    for (auto v : outline)
        doc.pointLists.set(p, k++, v);
    k = c1 + 3;
    for (auto v : attributes)
        doc.pointLists.set(p, k++, v);
}

inline TerrainDocument sampleDocument() {
    TerrainDocument doc;
    doc.vertexCount = 12;
    putVertex(doc, 1, 10, 20, 30);
    putVertex(doc, 2, -5, 7, 0);
    putVertex(doc, 3, -120, 340, 5);
    putVertex(doc, 4, 12, -340, 7);
    putVertex(doc, 12, 100, 200, 300);
    doc.vertexReals[3] = {-120.25f, 5.0f, 340.5f};
    doc.vertexLabelSet[3] = true;
    doc.polygonCount = 3;
    putPolygon(doc, 1, 4, 6, {3, 1, 4, 2}, {12, 2, 1, 3});
    putPolygon(doc, 2, 0, 5, {}, {4, 1, 12});
    putPolygon(doc, 3, 2, 2, {-5, 4}, {});
    return doc;
}

inline Selection loadedSelection() {
    Selection sel;
    sel.documentLoaded = true;
    return sel;
}

} // namespace quenmarsh::editing::test
