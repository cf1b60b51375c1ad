// SPDX-License-Identifier: MIT
// The generator's files must load, look like a city (local outlines inside
// the view square, small heights) and survive an unedited save byte for byte.

#include "psdl_layout.h"
#include "psdl_reader.h"
#include "psdl_writer.h"
#include "terrain_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

using namespace quenmarsh;

namespace {

// Generates terrains from sets of options and checks them as raw bytes or, once readTerrain has
// parsed them, as vertex and polygon tables. Equal options must give equal bytes, so a test can
// change one option and see which tables move and which stay. The point-list checks rest on one
// layout: a polygon's positions count from 1, its outline comes first, then two attribute words
// that are no vertices, then the detail vertices. For the large terrains several tests sample
// polygons at a fixed step.
TEST(Generator, SameOptionsSameBytesOtherSeedOtherBytes) {
    GeneratorOptions a;
    a.vertices = 3000;
    a.polygons = 150;
    a.seed = 42;
    GeneratorOptions b = a;
    b.seed = 43;
    const auto first = generateTerrain(a);
    EXPECT_EQ(first, generateTerrain(a));
    EXPECT_NE(first, generateTerrain(b));
}

// One row of the layout test: a name for the failure trace, the options, and the counts the loaded
// file must show. The rows fill GeneratorOptions by position, so reordering its members would
// change what they mean.
struct Layout {
    const char* name;
    GeneratorOptions options;
    std::int32_t expectVertices; // after clamping
    std::int32_t expectPolygons;
};

// Takes each layout through generate, read, check and save. The rows reach from no vertices at all
// to more than the generator will write: 90000 vertices and 2600 polygons must come back as 50000
// and 2000.
TEST(Generator, FilesLoadStayInsideTheCityAndResaveUnchanged) {
    const Layout layouts[] = {
        {"defaults", {}, 400, 60},
        {"empty", {0, 0, 0, 5, false}, 0, 0},
        {"fewer vertices than corners", {10, 60, 2, 9, false}, 10, 60},
        {"shared corners", {150, 60, 2, 9, false}, 150, 60},
        {"one polygon", {40, 1, 1, 3, false}, 40, 1},
        {"capacity", {50000, 2000, 40, 7, false}, 50000, 2000},
        {"stress", {50000, 2000, 40, 7, true}, 50000, 2000},
        {"beyond the limits is clamped", {90000, 2600, 3, 1, false}, 50000, 2000},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const auto bytes = generateTerrain(layout.options);
        TerrainDocument doc;
        const LoadResult loaded = readTerrain(bytes, doc, {.onProgress = {}, .buildRows = false});
        ASSERT_TRUE(loaded.ok()) << loaded.error->message;
        EXPECT_EQ(doc.vertexCount, layout.expectVertices);
        EXPECT_EQ(doc.polygonCount, layout.expectPolygons);

        for (std::int32_t v = 1; v <= doc.vertexCount; ++v) {
            // The view square reaches 4500 units from the centre on both ground axes. ASSERT stops
            // at the first bad vertex instead of reporting up to 50000 of them.
            ASSERT_LE(std::abs(doc.x(v)), 4500) << "vertex " << v;
            ASSERT_LE(std::abs(doc.y(v)), 4500) << "vertex " << v;
            ASSERT_LE(std::abs(doc.z(v)), 100) << "vertex " << v;
        }

        // Every polygon names existing vertices and stays within its block.
        const std::int32_t reachable = std::min(doc.vertexCount, 32767);
        // The 9000-unit side of the city shared out over a square grid gives the block width: 2000
        // polygons leave about 201 units, 60 leave about 1162. The guard keeps the empty layout
        // from dividing by zero.
        const double blockSpan = doc.polygonCount > 0 ? 9000.0 / std::sqrt(doc.polygonCount) : 0;
        for (std::int32_t p = 1; p <= doc.polygonCount; ++p) {
            const PolygonCounts counts = doc.countsOf(p);
            // A filled polygon uses the positions up to the limit, outline and attributes
            // together. With no vertices there is nothing to fill them with, so the check is left
            // out then.
            if (layout.options.fillPointLists && reachable > 0) {
                EXPECT_EQ(counts.outlineCount + counts.attributeCount, kMaxPointListPosition);
            }
            ASSERT_GE(counts.attributeCount, 2) << "polygon " << p;
            // Each bound starts far beyond the coordinates allowed above, so the first vertex
            // replaces it. minY and maxY copy the two bounds before them.
            std::int32_t minX = 1 << 30, maxX = -(1 << 30), minY = minX, maxY = maxX;
            // Positions run on from the outline into the attributes. With an outline of 4 and 6
            // attributes, k goes from 1 to 10 and skips 5 and 6, which leaves corners 1 to 4 and
            // detail vertices 7 to 10.
            for (std::int32_t k = 1; k <= counts.outlineCount + counts.attributeCount; ++k) {
                if (k == counts.outlineCount + 1 || k == counts.outlineCount + 2)
                    continue; // attribute words 1 and 2 are not vertices
                const std::int32_t v = doc.pointLists.at(p, k);
                // Point-list entries are 16-bit numbers, so a vertex past 32767 cannot be named
                // even when the file has 50000. The check has to come before v is used to read
                // coordinates.
                ASSERT_TRUE(v >= 1 && v <= reachable) << "polygon " << p << " position " << k;
                minX = std::min(minX, doc.x(v));
                maxX = std::max(maxX, doc.x(v));
                minY = std::min(minY, doc.y(v));
                maxY = std::max(maxY, doc.y(v));
            }
            // Block width is checked only where there are at least four vertices for each polygon:
            // 400 for 60 polygons qualify, 150 for 60 do not. The bounds cover detail vertices as
            // well as corners.
            if (counts.outlineCount > 0 && layout.expectVertices >= 4 * layout.expectPolygons) {
                EXPECT_LE(maxX - minX, blockSpan) << "polygon " << p;
                EXPECT_LE(maxY - minY, blockSpan) << "polygon " << p;
            }
        }

        // The document goes back as it was read, so the save must be the input with one title
        // trailer behind it and no other byte changed.
        const ComposeResult saved = composeSave(bytes, doc);
        ASSERT_TRUE(saved.ok()) << saved.error->message;
        auto expected = bytes;
        expected.insert(expected.end(), psdl::kTitleTrailer.begin(), psdl::kTitleTrailer.end());
        EXPECT_TRUE(saved.bytes == expected);
    }
}

TEST(Generator, StressLayoutIsAboutFortyMegabytes) {
    const auto bytes = generateTerrain({50000, 2000, 40, 7, true});
    // Spread over 2000 polygons, the two bounds allow 20,000 to 22,500 bytes a polygon with the
    // other sections counted in.
    EXPECT_GT(bytes.size(), 40'000'000u);
    EXPECT_LT(bytes.size(), 45'000'000u);
}

TEST(Generator, LongLinesCrossTheCityAndChangeOnlyThePointLists) {
    GeneratorOptions stress{50000, 2000, 40, 7, true};
    GeneratorOptions far = stress;
    far.longLines = true;
    const auto plainBytes = generateTerrain(stress);
    const auto farBytes = generateTerrain(far);
    EXPECT_EQ(farBytes, generateTerrain(far));
    // Long lines may pick other vertices but must not lengthen a list, so the size has to stay the
    // same.
    ASSERT_EQ(farBytes.size(), plainBytes.size());
    EXPECT_NE(farBytes, plainBytes);
    // Without --stress the option has nothing to act on.
    GeneratorOptions city{3000, 150, 4, 9, false};
    const auto cityBytes = generateTerrain(city);
    city.longLines = true;
    EXPECT_EQ(generateTerrain(city), cityBytes);

    TerrainDocument plain, doc;
    ASSERT_TRUE(readTerrain(plainBytes, plain, {.onProgress = {}, .buildRows = false}).ok());
    ASSERT_TRUE(readTerrain(farBytes, doc, {.onProgress = {}, .buildRows = false}).ok());
    EXPECT_EQ(doc.vertexX, plain.vertexX);
    EXPECT_EQ(doc.vertexY, plain.vertexY);
    EXPECT_EQ(doc.vertexZ, plain.vertexZ);
    EXPECT_EQ(doc.polygonCounts, plain.polygonCounts);
    EXPECT_EQ(doc.textureNames, plain.textureNames);

    // Lines between consecutive positions, outline and detail alike: most
    // run over a thousand units, and there are many different ones.
    std::int64_t lines = 0, longOnes = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> distinct;
    for (std::int32_t p = 1; p <= doc.polygonCount; p += 7) {
        const PolygonCounts counts = doc.countsOf(p);
        EXPECT_EQ(counts.outlineCount + counts.attributeCount, kMaxPointListPosition);
        for (std::int32_t k = 1; k < counts.outlineCount + counts.attributeCount; ++k) {
            // With an outline of 10 this leaves out k = 10, 11 and 12, the pairs that touch
            // position 11 or 12. The pair 13 and 14 is the first in the detail part.
            if (k >= counts.outlineCount && k <= counts.outlineCount + 2)
                continue; // across the section boundary or the attribute words
            const std::int32_t a = doc.pointLists.at(p, k), b = doc.pointLists.at(p, k + 1);
            ASSERT_TRUE(a >= 1 && a <= 32767 && b >= 1 && b <= 32767) << p << " " << k;
            ++lines;
            if (std::hypot(doc.x(a) - doc.x(b), doc.y(a) - doc.y(b)) > 1000)
                ++longOnes;
            // The smaller number goes first, so a line walked from 12 to 5 and one walked from 5
            // to 12 count as the same.
            distinct.emplace_back(std::min(a, b), std::max(a, b));
        }
    }
    // Integer form of a share above 70 percent: of 1000 lines at least 701 must be long. With no
    // lines it fails, as 0 is not greater than 0.
    EXPECT_GT(longOnes * 10, lines * 7);
    std::sort(distinct.begin(), distinct.end());
    // unique drops only equal neighbours, which is why the pairs are sorted first.
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_GT(distinct.size(), 3000u);
}

TEST(Generator, ScatteredRowsRepeatNoRing) {
    // Every position its own draw from the whole city: nearly every pair of
    // consecutive positions is a line of its own, where the long-line layout
    // walks short rings; everything but the point lists as in the stress layout.
    GeneratorOptions rings{50000, 2000, 40, 7, true};
    rings.longLines = true;
    GeneratorOptions scattered{50000, 2000, 40, 7, true};
    scattered.scattered = true;
    const auto bytes = generateTerrain(scattered);
    EXPECT_EQ(bytes, generateTerrain(scattered));
    const auto ringBytes = generateTerrain(rings);
    ASSERT_EQ(bytes.size(), ringBytes.size());
    TerrainDocument doc, ringDoc;
    ASSERT_TRUE(readTerrain(bytes, doc, {.onProgress = {}, .buildRows = false}).ok());
    ASSERT_TRUE(readTerrain(ringBytes, ringDoc, {.onProgress = {}, .buildRows = false}).ok());
    EXPECT_EQ(doc.vertexX, ringDoc.vertexX);
    EXPECT_EQ(doc.polygonCounts, ringDoc.polygonCounts);

    // Share of different lines among the outline pairs of every 97th polygon. Four pairs of which
    // two repeat the others give 2 / 4 = 0.5. With no pairs, 0 / 0 would be a NaN and both limits
    // below would fail.
    const auto distinctShare = [](const TerrainDocument& d) {
        std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
        for (std::int32_t p = 1; p <= d.polygonCount; p += 97) {
            const PolygonCounts counts = d.countsOf(p);
            for (std::int32_t k = 1; k < counts.outlineCount; ++k) {
                const std::int32_t a = d.pointLists.at(p, k), b = d.pointLists.at(p, k + 1);
                pairs.emplace_back(std::min(a, b), std::max(a, b));
            }
        }
        // Taken before erase shortens the vector, since it is the divisor.
        const double all = double(pairs.size());
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        return double(pairs.size()) / all;
    };
    EXPECT_GT(distinctShare(doc), 0.95);
    EXPECT_LT(distinctShare(ringDoc), 0.05);
}

TEST(Generator, DetailRingSetsHowManyDetailVerticesAPolygonWalks) {
    GeneratorOptions rings{50000, 2000, 40, 7, true};
    rings.longLines = true;
    GeneratorOptions sized = rings;
    sized.detailRing = 0; // as the long-line layout
    EXPECT_EQ(generateTerrain(sized), generateTerrain(rings));
    for (const std::int32_t n : {1, 37, 500}) {
        sized.detailRing = n;
        const auto bytes = generateTerrain(sized);
        TerrainDocument doc;
        ASSERT_TRUE(readTerrain(bytes, doc, {.onProgress = {}, .buildRows = false}).ok());
        for (std::int32_t p = 1; p <= doc.polygonCount; p += 301) {
            const PolygonCounts counts = doc.countsOf(p);
            // The detail positions repeat with period n, and only with it.
            const std::int32_t first = counts.outlineCount + 3;
            const std::int32_t last = counts.outlineCount + counts.attributeCount;
            // The list must hold more than two full periods, or the loop would prove little. For n
            // = 500 that takes at least 1002 detail positions.
            ASSERT_GT(last - first, 2 * n);
            for (std::int32_t k = first; k + n <= last; ++k)
                ASSERT_EQ(doc.pointLists.at(p, k), doc.pointLists.at(p, k + n)) << n << " " << p;
            std::set<std::int16_t> ring;
            for (std::int32_t k = first; k < first + n; ++k)
                ring.insert(doc.pointLists.at(p, k));
            // A ring may hold a few vertices twice. The integer limit asks for 1 different vertex
            // of 1, at least 34 of 37 and at least 451 of 500, so a shorter period cannot pass as
            // n.
            EXPECT_GT(ring.size(), std::size_t(n) * 9 / 10) << n << " " << p;
        }
    }
}

TEST(Generator, SharedRingsAndAShiftMakeWhatTheySay) {
    GeneratorOptions stress{5000, 300, 9, 4, true};
    TerrainDocument plain;
    const auto plainBytes = generateTerrain(stress);
    ASSERT_TRUE(readTerrain(plainBytes, plain, {.onProgress = {}, .buildRows = false}).ok());

    // A shift moves every vertex on both ground axes, and changes nothing else.
    GeneratorOptions shifted = stress;
    shifted.shift = -7000;
    TerrainDocument moved;
    ASSERT_TRUE(
        readTerrain(generateTerrain(shifted), moved, {.onProgress = {}, .buildRows = false}).ok());
    ASSERT_EQ(moved.vertexCount, plain.vertexCount);
    for (std::int64_t v = 1; v <= plain.vertexCount; v += 7) {
        const auto i = std::size_t(v);
        // The tables are indexed by vertex number, from 1. A vertex at 4500 must land on -2500 and
        // one at -4500 on -11500, outside the unshifted square.
        EXPECT_EQ(moved.vertexX[i], plain.vertexX[i] - 7000) << v;
        EXPECT_EQ(moved.vertexY[i], plain.vertexY[i] - 7000) << v;
        EXPECT_EQ(moved.vertexZ[i], plain.vertexZ[i]) << v; // the height
    }
    EXPECT_EQ(moved.polygonCounts, plain.polygonCounts);

    // R rings of at most N vertices: every outline walks one of them, so the
    // outlines' pairs (their closing edges aside) are at most R N, and they
    // come back in many polygons.
    for (const auto& [rings, size] : {std::pair{1, 40}, std::pair{3, 500}}) {
        GeneratorOptions shared = stress;
        shared.sharedRings = rings;
        shared.sharedRingSize = size;
        const auto bytes = generateTerrain(shared);
        EXPECT_EQ(bytes, generateTerrain(shared));
        TerrainDocument doc;
        ASSERT_TRUE(readTerrain(bytes, doc, {.onProgress = {}, .buildRows = false}).ok());
        EXPECT_EQ(doc.polygonCounts, plain.polygonCounts);
        std::set<std::pair<std::int32_t, std::int32_t>> pairs;
        std::size_t drawn = 0;
        for (std::int32_t p = 1; p <= doc.polygonCount; ++p) {
            const PolygonCounts counts = doc.countsOf(p);
            // Pairs keep their direction here, unlike in the tests above, so a ring walked both
            // ways would count double and could break the limit. Stopping before outlineCount
            // leaves out the closing edge.
            for (std::int32_t k = 1; k < counts.outlineCount; ++k, ++drawn)
                pairs.emplace(doc.pointLists.at(p, k), doc.pointLists.at(p, k + 1));
        }
        // The limits are 40 pairs for one ring of 40 and 1500 for three of 500. The next check
        // asks that a pair is drawn more than 20 times on average, so the rings are really shared.
        EXPECT_LE(pairs.size(), std::size_t(rings * size)) << rings;
        EXPECT_GT(drawn, 20 * pairs.size()) << rings;
    }
}

} // namespace
