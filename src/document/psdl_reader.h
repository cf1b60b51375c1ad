// SPDX-License-Identifier: MIT
#pragma once

// Reading a terrain file into a TerrainDocument.
//
// The reader takes the file's bytes apart in file order and, beside the
// tables, produces the rows the main window's lists receive and the progress
// values it shows, so that the window only has to replay them.
//
// A file that cannot be read whole (it ends early, a count exceeds what the
// editor can hold, a real is not a number, ...) is an error with a reason, the
// byte offset and the field being read; the document is then left exactly as
// it was before the call.

#include "terrain_document.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quenmarsh {

// The text of the one error the window shows in its summary list.
inline constexpr const char* kWrongFileFormat = "Error: Wrong file format";

struct LoadError {
    enum class Kind {
        WrongSignature, // the first two bytes are not "PS"
        Truncated,      // the file ends before a field is complete
        Limit,          // a count, index or position beyond what the tables hold
        BadValue,       // a real that is not a number or does not fit 32 bits
    };
    Kind kind = Kind::WrongSignature;
    std::uint64_t offset = 0; // byte at which the offending field starts (or the file ends)
    std::string field;        // what was being read, e.g. "attribute word 5 of polygon 17"
    std::string message;      // the whole sentence for a person, e.g.
                         // "file ends at byte 1388 while reading attribute word 5 of polygon 17"
};

// Rows appended to the window's lists by a load, each list in its order.
struct LoadRows {
    std::vector<std::string> list2;  // summary: "VertexTotal = ", ...
    std::vector<std::string> list6;  // four rows per polygon
    std::vector<std::string> list7;  // "j : name" per texture
    std::vector<std::string> list8;  // "_____ p _______" per polygon
    std::vector<std::string> list9;  // "000001" .. per vertex
    std::vector<std::string> combo1; // "1" .. polygonCount
};

struct LoadOptions {
    // Called with each progress value in order (10, 20, 30, 40, 80 per polygon,
    // 100, 0). May be empty.
    std::function<void(int)> onProgress;
    // Skip building the row texts (tools that only want the tables).
    bool buildRows = true;
};

struct LoadResult {
    std::optional<LoadError> error; // empty on success
    LoadRows rows;                  // rows of a successful load
    bool ok() const { return !error.has_value(); }
};

// Reads `bytes` as a terrain file into `doc`. On success the tables hold the
// new file (entries beyond the new counts keep what `doc` held, the point
// lists start from zeros). On failure `doc` is untouched.
LoadResult readTerrain(std::span<const std::uint8_t> bytes, TerrainDocument& doc,
                       const LoadOptions& options = {});

// How many of a file's first bytes readTerrain() looks at: the file from its
// start to the end of the last polygon record, found from the counts and the
// name lengths alone. A tool can then read only that part and leave the rest
// of the file, which no load looks at, on disk. `readAt(offset, out, n)`
// reads n bytes at offset, false when it cannot. When the file ends first,
// or holds a count the reader refuses, the answer is the whole `fileSize`, so
// the reader sees the same bytes it would see in the whole file.
std::uint64_t readerExtent(
    std::uint64_t fileSize,
    const std::function<bool(std::uint64_t offset, std::uint8_t* out, std::size_t n)>& readAt);

// The six-digit row of the vertex list for a vertex number ("000012").
std::string vertexRowText(std::int64_t vertex);

} // namespace quenmarsh
