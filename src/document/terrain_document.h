// SPDX-License-Identifier: MIT
#pragma once

// Everything the editor keeps of one terrain file: the vertex tables, the
// texture names, the polygon counts and point lists, and the selection state
// that the window's commands share.
//
// Index ranges and capacities are fixed; an entry nothing has written reads
// as 0 (or as an empty text). Loading overwrites the tables entry by entry up
// to the new counts: entries beyond them keep what an earlier file left,
// except the point lists, which every load starts again from zeros.

#include "large_buffer.h"

#include <array>
#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace quenmarsh {

inline constexpr std::int32_t kMaxVertex = 50000;           // vertexX/Y/Z: 0..50000
inline constexpr std::int32_t kMaxVertexLabel = 100000;     // vertexLabels: 0..100000
inline constexpr std::int32_t kMaxPolygonCounts = 2500;     // polygonCounts: 0..2500
inline constexpr std::int32_t kMaxPointListPolygon = 2000;  // pointLists rows: 0..2000
inline constexpr std::int32_t kMaxPointListPosition = 7000; // pointLists columns: 0..7000
inline constexpr std::int32_t kMaxRowVertexMap = 100000;    // rowVertexMap: 0..100000

// Memory for a table that starts as all zeros, taken already zeroed
// (allocateZeroed), whose entries are then left as they come instead of being
// written one by one. A large table sized for the biggest file costs nothing until a
// load writes its entries, so a program that loads a small file starts as
// fast as if the table were sized for that file.
template <class T> struct ZeroedAllocator {
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_copyable_v<T>,
                  "only tables whose zero bits mean zero");
    using value_type = T;
    ZeroedAllocator() = default;
    template <class U> ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(allocateZeroed(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { freeZeroed(p, n * sizeof(T)); }
    // A new entry keeps the zero bits it came with.
    template <class U> void construct(U*) noexcept {}
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U> friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator<U>&) {
        return true;
    }
};

template <class T> using ZeroedTable = std::vector<T, ZeroedAllocator<T>>;

struct PolygonCounts {
    std::int32_t outlineCount = 0;
    std::int32_t attributeCount = 0;
    friend bool operator==(const PolygonCounts&, const PolygonCounts&) = default;
};

// Vertex numbers per polygon and position. Values are always sums formed in
// 16-bit arithmetic (a stored index plus one), so they are kept as int16 and
// a row only holds the positions a file actually wrote: a full table is
// 2001 x 7001 entries, most of which real files never touch. The rows a load
// shapes lie end to end in one LargeBuffer, so that filling them costs little
// more than the bytes they hold; a row that set() grows beyond that keeps
// its own memory.
class PointLists {
public:
    PointLists();
    PointLists(const PointLists& other);
    PointLists& operator=(const PointLists& other);
    PointLists(PointLists&&) noexcept = default;
    PointLists& operator=(PointLists&&) noexcept = default;

    // Entry (polygon, position); 0 for anything unset or outside the table.
    std::int32_t at(std::int32_t polygon, std::int32_t position) const;

    // Both indices must lie in range (see inRange).
    void set(std::int32_t polygon, std::int32_t position, std::int16_t vertexNumber);

    static bool inRange(std::int64_t polygon, std::int64_t position);

    // Row `polygon` as stored: position k reads row[k] below row.size() and
    // 0 from there on; empty outside the table.
    std::span<const std::int16_t> row(std::int64_t polygon) const;

    // For a loader that writes every entry of the table itself: row p is
    // shaped to hold positions 0..lastPositions[p] (empty where that is
    // negative or p lies beyond the span) with its entries left as they
    // happen to be, and the caller then writes each of them through
    // writableRow. The memory of the last load is used again where it is
    // large enough, so loading file after file neither allocates afresh nor
    // clears what it is about to overwrite. All or nothing: if memory runs
    // out (std::bad_alloc), nothing changes.
    void shapeForOverwrite(std::span<const std::int32_t> lastPositions);

