// SPDX-License-Identifier: MIT
#pragma once

// Composing the bytes of a saved terrain file.
//
// A save does not serialise the document from scratch: the file header and
// everything after the vertex section come byte for byte from the source as
// it is when the save begins, the vertex section is written from the vertex
// tables (whole numbers as 32-bit reals), and the title trailer is appended.
//
// A save can be written in order, a piece at a time: checkSave(), then
// writeSaveHead() for the header and the vertex section, then the source's
// tail from tailStart() to its end, then the trailer. Nothing then needs a
// second whole copy of the file in memory.

#include "terrain_document.h"

#include <cstdint>
#include <functional>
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

// Why a save of `doc` from a source of `sourceSize` bytes cannot be made: the
// source is too short to hold its own header and vertex section, or
// vertexCount lies beyond the tables. Empty when it can.
std::optional<SaveError> checkSave(std::uint64_t sourceSize, const TerrainDocument& doc);

// Where the file tail begins in the source of `doc`.
std::uint64_t tailStart(const TerrainDocument& doc);

// Receives a save's bytes in order; false stops the writing.
using ByteSink = std::function<bool(std::span<const std::uint8_t>)>;

// Gives `sink` the header (`header`, the source's first 12 bytes) and the
// vertex section from the tables, in pieces of at most 64 KiB. checkSave()
// must have passed. False when the sink stopped it.
bool writeSaveHead(std::span<const std::uint8_t> header, const TerrainDocument& doc,
                   const ByteSink& sink);

// Header (first 12 source bytes), vertices 1..vertexCount from the tables,
// file tail (source from the end of its vertex section), title trailer, as
// one block. An error, and no bytes, where checkSave() gives one.
ComposeResult composeSave(std::span<const std::uint8_t> source, const TerrainDocument& doc);

} // namespace quenmarsh
