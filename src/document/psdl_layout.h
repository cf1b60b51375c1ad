// SPDX-License-Identifier: MIT
#pragma once

// Fixed facts of the terrain file layout (.psdl). All numbers are
// little-endian; the sections follow one another without gaps.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quenmarsh::psdl {

inline constexpr std::uint8_t kSignature1 = 0x50; // 'P'
inline constexpr std::uint8_t kSignature2 = 0x53; // 'S'
inline constexpr std::size_t kHeaderSize = 12;     // signature, 6 bytes, vertex count
inline constexpr std::size_t kVertexCountOffset = 8;
inline constexpr std::size_t kVertexRecordSize = 12; // real32 X, Z, Y

// Appended by every save, after the file tail: the program's title, one byte
// per character, no length and no terminator.
inline constexpr std::string_view kTitleTrailer = "Quenmarsh";

// Where the vertex section ends, and the file tail begins, for vertex count n.
constexpr std::uint64_t vertexSectionEnd(std::int32_t n) {
    return kHeaderSize + kVertexRecordSize * static_cast<std::uint64_t>(n > 0 ? n : 0);
}

} // namespace quenmarsh::psdl
