// SPDX-License-Identifier: MIT
#include "psdl_builder.h"
#include "psdl_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quenmarsh {
namespace {

using testing::PolygonSpec;
using testing::smallTerrain;
using testing::TerrainRecipe;
using Kind = LoadError::Kind;
using Rows = std::vector<std::string>;

// Point-list row p at positions 0..last.
std::vector<std::int32_t> row(const TerrainDocument& doc, int p, int last) {
    std::vector<std::int32_t> r;
    // The bound is inclusive, so row(doc, 1, 8) yields nine values, position 0 among them.
    for (int k = 0; k <= last; ++k)
        r.push_back(doc.pointLists.at(p, k));
    return r;
}

// The document is passed in rather than created here because several tests load twice into the
// same one and check what the second load leaves behind.
LoadResult load(const TerrainRecipe& recipe, TerrainDocument& doc,
                const LoadOptions& options = {}) {
    return readTerrain(recipe.bytes(), doc, options);
}

// Compares a whole load with values worked out by hand from smallTerrain, then repeats it with row
// building off to show that the rows are a by-product and change neither the tables nor the
// progress calls.
TEST(PsdlReader, ReadsEveryTableRowAndProgressValueOfASmallFile) {
    TerrainDocument doc;
    std::vector<int> progress;
    LoadOptions options;
    options.onProgress = [&](int v) { progress.push_back(v); };
    const auto result = load(smallTerrain(), doc, options);
    ASSERT_TRUE(result.ok()) << result.error->message;

    EXPECT_EQ(doc.vertexCount, 3);
    // Vertices are numbered from 1. The file stores X, Z, Y, so the first record {10, 2, -3} must
    // land as X 10, Z 2, Y -3; mixing up the last two would swap the next two checks.
    EXPECT_EQ((std::vector<int>{doc.vertexX[1], doc.vertexX[2], doc.vertexX[3]}),
              (std::vector<int>{10, -250, 7}));
    EXPECT_EQ((std::vector<int>{doc.vertexY[1], doc.vertexY[2], doc.vertexY[3]}),
              (std::vector<int>{-3, 4000, 123456}));
    EXPECT_EQ((std::vector<int>{doc.vertexZ[1], doc.vertexZ[2], doc.vertexZ[3]}),
              (std::vector<int>{2, 0, -1}));
    EXPECT_EQ(doc.vertexX[0], 0);
    EXPECT_EQ(doc.vertexLabel(2), "X:-250 Y:4000 Z:0");
    // Vertex 4 was never loaded into this document, which gives an empty label rather than a
    // failure.
    EXPECT_EQ(doc.vertexLabel(4), "");
    EXPECT_EQ(doc.heightCount, 2);
    EXPECT_EQ(doc.textureCount, 2);
    // Name n sits at index n, with an empty entry at 0, so the list has one element more than
    // textureCount.
    EXPECT_EQ(doc.textureNames, (Rows{"", "road", "grass_02"}));
    EXPECT_EQ(doc.polygonCount, 2);
    // The pair is the outline count, then the attribute count, as stored, including the two
    // attribute words that never reach the point list.
    EXPECT_EQ(doc.polygonCounts[1], (PolygonCounts{3, 4}));
    EXPECT_EQ(doc.polygonCounts[2], (PolygonCounts{2, 3}));
    // Outline at 1..outlineCount, attribute words 3.. at outlineCount + 3..,
    // the two positions between stay 0.
    EXPECT_EQ(row(doc, 1, 8), (std::vector<std::int32_t>{0, 1, 2, 3, 0, 0, 3, 1, 0}));
    // The outline {2, -1} becomes 3 and 0, so the 0 at position 2 is a written value. Word 3 holds
    // 1 and lands as 2 at position 2 + 3 = 5.
    EXPECT_EQ(row(doc, 2, 6), (std::vector<std::int32_t>{0, 3, 0, 0, 0, 2, 0}));

    const auto& rows = result.rows;
    // The rows are compared exactly, uneven spacing around the signs included.
    EXPECT_EQ(rows.list2, (Rows{"VertexTotal = 3", "Vertex2Total = 2", "TexturesTotal= 2",
                                "PolygonerTotal : 2"}));
    EXPECT_EQ(rows.list9, (Rows{"000001", "000002", "000003"}));
    EXPECT_EQ(rows.list7, (Rows{"1 : road", "2 : grass_02"}));
    EXPECT_EQ(rows.combo1, (Rows{"1", "2"}));
    EXPECT_EQ(rows.list6, (Rows{"______________", "Polygone 1", "1.data : 3", "2.data : 4",
                                "______________", "Polygone 2", "1.data : 2", "2.data : 3"}));
    EXPECT_EQ(rows.list8, (Rows{"_____ 1 _______", "_____ 2 _______"}));
    // The closing 0 marks a finished load; the test of refused files checks that their last
    // progress value is not 0.
    EXPECT_EQ(progress, (std::vector<int>{10, 20, 30, 40, 80, 80, 100, 0}));

    // Without rows, the same tables and progress.
    TerrainDocument bare;
    std::vector<int> bareProgress;
    options.buildRows = false;
    // The options are reused, so the callback has to be replaced; otherwise the second load would
    // append to the first list.
    options.onProgress = [&](int v) { bareProgress.push_back(v); };
    const auto quiet = load(smallTerrain(), bare, options);
    ASSERT_TRUE(quiet.ok());
    EXPECT_EQ(bare, doc);
    EXPECT_EQ(bareProgress, progress);
    EXPECT_TRUE(quiet.rows.list9.empty() && quiet.rows.list2.empty() && quiet.rows.list6.empty());
}

// A count of zero or less means that no records follow, but a negative count is still kept and
// shown as stored instead of being turned into 0.
TEST(PsdlReader, EmptySectionsAndNegativeCountsYieldNoRecords) {
    {
        // N = 0: the height count sits at offset 12.
        TerrainRecipe s;
        s.heights = {1, 2, 3};
        const auto bytes = s.bytes();
        // Two signature bytes, six unused ones and the four-byte vertex count put the height count
        // at 12, low byte first. The check stops the test if the builder's layout moves.
        ASSERT_EQ(bytes[12], 3);
        TerrainDocument doc;
        const auto r = readTerrain(bytes, doc);
        ASSERT_TRUE(r.ok()) << r.error->message;
        EXPECT_EQ(doc.vertexCount, 0);
        EXPECT_EQ(doc.heightCount, 3);
        // Stored texture and polygon counts of 1: no names, no polygons.
        EXPECT_EQ(doc.textureCount, 0);
        // Even without textures the empty entry at index 0 is there.
        EXPECT_EQ(doc.textureNames, Rows{""});
        EXPECT_EQ(doc.polygonCount, 0);
        EXPECT_TRUE(r.rows.list9.empty());
        EXPECT_TRUE(r.rows.list7.empty());
        EXPECT_TRUE(r.rows.combo1.empty());
        EXPECT_TRUE(r.rows.list6.empty());
        EXPECT_TRUE(r.rows.list8.empty());
        EXPECT_EQ(r.rows.list2, (Rows{"VertexTotal = 0", "Vertex2Total = 3", "TexturesTotal= 0",
                                      "PolygonerTotal : 0"}));
    }
    {
        TerrainRecipe s;
        // The recipe holds no vertices or heights, so a reader that consumed a single byte for
        // these counts would misread the sections after them.
        s.vertexCount = -1;
        s.heightCount = -5;
        // One polygon with negative counts and one with zero counts; both still get a record, a
        // number in the combo list and their rows.
        s.polygons = {{{}, {}, -1, -1}, {{}, {}, 0, 0}};
        TerrainDocument doc;
        const auto r = load(s, doc);
        ASSERT_TRUE(r.ok()) << r.error->message;
        EXPECT_EQ(doc.vertexCount, -1);
        EXPECT_EQ(doc.heightCount, -5);
        EXPECT_EQ(doc.polygonCounts[1], (PolygonCounts{-1, -1}));
        EXPECT_EQ(doc.polygonCounts[2], (PolygonCounts{0, 0}));
        EXPECT_EQ(r.rows.list2[0], "VertexTotal = -1");
        EXPECT_EQ(r.rows.list2[1], "Vertex2Total = -5");
        EXPECT_EQ(r.rows.list6[2], "1.data : -1");
        EXPECT_EQ(r.rows.combo1, (Rows{"1", "2"}));
        // Neither polygon has points, so the point lists equal freshly made ones.
        EXPECT_EQ(doc.pointLists, PointLists{});
    }
}

// A name is stored behind a single length byte, which makes 255 the longest possible. Bytes above
// 0x7F must come through without any conversion, and an empty name still takes up its number.
TEST(PsdlReader, KeepsTextureNameBytesAsTheyAre) {
    TerrainRecipe s;
    s.textures = {"", "\xE9t\xE9", std::string(255, 'a')};
    TerrainDocument doc;
    const auto r = load(s, doc);
    ASSERT_TRUE(r.ok()) << r.error->message;
    EXPECT_EQ(doc.textureNames, (Rows{"", "", "\xE9t\xE9", std::string(255, 'a')}));
    EXPECT_EQ(r.rows.list7[0], "1 : ");
    EXPECT_EQ(r.rows.list7[1], "2 : \xE9t\xE9");
}

// The stored word is read as a signed 16-bit value and 1 is added: 0xFFFE is -2 and gives -1,
// 0x8000 is -32768 and gives -32767. 0x7FFE is the largest that still has a successor in 16 bits;
// 0x7FFF is among the refused cases further down.
TEST(PsdlReader, TurnsStoredIndicesIntoVertexNumbersIn16Bits) {
    const struct {
        std::uint16_t stored;
        std::int32_t vertexNumber;
    } cases[] = {
        {0x0000, 1}, {0xFFFF, 0}, {0x8000, -32767}, {0xFFFE, -1}, {0x7FFE, 32767}, {41, 42},
    };
    for (const auto& c : cases) {
        const auto index = static_cast<std::int16_t>(c.stored);
        TerrainRecipe s;
        // The same index goes in as outline entry 1 and as attribute word 3, which land at
        // positions 1 and 1 + 3 = 4, so both paths are checked for the same addition.
        s.polygons = {{{index}, {0, 0, index}, {}, {}}};
        TerrainDocument doc;
        const auto r = load(s, doc);
        ASSERT_TRUE(r.ok()) << r.error->message;
        EXPECT_EQ(doc.pointLists.at(1, 1), c.vertexNumber) << c.stored;
        EXPECT_EQ(doc.pointLists.at(1, 4), c.vertexNumber) << c.stored;
    }
}

// Attribute word w goes to position outlineCount + w, starting with word 3, and a negative count
// takes part in that sum. With -2, word 3 lands at position 1; with -3 it lands at 0.
TEST(PsdlReader, PlacesAttributeWordsAfterTheOutlineWhateverItsCount) {
    const struct {
        std::int32_t outlineCount;
        std::vector<std::int16_t> outline;
        std::vector<std::int16_t> attributes;
        std::vector<std::int32_t> row; // positions 0..
    } cases[] = {
        {0, {}, {9, 9, 4, 5}, {0, 0, 0, 5, 6, 0}},
        {2, {7, 8}, {9, 9}, {0, 8, 9, 0, 0}},
        {2, {7, 8}, {9, 9, 3}, {0, 8, 9, 0, 0, 4, 0}},
        {-2, {}, {9, 9, 4, 5, 6}, {0, 5, 6, 7, 0}},
        {-3, {}, {9, 9, 4}, {5, 0}}, // position 0 is written too
        {-1000, {}, {9, 9}, {0}},    // words 1 and 2 are never stored
    };
    // A document whose point lists hold a value at every position before: a
    // load starts them again from zeros.
    TerrainRecipe full;
    // With an outline count of -3, words 3 to 7003 fill positions 0 to 7000 of polygon 1 with 99 +
    // 1 = 100. Polygon 2 fills positions 1 to 7000 through its outline instead.
    full.polygons = {{{}, std::vector<std::int16_t>(7003, 99), -3, {}},
                     {std::vector<std::int16_t>(7000, 98), {}, {}, {}}};
    for (const auto& c : cases) {
        TerrainRecipe s;
        s.polygons = {{c.outline, c.attributes, c.outlineCount, {}}};
        TerrainDocument fresh, used;
        ASSERT_TRUE(load(full, used).ok());
        // Confirms that the preparation reached position 0, which an outline never writes; without
        // it the check for leftovers would prove less.
        ASSERT_EQ(used.pointLists.at(1, 0), 100);
        for (TerrainDocument* doc : {&fresh, &used}) {
            const auto r = load(s, *doc);
            ASSERT_TRUE(r.ok()) << r.error->message;
            // The whole row is compared, padded with zeros to 7001 values, so a stray write at any
            // position shows and not just one near the expected points.
            EXPECT_EQ(row(*doc, 1, 7000), [&] {
                auto expected = c.row;
                expected.resize(7001, 0);
                return expected;
            }()) << c.outlineCount;
        }
        // The case has a single polygon, so this also catches a row of polygon 2 that survived
        // from the earlier load.
        EXPECT_TRUE(fresh.pointLists == used.pointLists);
    }

    // A row filled to the last position, and polygons beyond 2000 that write
    // nothing, load.
    TerrainRecipe s;
    s.polygons.resize(2500);
    // 6990 outline entries and 10 words end exactly at position 7000, the last one. The stored 4
    // and 6 become 5 and 7, and positions 6991 and 6992 stay 0.
    s.polygons[0] = {std::vector<std::int16_t>(6990, 4), std::vector<std::int16_t>(10, 6), {}, {}};
    // Points are kept for polygons 1 to 2000 only, but this is polygon 2001 with no outline and
    // just two words, neither of which is stored, so the limit does not apply and its counts are
    // kept.
    s.polygons[2000] = {{}, {3, 3}, -5, {}};
    s.polygons[2499] = {{}, {1}, 0, {}};
    TerrainDocument doc;
    const auto r = load(s, doc);
    ASSERT_TRUE(r.ok()) << r.error->message;
    EXPECT_EQ(doc.pointLists.at(1, 6990), 5);
    EXPECT_EQ(doc.pointLists.at(1, 6992), 0);
    EXPECT_EQ(doc.pointLists.at(1, 7000), 7);
    EXPECT_EQ(doc.polygonCounts[2001], (PolygonCounts{-5, 2}));
    EXPECT_EQ(doc.polygonCounts[2500], (PolygonCounts{0, 1}));
    EXPECT_EQ(r.rows.combo1.back(), "2500");
}

// The coordinate arrays hold whole numbers while the label is written from the real values, so a
// label can show 10.5 where the array has 10.
TEST(PsdlReader, RoundsVertexRealsHalfToEvenAndLabelsThemUnrounded) {
    TerrainRecipe s;
    // Each record is X, Z, Y. In the last one, X is the lowest value that fits 32 bits, 16777217
    // has no exact single and becomes 16777216, and 1e-30 rounds to 0.
    s.vertices = {{10.5f, 2.25f, -3.0f},
                  {0.5f, 1.5f, -1.5f},
                  {2.5f, -2.5f, -0.0f},
                  {-2147483648.0f, 16777217.0f, 1e-30f}};
    TerrainDocument doc;
    const auto r = load(s, doc);
    ASSERT_TRUE(r.ok()) << r.error->message;
    EXPECT_EQ(doc.vertexLabel(1), "X:10.5 Y:-3 Z:2.25");
    EXPECT_EQ(doc.vertexLabel(2), "X:0.5 Y:-1.5 Z:1.5");
    EXPECT_EQ(doc.vertexLabel(1, ','), "X:10,5 Y:-3 Z:2,25");
    const struct {
        int v;
        std::int32_t x, y, z;
    } expected[] = {
        {1, 10, -3, 2}, {2, 0, -2, 2}, {3, 2, 0, -2}, {4, -2147483647 - 1, 0, 16777216}};
    for (const auto& e : expected) {
        EXPECT_EQ(doc.vertexX[e.v], e.x) << e.v;
        EXPECT_EQ(doc.vertexY[e.v], e.y) << e.v;
        EXPECT_EQ(doc.vertexZ[e.v], e.z) << e.v;
    }
}

// The limit is inclusive. Since vertices are numbered from 1, vertex 50000 uses index 50000, so
// the arrays need one element more than the capacity.
TEST(PsdlReader, LoadsExactlyTheVertexCapacity) {
    TerrainRecipe s;
    s.vertices.assign(50000, {1, 2, 3});
    // A last vertex unlike the others proves that the final record reached the final slot.
    s.vertices.back() = {-7, 8, 9};
    TerrainDocument doc;
    const auto r = load(s, doc);
    ASSERT_TRUE(r.ok()) << r.error->message;
    EXPECT_EQ(doc.vertexX[50000], -7);
    EXPECT_EQ(r.rows.list9.back(), "050000");
    EXPECT_EQ(r.rows.list9.size(), 50000u);

    // One more vertex is refused by its count, which is stored at byte 8, behind the signature and
    // the six unused bytes.
    s.vertices.push_back({1, 1, 1});
    const auto refused = load(s, doc);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error->kind, Kind::Limit);
    EXPECT_EQ(
        refused.error->message,
        "the file has 50001 vertices; the editor holds at most 50000 (vertex count at byte 8)");
}

