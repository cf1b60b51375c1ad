// SPDX-License-Identifier: MIT
#include "terrain_generator.h"

#include "psdl_layout.h"
#include "terrain_document.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

namespace quenmarsh {

namespace {

// splitmix64: tiny, and unlike the standard distributions it gives the same
// numbers with every library, which keeps the samples reproducible.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Whole number in lo..hi (inclusive); the modulo bias is irrelevant here.
    std::int32_t range(std::int32_t lo, std::int32_t hi) {
        const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo + 1);
        return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(next() % span));
    }

private:
    std::uint64_t state_;
};

// Only the first 32767 vertices can be named by a 16-bit index plus one.
constexpr std::int32_t kReachableVertices = 32767;
constexpr std::int32_t kCityHalfSpan = 4500;
// Stress layout: outline and attribute section together fill the row.
constexpr std::int32_t kStressOutline = kMaxPointListPosition / 2;
constexpr std::int32_t kStressAttributes = kMaxPointListPosition - kStressOutline;
// Plausible blocks stay modest however many vertices are on offer.
constexpr std::int32_t kMaxRingPoints = 48;

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct Rect {
    std::int32_t left = 0, bottom = 0, right = 0, top = 0;
};

// Gentle terrain: a tilted plane with a few low hills, in whole units.
class HeightField {
public:
    explicit HeightField(Rng& rng) {
        slopeX_ = rng.range(-4, 4);
        slopeY_ = rng.range(-4, 4);
        for (auto& h : hills_) {
            h.centre = {rng.range(-kCityHalfSpan, kCityHalfSpan),
                        rng.range(-kCityHalfSpan, kCityHalfSpan)};
            h.radius = rng.range(800, 2500);
            h.height = rng.range(-8, 12);
        }
    }

    std::int32_t at(Point p) const {
        std::int64_t z =
            (static_cast<std::int64_t>(slopeX_) * p.x + static_cast<std::int64_t>(slopeY_) * p.y) /
            1000;
        for (const auto& h : hills_) {
            const std::int64_t dx = p.x - h.centre.x;
            const std::int64_t dy = p.y - h.centre.y;
            const std::int64_t r2 = static_cast<std::int64_t>(h.radius) * h.radius;
            const std::int64_t d2 = dx * dx + dy * dy;
            if (d2 < r2)
                z += h.height * (r2 - d2) / r2;
        }
        return static_cast<std::int32_t>(z);
    }

private:
    struct Hill {
        Point centre;
        std::int32_t radius = 0;
        std::int32_t height = 0;
    };
    std::int32_t slopeX_ = 0;
    std::int32_t slopeY_ = 0;
    std::array<Hill, 3> hills_{};
};

// k points around a rectangle in order: corners first on each side, the
// extra points spread evenly along the edges, so consecutive points are
// neighbours and the last joins back to the first.
std::vector<Point> ringPoints(const Rect& r, std::int32_t k) {
    const std::array<Point, 4> corners{
        {{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top}}};
    std::vector<Point> out;
    if (k <= 4) {
        out.assign(corners.begin(), corners.begin() + std::max(k, 0));
        return out;
    }
    const std::int32_t extra = k - 4;
    for (std::int32_t edge = 0; edge < 4; ++edge) {
        const Point a = corners[static_cast<std::size_t>(edge)];
        const Point b = corners[static_cast<std::size_t>((edge + 1) % 4)];
        out.push_back(a);
        const std::int32_t n = extra / 4 + (edge < extra % 4 ? 1 : 0);
        for (std::int32_t i = 1; i <= n; ++i)
            out.push_back({a.x + (b.x - a.x) * i / (n + 1), a.y + (b.y - a.y) * i / (n + 1)});
    }
    return out;
}

