// SPDX-License-Identifier: MIT
// Peak memory of one load of the capacity stress file, rows and all:
//   load_stress_once write FILE   makes the stress file
//   load_stress_once FILE         reads it whole and loads it once
// Run the second under `/usr/bin/time -v` and compare the maximum resident
// size with the file's size.

#include "psdl_reader.h"
#include "terrain_generator.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "write") == 0) {
        const auto bytes = quenmarsh::generateTerrain({.vertices = 50000,
                                                       .polygons = 2000,
                                                       .textures = 64,
                                                       .seed = 7,
                                                       .fillPointLists = true});
        std::ofstream out(argv[2], std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return out ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: load_stress_once write FILE | load_stress_once FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    quenmarsh::TerrainDocument doc;
    const auto result = quenmarsh::readTerrain(bytes, doc);
    if (!result.ok()) {
        std::fprintf(stderr, "%s\n", result.error->message.c_str());
        return 1;
    }
    std::printf("loaded %zu bytes: %d polygons, %zu rows in List6\n", bytes.size(),
                doc.polygonCount, result.rows.list6.size());
    return 0;
}