// Arrays of fixed size keep what lies beyond the new counts, so code that uses them must respect
// vertexCount and polygonCount. Texture names and point lists carry nothing over.
TEST(PsdlReader, ASecondLoadOverwritesOnlyUpToItsCountsButClearsThePointLists) {
    TerrainDocument doc;
    ASSERT_TRUE(load(smallTerrain(), doc).ok());

    TerrainRecipe second;
    second.vertices = {{99, 98, 97}};
    second.textures = {"only"};
    // This polygon has no points, so the old ones can only disappear by clearing, not by being
    // overwritten.
    second.polygons = {{{}, {}, {}, {}}};
    const auto r = load(second, doc);
    ASSERT_TRUE(r.ok()) << r.error->message;
    EXPECT_EQ(doc.vertexCount, 1);
    EXPECT_EQ(doc.vertexX[1], 99);
    EXPECT_EQ(doc.vertexX[2], -250); // left by the first file
    EXPECT_EQ(doc.vertexY[3], 123456);
    // The label of vertex 3 is still given although vertexCount is now 1: labels are not bounded
    // by the count.
    EXPECT_EQ(doc.vertexLabel(3), "X:7 Y:123456 Z:-1");
    EXPECT_EQ(doc.textureNames, (Rows{"", "only"})); // re-created at the new size
    EXPECT_EQ(doc.polygonCounts[1], (PolygonCounts{0, 0}));
    EXPECT_EQ(doc.polygonCounts[2], (PolygonCounts{2, 3})); // left by the first file
    EXPECT_EQ(doc.pointLists, PointLists{});
    EXPECT_EQ(r.rows.list9, Rows{"000001"});
}