class ByteWriter {
public:
    void i32(std::int32_t v) { raw(v); }
    void i16(std::int16_t v) { raw(v); }
    void f32(std::int32_t whole) {
        // Built from a whole number, so never negative zero.
        raw(static_cast<float>(whole));
    }
    void byte(std::uint8_t b) { bytes_.push_back(b); }
    void text(const std::string& s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
    void reserve(std::size_t n) { bytes_.reserve(n); }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    template <typename T> void raw(T v) {
        static_assert(std::endian::native == std::endian::little,
                      "the terrain layout is little-endian; add byte swapping for this host");
        std::uint8_t buf[sizeof(T)];
        std::memcpy(buf, &v, sizeof(T));
        bytes_.insert(bytes_.end(), buf, buf + sizeof(T));
    }
    std::vector<std::uint8_t> bytes_;
};

std::string textureName(std::int32_t number) {
    static constexpr std::array<const char*, 8> kinds{
        "street_asphalt", "sidewalk_concrete", "roof_tar",   "wall_brick",
        "grass_park",     "plaza_cobble",      "curb_stone", "water_canal"};
    const auto kind =
        static_cast<std::size_t>((number - 1) % static_cast<std::int32_t>(kinds.size()));
    const std::int32_t serial = (number - 1) / static_cast<std::int32_t>(kinds.size()) + 1;
    return std::string(kinds[kind]) + (serial < 10 ? "_0" : "_") + std::to_string(serial);
}

struct Polygon {
    std::vector<std::int16_t> outline;    // stored vertex indices, counted from 0
    std::vector<std::int16_t> attributes; // every word, including words 1 and 2
    std::size_t outlineRingSize = 0;
    std::size_t detailRingSize = 0;
};

} // namespace