    // Row `polygon` as far as it was last shaped, for filling. The span stays
    // valid until the table is next shaped, grown by set() or cleared.
    std::span<std::int16_t> writableRow(std::int32_t polygon);

    // Back to all zeros.
    void clear();

    // Equal when every entry reads the same, however far each row was grown.
    friend bool operator==(const PointLists& a, const PointLists& b);

    // A number no other table state has had in this process: it changes
    // whenever the entries may have (set, shaping, a writable row, clear,
    // being copied into or moved from), so that what is worked out from the
    // entries can be kept until then.
    std::uint64_t revision() const { return revision_.value; }

private:
    struct Revision {
        Revision();
        Revision(const Revision&);
        Revision(Revision&& other) noexcept;
        Revision& operator=(const Revision&);
        Revision& operator=(Revision&& other) noexcept;
        void bump();
        std::uint64_t value;
    };

    struct Row {
        std::int16_t* data = nullptr;
        std::size_t size = 0;
    };
    std::span<const std::int16_t> stored(std::size_t p) const {
        return {rows_[p].data, rows_[p].size};
    }

    std::vector<Row> rows_;                        // 0..kMaxPointListPolygon
    LargeBuffer shaped_;                           // the rows a load shaped, end to end
    std::vector<std::vector<std::int16_t>> grown_; // rows set() grew, by polygon
    Revision revision_;
};

struct TerrainDocument {
    TerrainDocument();

    std::int32_t vertexCount = 0;
    std::int32_t heightCount = 0;
    ZeroedTable<std::int32_t> vertexX; // 0..kMaxVertex
    ZeroedTable<std::int32_t> vertexY; // 0..kMaxVertex (third real of a vertex record)
    ZeroedTable<std::int32_t> vertexZ; // 0..kMaxVertex (second real: the height)

    // The unrounded reals of each vertex record as the file held them, in file
    // order (X, Z, Y), with a flag for the entries a load has written. The
    // label text "X:.. Y:.. Z:.." is built from them on demand (vertexLabel).
    ZeroedTable<std::array<float, 3>> vertexReals; // 0..kMaxVertex
    std::vector<bool> vertexLabelSet;              // 0..kMaxVertex

    std::int32_t textureCount = 0;         // stored count minus one
    std::vector<std::string> textureNames; // 0..textureCount; entry 0 stays empty

    std::int32_t polygonCount = 0;            // stored count minus one
    std::vector<PolygonCounts> polygonCounts; // 0..kMaxPolygonCounts
    PointLists pointLists;

    // Vertex i's label: "X:" x " Y:" y " Z:" z from the unrounded reals, each as
    // a single-precision real; empty for an entry that no load filled or that
    // lies outside 0..kMaxVertexLabel.
    std::string vertexLabel(std::int64_t vertex, char decimalSeparator = '.') const;

    // (x, y, z) of a vertex number, 0 outside the table range.
    std::int32_t x(std::int64_t vertex) const;
    std::int32_t y(std::int64_t vertex) const;
    std::int32_t z(std::int64_t vertex) const;
    static bool vertexInRange(std::int64_t vertex) { return vertex >= 0 && vertex <= kMaxVertex; }

    // Counts of polygon p, zeros outside the table range.
    PolygonCounts countsOf(std::int64_t polygon) const;

    friend bool operator==(const TerrainDocument&, const TerrainDocument&) = default;
};

// Selection state kept beside the document by the main window.
struct Selection {
    Selection();

    bool documentLoaded = false;
    // The polygon the data list and outline drawing refer to, and the counter
    // the draw-all loops step. Kept as the number it was set to; rounded to a
    // whole number wherever it serves as a polygon number.
    double currentPolygon = 0;
    // The vertex the marker, the coordinate fields and a drop refer to.
    double selectedVertex = 0;
    // Vertex number shown at row r of the polygon data list (normal view):
    // 0..kMaxRowVertexMap, written entry by entry, never cleared.
    ZeroedTable<std::int32_t> rowVertexMap;
};

} // namespace quenmarsh