// Documents from both files must be equal although the six bytes after the signature differ and
// one file goes on after its last polygon. Reading stops once the counted polygons are done, and
// leftover bytes are no error.
TEST(PsdlReader, IgnoresTheUninterpretedHeaderBytesAndWhatFollowsThePolygons) {
    TerrainRecipe a = smallTerrain();
    TerrainRecipe b = smallTerrain();
    b.unused = {0xFF, 0, 0x50, 0x53, 0x80, 0x7F};
    b.rest = {0xFF, 0xFF, 0xFF, 0x7F, 'Q', 'u', 'e', 'n'};
    TerrainDocument da, db;
    const auto ra = load(a, da);
    const auto rb = load(b, db);
    ASSERT_TRUE(ra.ok() && rb.ok());
    EXPECT_EQ(da, db);
    EXPECT_EQ(ra.rows.list6, rb.rows.list6);
}

// Offsets in the small file: vertices at 12, height count 48, texture count
// 60 (names: length bytes at 64 and 69), polygon count 78, polygon 1 at 86
// (outline entries at 94, attribute words at 106), polygon 2 at 114 (outline
// at 122, words at 130), end at 136.
struct FailureCase {
    // Shown through SCOPED_TRACE when a case fails.
    const char* name;
    std::vector<std::uint8_t> bytes;
    Kind kind;
    // Compared in full, byte offsets included, so a change to smallTerrain or to the builder's
    // layout has to be carried over into these texts.
    std::string message;
};

