// SPDX-License-Identifier: MIT
#include "psdl_writer.h"

#include "psdl_layout.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>

namespace quenmarsh {

namespace {

// Shifting the bits out low byte first gives little-endian output whatever the host's byte order:
// 1.0f is 0x3F800000 and is stored as 00 00 80 3F. The returned pointer lies just past the four
// bytes, so calls can be chained.
std::uint8_t* storeF32(std::uint8_t* out, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    out[0] = static_cast<std::uint8_t>(bits);
    out[1] = static_cast<std::uint8_t>(bits >> 8);
    out[2] = static_cast<std::uint8_t>(bits >> 16);
    out[3] = static_cast<std::uint8_t>(bits >> 24);
    return out + 4;
}

} // namespace

std::optional<SaveError> checkSave(std::uint64_t sourceSize, const TerrainDocument& doc) {
    const std::int32_t n = doc.vertexCount;
    if (n > kMaxVertex)
        return SaveError{"the document has " + std::to_string(n) +
                         " vertices; the editor saves at most " + std::to_string(kMaxVertex)};
    // A source that ends exactly here passes; its tail is then empty.
    const std::uint64_t start = psdl::vertexSectionEnd(n);
    if (sourceSize < start)
        return SaveError{"the source file is now " + std::to_string(sourceSize) +
                         " bytes long, but its header and " + std::to_string(std::max(n, 0)) +
                         " vertex records need " + std::to_string(start) +
                         " bytes; nothing was written"};
    return std::nullopt;
}

std::uint64_t tailStart(const TerrainDocument& doc) {
    return psdl::vertexSectionEnd(doc.vertexCount);
}

// `header` may be longer than the header itself, as when composeSave() passes the whole source,
// but a shorter one breaks the precondition of first().
bool writeSaveHead(std::span<const std::uint8_t> header, const TerrainDocument& doc,
                   const ByteSink& sink) {
    if (!sink(header.first(psdl::kHeaderSize)))
        return false;
    // A whole number of records a piece, on the stack: no allocation can fail.
    constexpr std::size_t kRecords = 5461;
    std::array<std::uint8_t, kRecords * psdl::kVertexRecordSize> piece;
    const std::int32_t n = doc.vertexCount;
    // Only the inner loop advances v, so each piece resumes where the last one stopped: 6000
    // vertices go out as 5461 records, then 539. Numbering starts at 1, so table entry 0 is not
    // written, and a count of zero or less yields the header alone.
    for (std::int32_t v = 1; v <= n;) {
        std::uint8_t* out = piece.data();
        for (std::size_t r = 0; r < kRecords && v <= n; ++r, ++v) {
            const auto i = static_cast<std::size_t>(v);
            // int32 to float rounds to the nearest float, exact up to 2^24.
            out = storeF32(out, static_cast<float>(doc.vertexX[i]));
            // The record order is X, Z, Y, so Z has to be stored before Y.
            out = storeF32(out, static_cast<float>(doc.vertexZ[i]));
            out = storeF32(out, static_cast<float>(doc.vertexY[i]));
        }
        if (!sink({piece.data(), static_cast<std::size_t>(out - piece.data())}))
            return false;
    }
    return true;
}

ComposeResult composeSave(std::span<const std::uint8_t> source, const TerrainDocument& doc) {
    ComposeResult result;
    if ((result.error = checkSave(source.size(), doc)))
        return result;
    // subspan() needs an offset within the source, which the size test in checkSave() has just
    // established.
    const auto tail = source.subspan(static_cast<std::size_t>(tailStart(doc)));
    auto& bytes = result.bytes;
    bytes.reserve(static_cast<std::size_t>(tailStart(doc)) + tail.size() +
                  psdl::kTitleTrailer.size());
    // This sink never refuses a piece, so the result needs no check.
    writeSaveHead(source, doc, [&](std::span<const std::uint8_t> piece) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
        return true;
    });
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    bytes.insert(bytes.end(), psdl::kTitleTrailer.begin(), psdl::kTitleTrailer.end());
    return result;
}

} // namespace quenmarsh
