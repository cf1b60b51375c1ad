#include "psdl_writer.h"

#include "psdl_layout.h"

#include <algorithm>
#include <bit>
#include <string>

namespace quenmarsh {

namespace {

std::uint8_t* storeF32(std::uint8_t* out, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    out[0] = static_cast<std::uint8_t>(bits);
    out[1] = static_cast<std::uint8_t>(bits >> 8);
    out[2] = static_cast<std::uint8_t>(bits >> 16);
    out[3] = static_cast<std::uint8_t>(bits >> 24);
    return out + 4;
}

} // namespace

ComposeResult composeSave(std::span<const std::uint8_t> source, const TerrainDocument& doc) {
    ComposeResult result;
    const std::int32_t n = doc.vertexCount;
    if (n > kMaxVertex) {
        result.error =
            SaveError{"the document has " + std::to_string(n) +
                      " vertices; the editor saves at most " + std::to_string(kMaxVertex)};
        return result;
    }
    const std::uint64_t tailStart = psdl::vertexSectionEnd(n);
    if (source.size() < tailStart) {
        result.error = SaveError{"the source file is now " + std::to_string(source.size()) +
                                 " bytes long, but its header and " +
                                 std::to_string(std::max(n, 0)) + " vertex records need " +
                                 std::to_string(tailStart) + " bytes; nothing was written"};
        return result;
    }

    const auto tail = source.subspan(static_cast<std::size_t>(tailStart));
    auto& bytes = result.bytes;
    // Built by appending, so that the tail, the bulk of a file, is written once.
    bytes.reserve(static_cast<std::size_t>(tailStart) + tail.size() + psdl::kTitleTrailer.size());
    bytes.insert(bytes.end(), source.begin(), source.begin() + psdl::kHeaderSize);
    bytes.resize(static_cast<std::size_t>(tailStart));
    std::uint8_t* out = bytes.data() + psdl::kHeaderSize;
    for (std::int32_t v = 1; v <= n; ++v) {
        const auto i = static_cast<std::size_t>(v);
        // int32 to float rounds to the nearest float, exact up to 2^24.
        out = storeF32(out, static_cast<float>(doc.vertexX[i]));
        out = storeF32(out, static_cast<float>(doc.vertexZ[i]));
        out = storeF32(out, static_cast<float>(doc.vertexY[i]));
    }
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    bytes.insert(bytes.end(), psdl::kTitleTrailer.begin(), psdl::kTitleTrailer.end());
    return result;
}

} // namespace quenmarsh