// The length must not exceed the 136 bytes of the small file; beyond that, resize would append
// zeros instead of cutting.
std::vector<std::uint8_t> prefix(std::size_t length) {
    auto bytes = smallTerrain().bytes();
    bytes.resize(length);
    return bytes;
}

// The edit works on the recipe before it is encoded. Counts without an override follow the
// vectors, while an override lets the stored count contradict the data that follows it.
template <typename Edit> std::vector<std::uint8_t> smallWith(Edit edit) {
    TerrainRecipe s = smallTerrain();
    edit(s);
    return s.bytes();
}

// The fixed parts take 28 bytes when there are no vertices, heights or names, and each of the 2000
// empty polygons takes two four-byte counts. Polygon 2001 therefore has its outline count at 16028
// and its attribute count at 16032.
std::vector<std::uint8_t> withPolygon2001(PolygonSpec p) {
    TerrainRecipe s;
    s.polygons.resize(2001);
    s.polygons[2000] = std::move(p);
    return s.bytes(); // polygon 2001 starts at 28 + 16000
}

// One table for the three kinds of refusal. Where a file has two faults, the expected one is the
// first in reading order. The limit cases sit just past the accepted values, such as 50001
// vertices, or a stored polygon count of 2502, which means 2501 polygons. The attribute count of
// 2147483647 must give position 2147483650 in the message, so the sum with the outline count of 3
// cannot be done in 32 bits.
std::vector<FailureCase> failureCases() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A std::string, so that + joins it to the literals below.
    std::string ends = "file ends at byte ";
    // A truncation message gives the length of the file, the others the start of the field:
    // cutting at 17 reports byte 17 although Z of vertex 1 starts at 16. Attribute words 1 and 2
    // are refused at 32767 like the rest, even though they are never stored.
    return {
        {"empty", {}, Kind::WrongSignature, kWrongFileFormat},
        {"one byte", {0x50}, Kind::WrongSignature, kWrongFileFormat},
        {"wrong first byte",
         {0x51, 0x53, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         Kind::WrongSignature,
         kWrongFileFormat},
        {"wrong second byte", {0x50, 0x54}, Kind::WrongSignature, kWrongFileFormat},

        {"header", prefix(5), Kind::Truncated, ends + "5 while reading vertex count"},
        {"first vertex", prefix(12), Kind::Truncated, ends + "12 while reading X of vertex 1"},
        {"height of a vertex", prefix(17), Kind::Truncated,
         ends + "17 while reading Z of vertex 1"},
        {"last vertex", prefix(47), Kind::Truncated, ends + "47 while reading Y of vertex 3"},
        {"height count", prefix(50), Kind::Truncated, ends + "50 while reading height count"},
        {"first height", prefix(55), Kind::Truncated, ends + "55 while reading height value 1"},
        {"second height", prefix(58), Kind::Truncated, ends + "58 while reading height value 2"},
        {"texture count", prefix(62), Kind::Truncated, ends + "62 while reading texture count"},
        {"name length", prefix(64), Kind::Truncated,
         ends + "64 while reading length of texture name 1"},
        {"name", prefix(67), Kind::Truncated, ends + "67 while reading texture name 1"},
        {"second name length", prefix(69), Kind::Truncated,
         ends + "69 while reading length of texture name 2"},
        {"polygon count", prefix(80), Kind::Truncated, ends + "80 while reading polygon count"},
        {"after polygon count", prefix(84), Kind::Truncated,
         ends + "84 while reading the four bytes after the polygon count"},
        {"outline count", prefix(88), Kind::Truncated,
         ends + "88 while reading outline count of polygon 1"},
        {"attribute count", prefix(92), Kind::Truncated,
         ends + "92 while reading attribute count of polygon 1"},
        {"outline entry", prefix(100), Kind::Truncated,
         ends + "100 while reading outline entry 2 of polygon 1"},
        {"attribute word", prefix(109), Kind::Truncated,
         ends + "109 while reading attribute word 2 of polygon 1"},
        {"last word", prefix(135), Kind::Truncated,
         ends + "135 while reading attribute word 3 of polygon 2"},

        {"too many vertices", smallWith([](auto& s) { s.vertexCount = 50001; }), Kind::Limit,
         "the file has 50001 vertices; the editor holds at most 50000 (vertex count at byte 8)"},
        {"no texture count", smallWith([](auto& s) { s.textures = {}, s.storedTextureCount = 0; }),
         Kind::Limit,
         "the stored texture count is 0, but a terrain file stores at least 1 (texture count at "
         "byte 60)"},
        {"negative texture count",
         smallWith([](auto& s) { s.textures = {}, s.storedTextureCount = -2147483647 - 1; }),
         Kind::Limit,
         "the stored texture count is -2147483648, but a terrain file stores at least 1 (texture "
         "count at byte 60)"},
        {"no polygon count", smallWith([](auto& s) { s.polygons = {}, s.storedPolygonCount = 0; }),
         Kind::Limit,
         "the stored polygon count is 0, but a terrain file stores at least 1 (polygon count at "
         "byte 78)"},
        {"too many polygons", smallWith([](auto& s) { s.storedPolygonCount = 2502; }), Kind::Limit,
         "the file has 2501 polygons; the editor holds at most 2500 (polygon count at byte 78)"},
        {"outline of polygon 2001", withPolygon2001({{0}, {}, {}, {}}), Kind::Limit,
         "polygon 2001 has points, but the editor keeps points only for polygons 1 to 2000 "
         "(outline count of polygon 2001 at byte 16028)"},
        {"third word of polygon 2001", withPolygon2001({{}, {0, 0, 0}, {}, {}}), Kind::Limit,
         "polygon 2001 has points, but the editor keeps points only for polygons 1 to 2000 "
         "(attribute count of polygon 2001 at byte 16032)"},
        {"long outline", smallWith([](auto& s) { s.polygons[0].outlineCount = 7001; }), Kind::Limit,
         "polygon 1 has 7001 outline entries; a polygon holds at most 7000 points (outline count "
         "of polygon 1 at byte 86)"},
        {"long attributes", smallWith([](auto& s) {
             // 6990 + 11 = 7001, one past the last position. The small file holds only three
             // outline entries here, so the refusal must come from the two counts before any entry
             // is read; otherwise the file would be reported as ending early.
             s.polygons[0].outlineCount = 6990, s.polygons[0].attributeCount = 11;
         }),
         Kind::Limit,
         "the attribute words of polygon 1 would reach point position 7001; a polygon holds at "
         "most 7000 (attribute count of polygon 1 at byte 90)"},
        {"huge attribute count",
         smallWith([](auto& s) { s.polygons[0].attributeCount = 2147483647; }), Kind::Limit,
         "the attribute words of polygon 1 would reach point position 2147483650; a polygon holds "
         "at most 7000 (attribute count of polygon 1 at byte 90)"},
        {"negative position", smallWith([](auto& s) {
             // Word 3 would land at -4 + 3 = -1. It takes the third word to cause this; with two
             // words, even an outline count of -1000 loads.
             s.polygons[0] = {{}, {1, 2, 3}, -4, {}};
         }),
         Kind::Limit,
         "with -4 outline entries, the attribute words of polygon 1 would start at point position "
         "-1, before the first position 0 (attribute count of polygon 1 at byte 90)"},
        {"outline index 32767", smallWith([](auto& s) { s.polygons[0].outline[1] = 32767; }),
         Kind::Limit,
         "vertex index 32767 is beyond the largest the editor takes, 32766 (outline entry 2 of "
         "polygon 1 at byte 98)"},
        {"word 1 is 32767", smallWith([](auto& s) { s.polygons[0].attributes[0] = 32767; }),
         Kind::Limit,
         "the value 32767 is beyond the largest the editor takes, 32766 (attribute word 1 of "
         "polygon 1 at byte 106)"},
        {"word 2 is 32767", smallWith([](auto& s) { s.polygons[1].attributes[1] = 32767; }),
         Kind::Limit,
         "the value 32767 is beyond the largest the editor takes, 32766 (attribute word 2 of "
         "polygon 2 at byte 132)"},
        {"word 4 is 32767", smallWith([](auto& s) { s.polygons[0].attributes[3] = 32767; }),
         Kind::Limit,
         "the value 32767 is beyond the largest the editor takes, 32766 (attribute word 4 of "
         "polygon 1 at byte 112)"},
        {"32767 before the file ends",
         [] {
             // Word 1 starts at 106 and word 2 at 108, so the cut at 109 falls into word 2. Word 1
             // must be reported, which requires checking each word before the next one is read.
             auto b = smallWith([](auto& s) { s.polygons[0].attributes[0] = 32767; });
             b.resize(109);
             return b;
         }(),
         Kind::Limit,
         "the value 32767 is beyond the largest the editor takes, 32766 (attribute word 1 of "
         "polygon 1 at byte 106)"},

        {"NaN in a record the file cuts short",
         [nan] {
             // X of vertex 3 fills bytes 36 to 39 and Z starts at 40, so the cut at 42 leaves X
             // whole. The bad X has to be reported ahead of the missing bytes of its own record.
             auto b = smallWith([nan](auto& s) { s.vertices[2][0] = nan; });
             b.resize(42);
             return b;
         }(),
         Kind::BadValue, "a coordinate is not a number (X of vertex 3 at byte 36)"},
        {"NaN", smallWith([nan](auto& s) { s.vertices[1][0] = nan; }), Kind::BadValue,
         "a coordinate is not a number (X of vertex 2 at byte 24)"},
        {"infinity", smallWith([inf](auto& s) { s.vertices[2][1] = inf; }), Kind::BadValue,
         "a coordinate is infinite (Z of vertex 3 at byte 40)"},
        {"minus infinity", smallWith([inf](auto& s) { s.vertices[2][2] = -inf; }), Kind::BadValue,
         "a coordinate is infinite (Y of vertex 3 at byte 44)"},
        {"beyond int32", smallWith([](auto& s) { s.vertices[0][2] = 3e9f; }), Kind::BadValue,
         "the coordinate 3E+09 does not fit a 32-bit whole number (Y of vertex 1 at byte 20)"},
        {"just beyond int32", smallWith([](auto& s) { s.vertices[0][0] = 2147483648.0f; }),
         Kind::BadValue,
         "the coordinate 2.147484E+09 does not fit a 32-bit whole number (X of vertex 1 at byte "
         "12)"},
        {"just below int32", smallWith([](auto& s) { s.vertices[0][0] = -2147483904.0f; }),
         Kind::BadValue,
         "the coordinate -2.147484E+09 does not fit a 32-bit whole number (X of vertex 1 at byte "
         "12)"},
    };
}

