// SPDX-License-Identifier: MIT
// The reader and the writer on any bytes at all. A file that loads is saved
// without edits, and the save must be exactly the source with its vertex
// reals made whole, followed by the trailer; loading the save must give the
// same tables and rows. A file that does not load must be refused with a
// reason, and leave the open document as it was. Any other outcome aborts.

#include "number_text.h"
#include "psdl_reader.h"
#include "psdl_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

namespace {

using namespace quenmarsh;

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "psdl fuzz check failed: %s\n", what);
        std::abort();
    }
}

struct Counts {
    std::int32_t vertexCount, heightCount, textureCount, polygonCount;
    std::size_t textureNames;
    bool operator==(const Counts&) const = default;
};

Counts countsOf(const TerrainDocument& doc) {
    return {doc.vertexCount, doc.heightCount, doc.textureCount, doc.polygonCount,
            doc.textureNames.size()};
}

bool sameRows(const LoadRows& a, const LoadRows& b) {
    return a.list2 == b.list2 && a.list6 == b.list6 && a.list7 == b.list7 && a.list8 == b.list8 &&
           a.list9 == b.list9 && a.combo1 == b.combo1;
}

void checkRefusal(std::span<const std::uint8_t> bytes, const LoadError& e) {
    const bool signatureOk = bytes.size() >= 2 && bytes[0] == 0x50 && bytes[1] == 0x53;
    require((e.kind == LoadError::Kind::WrongSignature) == !signatureOk, "signature verdict");
    require(!e.message.empty(), "a refusal has a message");
    require(e.offset <= bytes.size(), "the offset lies in the file");
    if (e.kind == LoadError::Kind::WrongSignature) {
        require(e.message == kWrongFileFormat, "wrong-format text");
    } else if (e.kind == LoadError::Kind::Truncated) {
        require(e.offset == bytes.size(), "a cut file ends at its size");
        require(e.message == "file ends at byte " + std::to_string(bytes.size()) +
                                 " while reading " + e.field,
                "cut-file message");
    } else {
        require(!e.field.empty() && e.message.find(e.field) != std::string::npos,
                "the message names the field");
    }
}

void checkSave(std::span<const std::uint8_t> bytes, const TerrainDocument& doc,
               const LoadRows& rows) {
    const ComposeResult saved = composeSave(bytes, doc);
    require(saved.ok(), "a loaded file can be saved");

    // What the save must be, worked out here the plain way.
    std::vector<std::uint8_t> expected(bytes.begin(), bytes.end());
    for (std::int32_t i = 0; i < doc.vertexCount; ++i) {
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t at = 12 + 12 * static_cast<std::size_t>(i) + 4 * k;
            float real;
            std::memcpy(&real, bytes.data() + at, 4);
            const auto whole = roundToInt32(real);
            require(whole.has_value(), "every loaded real is whole-able");
            const float written = static_cast<float>(*whole);
            std::memcpy(expected.data() + at, &written, 4);
        }
    }
    constexpr std::string_view trailer = "Quenmarsh";
    expected.insert(expected.end(), trailer.begin(), trailer.end());
    require(saved.bytes == expected, "the save is the source with whole vertices and a trailer");

    static TerrainDocument again;
    const LoadResult reloaded = readTerrain(saved.bytes, again);
    require(reloaded.ok(), "a save loads again");
    require(countsOf(again) == countsOf(doc), "the same counts after a save");
    require(again.textureNames == doc.textureNames, "the same texture names after a save");
    require(again.pointLists == doc.pointLists, "the same point lists after a save");
    for (std::int32_t i = 1; i <= doc.vertexCount; ++i)
        require(again.x(i) == doc.x(i) && again.y(i) == doc.y(i) && again.z(i) == doc.z(i),
                "the same vertices after a save");
    for (std::int32_t p = 1; p <= doc.polygonCount; ++p)
        require(again.countsOf(p) == doc.countsOf(p), "the same polygon counts after a save");
    require(sameRows(reloaded.rows, rows), "the same rows after a save");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One document for the whole run, as the editor keeps one: a new one per
    // input would cost more than the load itself.
    static TerrainDocument doc;
    const std::span<const std::uint8_t> bytes(data, size);
    const Counts before = countsOf(doc);
    const LoadResult result = readTerrain(bytes, doc);
    if (!result.ok()) {
        checkRefusal(bytes, *result.error);
        require(countsOf(doc) == before, "a refused file leaves the document alone");
        return 0;
    }
    checkSave(bytes, doc, result.rows);
    return 0;
}
