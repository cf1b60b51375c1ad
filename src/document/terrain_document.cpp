#include "terrain_document.h"

#include "number_text.h"

#include <algorithm>

namespace quenmarsh {

PointLists::PointLists() : rows_(kMaxPointListPolygon + 1) {}

bool PointLists::inRange(std::int64_t polygon, std::int64_t position) {
    return polygon >= 0 && polygon <= kMaxPointListPolygon && position >= 0 &&
           position <= kMaxPointListPosition;
}

std::int32_t PointLists::at(std::int32_t polygon, std::int32_t position) const {
    if (!inRange(polygon, position))
        return 0;
    const auto& row = rows_[static_cast<std::size_t>(polygon)];
    return static_cast<std::size_t>(position) < row.size() ? row[static_cast<std::size_t>(position)]
                                                           : 0;
}

std::span<const std::int16_t> PointLists::row(std::int64_t polygon) const {
    if (polygon < 0 || polygon > kMaxPointListPolygon)
        return {};
    const auto& r = rows_[static_cast<std::size_t>(polygon)];
    return {r.data(), std::min<std::size_t>(r.size(), kMaxPointListPosition + 1)};
}

void PointLists::set(std::int32_t polygon, std::int32_t position, std::int16_t vertexNumber) {
    auto& row = rows_.at(static_cast<std::size_t>(polygon));
    const auto pos = static_cast<std::size_t>(position);
    if (pos >= row.size()) {
        if (vertexNumber == 0)
            return; // unset already reads as 0
        row.resize(pos + 1, 0);
    }
    row[pos] = vertexNumber;
}

void PointLists::shapeForOverwrite(std::span<const std::int32_t> lastPositions) {
    const auto length = [&](std::size_t p) -> std::size_t {
        return p < lastPositions.size() && lastPositions[p] >= 0
                   ? static_cast<std::size_t>(lastPositions[p]) + 1
                   : 0;
    };
    // Every allocation first: reserving leaves the entries as they are.
    for (std::size_t p = 0; p < rows_.size(); ++p)
        rows_[p].reserve(length(p));
    for (std::size_t p = 0; p < rows_.size(); ++p) {
        if (const std::size_t n = length(p))
            rows_[p].resize(n);
        else
            std::vector<std::int16_t>().swap(rows_[p]);
    }
}

std::span<std::int16_t> PointLists::writableRow(std::int32_t polygon) {
    return rows_.at(static_cast<std::size_t>(polygon));
}

bool operator==(const PointLists& a, const PointLists& b) {
    for (std::size_t p = 0; p < a.rows_.size(); ++p) {
        const auto& ra = a.rows_[p];
        const auto& rb = b.rows_[p];
        const auto& shorter = ra.size() < rb.size() ? ra : rb;
        const auto& longer = ra.size() < rb.size() ? rb : ra;
        if (!std::equal(shorter.begin(), shorter.end(), longer.begin()))
            return false;
        for (std::size_t i = shorter.size(); i < longer.size(); ++i)
            if (longer[i] != 0)
                return false;
    }
    return true;
}

void PointLists::clear() {
    for (auto& row : rows_) {
        row.clear();
        row.shrink_to_fit();
    }
}

TerrainDocument::TerrainDocument()
    : vertexX(kMaxVertex + 1, 0), vertexY(kMaxVertex + 1, 0), vertexZ(kMaxVertex + 1, 0),
      vertexReals(kMaxVertex + 1, {0.0f, 0.0f, 0.0f}), vertexLabelSet(kMaxVertex + 1, false),
      textureNames(1), polygonCounts(kMaxPolygonCounts + 1) {}

std::string TerrainDocument::vertexLabel(std::int64_t vertex, char decimalSeparator) const {
    // Labels run to 0..kMaxVertexLabel, but only vertex numbers a load can
    // write (1..kMaxVertex) ever hold text.
    if (!vertexInRange(vertex) || !vertexLabelSet[static_cast<std::size_t>(vertex)])
        return {};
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
    if (polygon < 0 || polygon > kMaxPolygonCounts)
        return {};
    return polygonCounts[static_cast<std::size_t>(polygon)];
}

Selection::Selection() : rowVertexMap(kMaxRowVertexMap + 1, 0) {}

} // namespace quenmarsh