// All cases run against one loaded document, so a refused load that changed anything would show at
// once and in the cases after it.
TEST(PsdlReader, RefusesEveryFaultWithAReasonAndLeavesTheDocumentAlone) {
    TerrainDocument doc;
    ASSERT_TRUE(load(smallTerrain(), doc).ok());
    // Vertex numbers start at 1 and no file value belongs in slot 0, so this 5 reveals a load that
    // reset the arrays before it was refused.
    doc.vertexX[0] = 5; // as an edit would
    const TerrainDocument before = doc;
    for (const auto& c : failureCases()) {
        SCOPED_TRACE(c.name);
        std::vector<int> progress;
        LoadOptions options;
        options.onProgress = [&](int v) { progress.push_back(v); };
        const auto r = readTerrain(c.bytes, doc, options);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error->kind, c.kind);
        EXPECT_EQ(r.error->message, c.message);
        // The signature message is a fixed text that names no field; in the other kinds the
        // message contains the name of the field at fault.
        if (c.kind != Kind::WrongSignature) {
            EXPECT_NE(r.error->message.find(r.error->field), std::string::npos);
        }
        EXPECT_TRUE(r.rows.list2.empty() && r.rows.list9.empty() && r.rows.list6.empty());
        EXPECT_TRUE(doc == before);
        // The signature is checked before the first progress call, and every later refusal comes
        // after at least one.
        EXPECT_EQ(progress.empty(), c.kind == Kind::WrongSignature);
        if (!progress.empty()) {
            // A final 0 would tell the listener that the load had finished.
            EXPECT_NE(progress.back(), 0);
        }
    }
}

