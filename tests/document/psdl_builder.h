// SPDX-License-Identifier: MIT
#pragma once

// Small terrain files built byte by byte in the tests, so that each case shows
// exactly the bytes it is about.

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quenmarsh::testing {

class ByteWriter {
public:
    ByteWriter& u8(std::uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    ByteWriter& u16(std::uint16_t v) {
        return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8));
    }
    ByteWriter& i16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
    ByteWriter& u32(std::uint32_t v) {
        return u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16));
    }
    ByteWriter& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    ByteWriter& f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
    ByteWriter& text(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    std::vector<std::uint8_t> bytes;
};

struct PolygonSpec {
    std::vector<std::int16_t> outline;          // vertex indices, counted from 0
    std::vector<std::int16_t> attributes;       // attribute words
    std::optional<std::int32_t> outlineCount;   // stored count, when not outline.size()
    std::optional<std::int32_t> attributeCount; // stored count, when not attributes.size()
};

struct TerrainRecipe {
    std::array<std::uint8_t, 6> unused{1, 2, 3, 4, 5, 6};
    std::vector<std::array<float, 3>> vertices; // file order: X, Z, Y
    std::optional<std::int32_t> vertexCount;
    std::vector<float> heights;
    std::optional<std::int32_t> heightCount;
    std::vector<std::string> textures;
    std::optional<std::int32_t> storedTextureCount; // default textures.size() + 1
    std::vector<PolygonSpec> polygons;
    std::optional<std::int32_t> storedPolygonCount; // default polygons.size() + 1
    std::vector<std::uint8_t> rest;                 // after the last polygon record

    std::vector<std::uint8_t> bytes() const {
        ByteWriter w;
        w.u8(0x50).u8(0x53);
        for (auto b : unused)
            w.u8(b);
        w.i32(vertexCount.value_or(static_cast<std::int32_t>(vertices.size())));
        for (const auto& v : vertices)
            w.f32(v[0]).f32(v[1]).f32(v[2]);
        w.i32(heightCount.value_or(static_cast<std::int32_t>(heights.size())));
        for (float h : heights)
            w.f32(h);
        w.i32(storedTextureCount.value_or(static_cast<std::int32_t>(textures.size()) + 1));
        for (const auto& t : textures)
            w.u8(static_cast<std::uint8_t>(t.size())).text(t);
        w.i32(storedPolygonCount.value_or(static_cast<std::int32_t>(polygons.size()) + 1));
        w.u32(0xDEADBEEF);
        for (const auto& p : polygons) {
            w.i32(p.outlineCount.value_or(static_cast<std::int32_t>(p.outline.size())));
            w.i32(p.attributeCount.value_or(static_cast<std::int32_t>(p.attributes.size())));
            for (auto index : p.outline)
                w.i16(index).u16(0xABCD); // the second word is never read
            for (auto word : p.attributes)
                w.i16(word);
        }
        w.bytes.insert(w.bytes.end(), rest.begin(), rest.end());
        return w.bytes;
    }
};

// A small but complete file: three vertices, two heights, two textures, two
// polygons with outlines and attribute sections.
inline TerrainRecipe smallTerrain() {
    TerrainRecipe s;
    s.vertices = {{10, 2, -3}, {-250, 0, 4000}, {7, -1, 123456}};
    s.heights = {1.5f, 2.5f};
    s.textures = {"road", "grass_02"};
    s.polygons = {
        {{0, 1, 2}, {5, 1, 2, 0}, {}, {}},
        {{2, -1}, {0, 0, 1}, {}, {}},
    };
    return s;
}

} // namespace quenmarsh::testing
