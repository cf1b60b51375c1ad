#pragma once

// Our own generator of synthetic but plausible city terrain files: a street
// grid with blocks, closed outlines, attribute sections with a texture
// reference and detail indices, and heights. The same options give the same
// bytes.

#include <cstdint>
#include <vector>

namespace quenmarsh {

struct GeneratorOptions {
    std::int32_t vertices = 400;
    std::int32_t polygons = 60;
    std::int32_t textures = 8;
    std::uint64_t seed = 1;
    // Stress layout: every polygon fills its point-list row up to the
    // capacity (7000 positions) instead of plausible block sizes.
    bool fillPointLists = false;
};

std::vector<std::uint8_t> generateTerrain(const GeneratorOptions& options);

} // namespace quenmarsh
