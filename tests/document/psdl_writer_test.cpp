// SPDX-License-Identifier: MIT
#include "psdl_builder.h"
#include "psdl_reader.h"
#include "psdl_writer.h"

#include <gtest/gtest.h>

namespace quenmarsh {
namespace {

using testing::smallTerrain;
using testing::TerrainRecipe;
using Bytes = std::vector<std::uint8_t>;

// Round-trips terrain bytes through the reader and the writer. A recipe builds the source bytes,
// readTerrain fills a document from them, and compose hands both to composeSave, because a save
// takes the vertex tables from the document and the tail from the source. Results are compared
// byte for byte with the expected file plus its nine-byte trailer, and the refusals by their exact
// message.
Bytes withTrailer(Bytes bytes, int trailers = 1) {
    for (int i = 0; i < trailers; ++i)
        bytes.insert(bytes.end(), {'Q', 'u', 'e', 'n', 'm', 'a', 'r', 's', 'h'});
    return bytes;
}

Bytes compose(const Bytes& source, const TerrainDocument& doc) {
    const auto r = composeSave(source, doc);
    EXPECT_TRUE(r.ok()) << r.error->message;
    return r.bytes;
}

TEST(PsdlWriter, GivesBackAWholeNumberFileWithTheTrailer) {
    TerrainRecipe recipe = smallTerrain();
    recipe.rest = {1, 2, 3}; // bytes after the polygons travel in the tail
    const Bytes source = recipe.bytes();
    TerrainDocument doc;
    ASSERT_TRUE(readTerrain(source, doc).ok());
    const Bytes saved = compose(source, doc);
    EXPECT_EQ(saved, withTrailer(source));

    // Saving the saved file again: the older trailer is part of its tail.
    TerrainDocument again;
    ASSERT_TRUE(readTerrain(saved, again).ok());
    EXPECT_TRUE(again == doc);
    // The source here is the first save, so its trailer is carried along as tail and a second one
    // follows it: saving twice adds 18 bytes.
    EXPECT_EQ(compose(saved, again), withTrailer(source, 2));
}

TEST(PsdlWriter, WritesTheVertexTablesAsWholeNumbers) {
    TerrainRecipe recipe = smallTerrain();
    recipe.vertices = {{10.5f, 2.5f, -3.5f}, {-0.0f, 0.4f, -1.5f}, {1e6f + 0.5f, 7, 8}};
    const Bytes source = recipe.bytes();
    TerrainDocument doc;
    ASSERT_TRUE(readTerrain(source, doc).ok());
    doc.vertexY[3] = 16777217; // as an edit would; the nearest real is 2^24
    doc.vertexZ[1] = -5;

    TerrainRecipe expected = recipe;
    // A record holds X, Z, Y in that order. Halves go to the even neighbour: 10.5 gives 10, -3.5
    // gives -4, -1.5 gives -2. The edit of vertexZ[1] replaces 2.5 with -5.
    expected.vertices = {{10, -5, -4}, {0, 0, -2}, {1e6f, 7, 16777216}};
    EXPECT_EQ(compose(source, doc), withTrailer(expected.bytes()));
}

TEST(PsdlWriter, HandlesEmptyAndNegativeVertexSections) {
    for (const std::int32_t n : {0, -1, -2147483647 - 1}) {
        TerrainRecipe recipe = smallTerrain();
        recipe.vertices = {};
        recipe.vertexCount = n;
        const Bytes source = recipe.bytes();
        TerrainDocument doc;
        ASSERT_TRUE(readTerrain(source, doc).ok());
        doc.vertexX[1] = 42; // not part of any record
        // With a count of zero or less there are no records to write, so the edited table entry
        // must leave no trace and the count goes back as it was read.
        EXPECT_EQ(compose(source, doc), withTrailer(source)) << n;
    }
}

TEST(PsdlWriter, RefusesASourceTooShortOrACountBeyondTheTables) {
    const Bytes source = smallTerrain().bytes();
    TerrainDocument doc;
    ASSERT_TRUE(readTerrain(source, doc).ok());
    const struct {
        Bytes source;
        std::int32_t vertexCount;
        std::string message;
    } cases[] = {
        {Bytes(source.begin(), source.begin() + 47), 3,
         "the source file is now 47 bytes long, but its header and 3 vertex records need 48 "
         "bytes; nothing was written"},
        {Bytes(source.begin(), source.begin() + 11), 0,
         "the source file is now 11 bytes long, but its header and 0 vertex records need 12 "
         "bytes; nothing was written"},
        {source, 50001, "the document has 50001 vertices; the editor saves at most 50000"},
    };
    for (const auto& c : cases) {
        doc.vertexCount = c.vertexCount;
        const auto r = composeSave(c.source, doc);
        ASSERT_FALSE(r.ok()) << c.message;
        EXPECT_EQ(r.error->message, c.message);
        EXPECT_TRUE(r.bytes.empty());
    }

    // Exactly long enough: header and vertex section, no tail.
    doc.vertexCount = 3;
    // 48 = 12 header bytes + 3 records of 12 bytes; one byte less is the first refused case.
    const Bytes bare(source.begin(), source.begin() + 48);
    EXPECT_EQ(compose(bare, doc), withTrailer(bare));
}

} // namespace
} // namespace quenmarsh
