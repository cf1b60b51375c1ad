// SPDX-License-Identifier: MIT
#pragma once

// Our own generator of synthetic but plausible city terrain files: a street
// grid with blocks, closed outlines, attribute sections with a texture
// reference and detail indices, and heights. The same options give the same
// bytes.
//
// Every file it makes loads in the editor: the counts stay within the
// tables, polygons only refer to the first 32767 vertices (what a 16-bit
// index can reach), and every coordinate is a whole number that is never
// negative zero, so saving an unedited file gives back the same bytes plus
// the title trailer.

#include <cstdint>
#include <vector>

namespace quenmarsh {

// What the options are clamped to, so that the result always loads.
inline constexpr std::int32_t kGeneratorMaxVertices = 50000;
inline constexpr std::int32_t kGeneratorMaxPolygons = 2000;
inline constexpr std::int32_t kGeneratorMaxTextures = 10000;

struct GeneratorOptions {
    std::int32_t vertices = 400;
    std::int32_t polygons = 60;
    std::int32_t textures = 8;
    std::uint64_t seed = 1;
    // Stress layout: every polygon fills its point-list row up to the
    // capacity (7000 positions) instead of plausible block sizes.
    bool fillPointLists = false;
    // With fillPointLists: each polygon walks rings of vertices taken from
    // blocks all over the city instead of its own block, so its outline and
    // detail lines run thousands of units across the map. The vertices,
    // heights and everything else stay as in the plain stress layout.
    bool longLines = false;
    // With fillPointLists: every position of every outline and detail row a
    // vertex drawn at random from the whole city, with no ring to repeat, so
    // that nearly every line is one of its own (some fourteen million long
    // lines): the hardest file to draw. Everything else as in the stress
    // layout.
    bool scattered = false;
    // With longLines: each polygon's detail lines walk a ring of this many
    // vertices (0: as many as the plain stress layout's ring), so that the
    // number of distinct long lines can be set between the long-line layout
    // and the scattered one.
    std::int32_t detailRing = 0;
    // With fillPointLists: this many rings (1 to kGeneratorMaxPolygons) of
    // vertices from anywhere in the city, each of 2 to sharedRingSize
    // vertices, shared by the polygons: each polygon's outline walks one of
    // them and its detail lines another, each from a position of its own
    // in the ring. The same lines then come back in many polygons, each
    // time at another place of the rows (0: no shared rings).
    std::int32_t sharedRings = 0;
    std::int32_t sharedRingSize = 64;
    // Moves every vertex by this much on both axes, so that the city can
    // lie across the origin or wholly on one side of it (within
    // +-kGeneratorMaxShift).
    std::int32_t shift = 0;
};

inline constexpr std::int32_t kGeneratorMaxShift = 1000000;

// Options outside 0..kGeneratorMax* are clamped into that range.
std::vector<std::uint8_t> generateTerrain(const GeneratorOptions& options);

} // namespace quenmarsh
