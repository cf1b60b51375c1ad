#pragma once

// Composing the bytes of a saved terrain file.
//
// A save does not serialise the document from scratch: the file header and
// everything after the vertex section come byte for byte from the source as
// it is when the save begins, the vertex section is written from the vertex
// tables (whole numbers as 32-bit reals), and the title trailer is appended.

#include "terrain_document.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quenmarsh {

struct SaveError {
    std::string message; // for a person, e.g. "the source file is now 40 bytes long; ..."
};

struct ComposeResult {
    std::optional<SaveError> error; // empty on success
    std::vector<std::uint8_t> bytes;
    bool ok() const { return !error.has_value(); }
};

// Header (first 12 source bytes), vertices 1..vertexCount from the tables,
// file tail (source from the end of its vertex section), title trailer.
// An error, and no bytes, when the source is too short to hold its own header
// and vertex section, or when vertexCount lies beyond the tables.
ComposeResult composeSave(std::span<const std::uint8_t> source, const TerrainDocument& doc);

} // namespace quenmarsh