// Tries each length from 0 to one byte short of the whole, so every field is cut at its start and
// at every byte inside it. The full length is left out because it loads.
TEST(PsdlReader, EveryCutOfAFileIsRefusedAsEndingEarly) {
    const auto whole = smallTerrain().bytes();
    TerrainDocument doc;
    ASSERT_TRUE(readTerrain(whole, doc).ok());
    const TerrainDocument before = doc;
    for (std::size_t length = 0; length < whole.size(); ++length) {
        // A copy of exactly this length, so that a read past its end shows
        // under the sanitizers.
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + length);
        const auto r = readTerrain(cut, doc);
        ASSERT_FALSE(r.ok()) << length;
        // Fewer than two bytes cannot hold the signature, so such a file counts as the wrong
        // format and not as cut short.
        EXPECT_EQ(r.error->kind, length < 2 ? Kind::WrongSignature : Kind::Truncated) << length;
        if (length >= 2) {
            // The offset is where the file ends, not where the unfinished field began.
            EXPECT_EQ(r.error->offset, length);
            // Searching backwards from position 0 can only match at the start, so a result of 0
            // means that the message begins with this text.
            EXPECT_EQ(r.error->message.rfind(
                          "file ends at byte " + std::to_string(length) + " while reading ", 0),
                      0u)
                << r.error->message;
        }
        EXPECT_TRUE(doc == before) << length;
    }
}