std::vector<std::uint8_t> generateTerrain(const GeneratorOptions& options) {
    const std::int32_t vertexTotal = std::clamp(options.vertices, 0, kGeneratorMaxVertices);
    const std::int32_t polygonTotal = std::clamp(options.polygons, 0, kGeneratorMaxPolygons);
    const std::int32_t textureTotal = std::clamp(options.textures, 0, kGeneratorMaxTextures);
    Rng rng(options.seed);
    const HeightField height(rng);

    // Street grid: one block per polygon, in rows, centred on the origin.
    const std::int32_t cols = [&] {
        std::int32_t c = 1;
        while (c * c < polygonTotal)
            ++c;
        return c;
    }();
    const std::int32_t rows = polygonTotal > 0 ? (polygonTotal + cols - 1) / cols : 1;
    const std::int32_t cell = 2 * kCityHalfSpan / std::max(cols, rows);
    const Point origin{-cols * cell / 2, -rows * cell / 2};
    auto intersection = [&](std::int32_t c, std::int32_t r) {
        return Point{origin.x + c * cell, origin.y + r * cell};
    };

    const std::int32_t reachable = std::min(vertexTotal, kReachableVertices);
    const std::int32_t perBlock = polygonTotal > 0 ? reachable / polygonTotal : 0;
    // With at least four vertices per block every block gets its own corners
    // (streets between them); otherwise blocks share the grid's intersections.
    const bool ownCorners = perBlock >= 4;
    std::int32_t outlinePoints = 0;
    std::int32_t detailPoints = 0;
    if (ownCorners) {
        outlinePoints = perBlock >= 8 ? 4 + (perBlock - 8) / 2 : 4;
        outlinePoints = std::min(outlinePoints, kMaxRingPoints);
        detailPoints = std::min(perBlock - outlinePoints, kMaxRingPoints);
    }

    std::vector<Point> vertices;
    vertices.reserve(static_cast<std::size_t>(vertexTotal));
    std::vector<Polygon> polygons(static_cast<std::size_t>(polygonTotal));

    auto ring = [&](const std::vector<std::int16_t>& indices, std::int32_t count) {
        // The stress layout walks the same ring round and round, so every
        // line stays inside its block.
        std::vector<std::int16_t> out;
        if (indices.empty())
            return out;
        out.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i)
            out.push_back(indices[static_cast<std::size_t>(i) % indices.size()]);
        return out;
    };

    if (!ownCorners) {
        for (std::int32_t r = 0; r <= rows; ++r)
            for (std::int32_t c = 0; c <= cols; ++c)
                if (static_cast<std::int32_t>(vertices.size()) < reachable)
                    vertices.push_back(intersection(c, r));
    }

    for (std::int32_t q = 0; q < polygonTotal; ++q) {
        const std::int32_t c = q % cols;
        const std::int32_t r = q / cols;
        Polygon& poly = polygons[static_cast<std::size_t>(q)];
        std::vector<std::int16_t> outlineRing;
        std::vector<std::int16_t> detailRing;
        const std::int16_t flag = static_cast<std::int16_t>(rng.range(0, 3));
        const std::int16_t texture =
            static_cast<std::int16_t>(textureTotal > 0 ? rng.range(0, textureTotal - 1) : 0);

        if (ownCorners) {
            const Point low = intersection(c, r);
            const std::int32_t street = cell / 10 + rng.range(0, cell / 20);
            const Rect block{low.x + street, low.y + street, low.x + cell - street,
                             low.y + cell - street};
            const std::int32_t yard = (block.right - block.left) / 4 + rng.range(0, cell / 20);
            const Rect building{block.left + yard, block.bottom + yard, block.right - yard,
                                block.top - yard};
            for (const Point& p : ringPoints(block, outlinePoints)) {
                outlineRing.push_back(static_cast<std::int16_t>(vertices.size()));
                vertices.push_back(p);
            }
            for (const Point& p : ringPoints(building, detailPoints)) {
                detailRing.push_back(static_cast<std::int16_t>(vertices.size()));
                vertices.push_back(p);
            }
        } else if (reachable > 0) {
            const std::array<std::int32_t, 4> corners{r * (cols + 1) + c, r * (cols + 1) + c + 1,
                                                      (r + 1) * (cols + 1) + c + 1,
                                                      (r + 1) * (cols + 1) + c};
            for (std::int32_t k : corners)
                outlineRing.push_back(static_cast<std::int16_t>(k % reachable));
        }

        const std::int32_t outlineCount =
            options.fillPointLists ? kStressOutline : static_cast<std::int32_t>(outlineRing.size());
        const std::int32_t detailCount = options.fillPointLists
                                             ? kStressAttributes - 2
                                             : static_cast<std::int32_t>(detailRing.size());
        poly.outline = ring(outlineRing, outlineCount);
        poly.attributes = {flag, texture};
        const auto& detailSource = detailRing.empty() ? outlineRing : detailRing;
        const auto details = ring(detailSource, detailCount);
        poly.attributes.insert(poly.attributes.end(), details.begin(), details.end());
        poly.outlineRingSize = outlineRing.size();
        poly.detailRingSize = detailSource.size();
    }

    if (options.fillPointLists && (options.longLines || options.scattered) && !vertices.empty()) {
        // Rings of the same sizes, their vertices drawn from every block. A
        // generator of its own keeps the main sequence, and so every other
        // byte of the file, as in the plain stress layout.
        Rng far(options.seed ^ 0x6C6F6E67ULL);
        const auto pick = [&](std::size_t count) {
            std::vector<std::int16_t> out(count);
            for (auto& index : out)
                index = static_cast<std::int16_t>(
                    far.range(0, static_cast<std::int32_t>(vertices.size()) - 1));
            return out;
        };
        for (Polygon& poly : polygons) {
            // Scattered: a "ring" as long as the row, so nothing repeats.
            const auto outlineRing =
                pick(options.scattered ? poly.outline.size() : poly.outlineRingSize);
            const auto detailRing =
                pick(options.scattered        ? std::max<std::size_t>(poly.attributes.size(), 2) - 2
                     : options.detailRing > 0 ? static_cast<std::size_t>(options.detailRing)
                                              : poly.detailRingSize);
            poly.outline = ring(outlineRing, static_cast<std::int32_t>(poly.outline.size()));
            const auto details =
                ring(detailRing, static_cast<std::int32_t>(poly.attributes.size()) - 2);
            std::copy(details.begin(), details.end(), poly.attributes.begin() + 2);
        }
    }

    if (options.fillPointLists && options.sharedRings > 0 && !vertices.empty()) {
        // A generator of its own, as above, keeps every other byte.
        Rng shared(options.seed ^ 0x72696E67ULL);
        const auto last = static_cast<std::int32_t>(vertices.size()) - 1;
        const std::int32_t most = std::clamp(options.sharedRingSize, 2, kMaxPointListPosition);
        std::vector<std::vector<std::int16_t>> rings(
            static_cast<std::size_t>(std::min(options.sharedRings, kGeneratorMaxPolygons)));
        for (auto& r : rings) {
            r.resize(static_cast<std::size_t>(shared.range(2, most)));
            for (auto& index : r)
                index = static_cast<std::int16_t>(shared.range(0, last));
        }
        const auto walk = [&](std::int16_t* out, std::size_t count) {
            const auto& r = rings[static_cast<std::size_t>(
                shared.range(0, static_cast<std::int32_t>(rings.size()) - 1))];
            auto at =
                static_cast<std::size_t>(shared.range(0, static_cast<std::int32_t>(r.size()) - 1));
            for (std::size_t i = 0; i < count; ++i, at = at + 1 == r.size() ? 0 : at + 1)
                out[i] = r[at];
        };
        for (Polygon& poly : polygons) {
            walk(poly.outline.data(), poly.outline.size());
            walk(poly.attributes.data() + 2, poly.attributes.size() - 2);
        }
    }

    // Street furniture and terrain points that no polygon refers to.
    while (static_cast<std::int32_t>(vertices.size()) < vertexTotal)
        vertices.push_back(
            {rng.range(-kCityHalfSpan, kCityHalfSpan), rng.range(-kCityHalfSpan, kCityHalfSpan)});

    ByteWriter out;
    std::size_t polygonBytes = 0;
    for (const Polygon& p : polygons)
        polygonBytes += 8 + 4 * p.outline.size() + 2 * p.attributes.size();
    out.reserve(psdl::vertexSectionEnd(vertexTotal) + polygonBytes + 64 * 1024);

    // Header: signature, our generator's mark, vertex count.
    out.byte(psdl::kSignature1);
    out.byte(psdl::kSignature2);
    for (std::uint8_t b : {0x51, 0x4D, 0x47, 0x01, 0x00, 0x00}) // "QMG", layout 1
        out.byte(b);
    out.i32(vertexTotal);
    const std::int32_t shift = std::clamp(options.shift, -kGeneratorMaxShift, kGeneratorMaxShift);
    for (const Point& p : vertices) {
        out.f32(p.x + shift);
        out.f32(height.at(p));
        out.f32(p.y + shift);
    }

    // Height section: the ground height at every street intersection.
    const std::int32_t heightTotal = polygonTotal > 0 ? (cols + 1) * (rows + 1) : 0;
    out.i32(heightTotal);
    for (std::int32_t r = 0; r <= rows && heightTotal > 0; ++r)
        for (std::int32_t c = 0; c <= cols; ++c)
            out.f32(height.at(intersection(c, r)));

    out.i32(textureTotal + 1);
    for (std::int32_t j = 1; j <= textureTotal; ++j) {
        const std::string name = textureName(j);
        out.byte(static_cast<std::uint8_t>(name.size()));
        out.text(name);
    }

    out.i32(polygonTotal + 1);
    out.i32(0);
    for (const Polygon& p : polygons) {
        out.i32(static_cast<std::int32_t>(p.outline.size()));
        out.i32(static_cast<std::int32_t>(p.attributes.size()));
        for (std::int16_t index : p.outline) {
            out.i16(index);
            out.i16(0);
        }
        for (std::int16_t word : p.attributes)
            out.i16(word);
    }

    // Real files carry a little more after the last polygon; the reader
    // ignores it and a save must keep it.
    for (int i = 0; i < 5; ++i)
        out.byte(static_cast<std::uint8_t>(rng.next()));
    return out.take();
}

} // namespace quenmarsh
