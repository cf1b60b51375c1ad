// SPDX-License-Identifier: MIT
#include "terrain_document.h"

#include "number_text.h"

#include <algorithm>
#include <atomic>

namespace quenmarsh {

namespace {
// Keeps the tables of one terrain and answers lookups by vertex or polygon number, giving 0 or
// empty for a number out of range. Point rows are laid out in one block by shapeForOverwrite and
// filled through writableRow; set() moves a row into memory of its own when it must grow. Readers
// see no difference, because rows_ points at whichever place holds the row. Changes to the point
// lists also draw a number from the process-wide counter here, so that cached results can be
// checked for staleness.
std::atomic<std::uint64_t> lastRevision{0};
std::uint64_t nextRevision() {
    // fetch_add returns the old value, so the first number handed out is 1. Relaxed order is
    // enough because only uniqueness matters.
    return lastRevision.fetch_add(1, std::memory_order_relaxed) + 1;
}
} // namespace

PointLists::Revision::Revision() : value(nextRevision()) {}
PointLists::Revision::Revision(const Revision&) : value(nextRevision()) {}
// The number travels with the entries it stands for; the source has lost them and needs a fresh
// one.
PointLists::Revision::Revision(Revision&& other) noexcept : value(other.value) {
    other.bump();
}
PointLists::Revision& PointLists::Revision::operator=(const Revision&) {
    bump();
    return *this;
}
PointLists::Revision& PointLists::Revision::operator=(Revision&& other) noexcept {
    value = other.value;
    other.bump();
    return *this;
}
void PointLists::Revision::bump() {
    value = nextRevision();
}

PointLists::PointLists() : rows_(kMaxPointListPolygon + 1) {}

// Rows hold raw pointers, so copying those would alias the other table's memory. The copy gets one
// block of its own, which also takes in rows that set() had grown; an empty row passes -1 and
// stays empty.
PointLists::PointLists(const PointLists& other) : PointLists() {
    std::vector<std::int32_t> last(rows_.size());
    for (std::size_t p = 0; p < rows_.size(); ++p)
        last[p] = static_cast<std::int32_t>(other.rows_[p].size) - 1;
    shapeForOverwrite(last);
    for (std::size_t p = 0; p < rows_.size(); ++p)
        std::copy_n(other.rows_[p].data, other.rows_[p].size, rows_[p].data);
}

PointLists& PointLists::operator=(const PointLists& other) {
    // The full copy is built before this table is touched, so running out of memory leaves the old
    // entries in place.
    if (this != &other)
        *this = PointLists(other);
    return *this;
}

bool PointLists::inRange(std::int64_t polygon, std::int64_t position) {
    return polygon >= 0 && polygon <= kMaxPointListPolygon && position >= 0 &&
           position <= kMaxPointListPosition;
}

std::int32_t PointLists::at(std::int32_t polygon, std::int32_t position) const {
    if (!inRange(polygon, position))
        return 0;
    const Row& r = rows_[static_cast<std::size_t>(polygon)];
    return static_cast<std::size_t>(position) < r.size ? r.data[position] : 0;
}

std::span<const std::int16_t> PointLists::row(std::int64_t polygon) const {
    if (polygon < 0 || polygon > kMaxPointListPolygon)
        return {};
    const auto r = stored(static_cast<std::size_t>(polygon));
    // shapeForOverwrite does not cap a row's length, so a longer row is cut here to 7001 entries,
    // in step with at().
    return r.first(std::min<std::size_t>(r.size(), kMaxPointListPosition + 1));
}

void PointLists::set(std::int32_t polygon, std::int32_t position, std::int16_t vertexNumber) {
    revision_.bump();
    Row& r = rows_.at(static_cast<std::size_t>(polygon));
    const auto pos = static_cast<std::size_t>(position);
    if (pos >= r.size) {
        if (vertexNumber == 0)
            return; // unset already reads as 0
        if (grown_.empty())
            grown_.resize(rows_.size());
        auto& own = grown_[static_cast<std::size_t>(polygon)];
        if (own.data() != r.data) // the row still lies in the shaped block
            own.assign(r.data, r.data + r.size);
        // Growing a row of 3 entries for position 5 gives 6 entries, with 3 to 5 zeroed. The
        // resize may move the storage, so the row's pointer is taken again afterwards.
        own.resize(pos + 1, 0);
        r = {own.data(), own.size()};
    }
    r.data[pos] = vertexNumber;
}

void PointLists::shapeForOverwrite(std::span<const std::int32_t> lastPositions) {
    revision_.bump();
    const auto length = [&](std::size_t p) -> std::size_t {
        return p < lastPositions.size() && lastPositions[p] >= 0
                   ? static_cast<std::size_t>(lastPositions[p]) + 1
                   : 0;
    };
    std::size_t total = 0;
    for (std::size_t p = 0; p < rows_.size(); ++p)
        total += length(p);
    // The one allocation first, and only when the last block is too small.
    const std::size_t bytes = total * sizeof(std::int16_t);
    if (bytes > shaped_.size())
        shaped_ = LargeBuffer(bytes);
    grown_.clear();
    auto* next = reinterpret_cast<std::int16_t*>(shaped_.data());
    // Last positions {2, -1, 0} give lengths 3, 0 and 1: row 0 starts at entry 0, row 1 is null
    // and row 2 starts at entry 3.
    for (std::size_t p = 0; p < rows_.size(); ++p) {
        const std::size_t n = length(p);
        rows_[p] = {n ? next : nullptr, n};
        next += n;
    }
}

// The revision changes when the span is handed out, not on writes through it, so finish filling
// before keeping results under that number.
std::span<std::int16_t> PointLists::writableRow(std::int32_t polygon) {
    revision_.bump();
    const Row& r = rows_.at(static_cast<std::size_t>(polygon));
    return {r.data, r.size};
}

bool operator==(const PointLists& a, const PointLists& b) {
    for (std::size_t p = 0; p < a.rows_.size(); ++p) {
        const auto ra = a.stored(p);
        const auto rb = b.stored(p);
        const auto& shorter = ra.size() < rb.size() ? ra : rb;
        const auto& longer = ra.size() < rb.size() ? rb : ra;
        if (!std::equal(shorter.begin(), shorter.end(), longer.begin()))
            return false;
        // Entries past the shorter row read as 0, so {5} equals {5, 0} but not {5, 0, 7}.
        for (std::size_t i = shorter.size(); i < longer.size(); ++i)
            if (longer[i] != 0)
                return false;
    }
    return true;
}

void PointLists::clear() {
    revision_.bump();
    std::fill(rows_.begin(), rows_.end(), Row{});
    grown_.clear();
    shaped_ = LargeBuffer();
}

TerrainDocument::TerrainDocument()
    : vertexX(kMaxVertex + 1), vertexY(kMaxVertex + 1), vertexZ(kMaxVertex + 1),
      vertexReals(kMaxVertex + 1), vertexLabelSet(kMaxVertex + 1, false), textureNames(1),
      polygonCounts(kMaxPolygonCounts + 1) {}

std::string TerrainDocument::vertexLabel(std::int64_t vertex, char decimalSeparator) const {
    // Labels run to 0..kMaxVertexLabel, but only vertex numbers a load can
    // write (1..kMaxVertex) ever hold text.
    if (!vertexInRange(vertex) || !vertexLabelSet[static_cast<std::size_t>(vertex)])
        return {};
    // The reals lie in the order X, Z, Y, hence index 2 for Y and 1 for Z below.
    const auto& r = vertexReals[static_cast<std::size_t>(vertex)];
    return "X:" + singleToText(r[0], decimalSeparator) +
           " Y:" + singleToText(r[2], decimalSeparator) +
           " Z:" + singleToText(r[1], decimalSeparator);
}

std::int32_t TerrainDocument::x(std::int64_t vertex) const {
    return vertexInRange(vertex) ? vertexX[static_cast<std::size_t>(vertex)] : 0;
}
std::int32_t TerrainDocument::y(std::int64_t vertex) const {
    return vertexInRange(vertex) ? vertexY[static_cast<std::size_t>(vertex)] : 0;
}
std::int32_t TerrainDocument::z(std::int64_t vertex) const {
    return vertexInRange(vertex) ? vertexZ[static_cast<std::size_t>(vertex)] : 0;
}

PolygonCounts TerrainDocument::countsOf(std::int64_t polygon) const {
    // Counts reach polygon 2500 while point rows end at 2000, so polygon 2100 can have counts but
    // its row is empty.
    if (polygon < 0 || polygon > kMaxPolygonCounts)
        return {};
    return polygonCounts[static_cast<std::size_t>(polygon)];
}

Selection::Selection() : rowVertexMap(kMaxRowVertexMap + 1) {}

} // namespace quenmarsh