// The counts promise far more than the file holds. Each load must fail at the first record that is
// missing or unusable, whatever the count claims.
TEST(PsdlReader, RefusesAbsurdCountsFromTheBytesAtHand) {
    const auto maxInt = std::numeric_limits<std::int32_t>::max();
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string message;
    } cases[] = {
        {"texture count",
         [&] {
             // The texture count takes bytes 16 to 19, so the cut at 20 removes everything after
             // it, and even the length of the first name is missing.
             TerrainRecipe s;
             s.storedTextureCount = maxInt;
             auto b = s.bytes();
             b.resize(20);
             return b;
         }(),
         "file ends at byte 20 while reading length of texture name 1"},
        {"height count",
         [&] {
             // The heights start at byte 16. The texture count, the polygon count and the four
             // bytes after it are taken as values 1 to 3, and the file ends at 28 before the
             // fourth.
             TerrainRecipe s;
             s.heightCount = maxInt;
             return s.bytes();
         }(),
         "file ends at byte 28 while reading height value 4"},
        {"vertex count at the capacity",
         [&] {
             // 50000 is allowed, so reading goes on into the later sections: vertex 1 is made of
             // the height, texture and polygon counts, tiny values that round to 0. X of vertex 2
             // is the builder's 0xDEADBEEF, a single of about -6.26E+18.
             TerrainRecipe s;
             s.vertexCount = 50000;
             return s.bytes();
         }(),
         "the coordinate -6.259853E+18 does not fit a 32-bit whole number (X of vertex 2 at byte "
         "24)"},
        {"polygon count at the capacity",
         [&] {
             // A stored 2501 means 2500 polygons, the most that is accepted, so the failure comes
             // from the missing first record at byte 28 and not from the limit.
             TerrainRecipe s;
             s.storedPolygonCount = 2501;
             return s.bytes();
         }(),
         "file ends at byte 28 while reading outline count of polygon 1"},
        {"outline count at the capacity",
         [&] {
             // The polygon's two counts end at byte 36 and its only outline entry at 40. As 7000
             // entries are allowed, the second entry is what is found missing.
             TerrainRecipe s;
             s.polygons = {{{1}, {}, 7000, {}}};
             return s.bytes();
         }(),
         "file ends at byte 40 while reading outline entry 2 of polygon 1"},
    };
    for (const auto& c : cases) {
        TerrainDocument doc;
        const auto r = readTerrain(c.bytes, doc);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error->message, c.message) << c.name;
    }
}

// Shorter numbers are padded with zeros and longer ones keep their last six digits, so 1234567
// becomes 234567. With at most 50000 vertices, a loaded file never gets that far.
TEST(PsdlReader, WritesSixDigitVertexRows) {
    EXPECT_EQ(vertexRowText(1), "000001");
    EXPECT_EQ(vertexRowText(50000), "050000");
    EXPECT_EQ(vertexRowText(999999), "999999");
    EXPECT_EQ(vertexRowText(1234567), "234567");
}

} // namespace
} // namespace quenmarsh
