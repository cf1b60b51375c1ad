// SPDX-License-Identifier: MIT
// Loading and saving the largest files the editor holds, each beside a plain
// memcpy of the same bytes in the same run: the load of the stress file
// should stay within four memcpys.

#include "psdl_reader.h"
#include "psdl_writer.h"
#include "terrain_generator.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using quenmarsh::GeneratorOptions;

// A large plausible city at the capacities.
const std::vector<std::uint8_t>& largeSample() {
    static const auto bytes = quenmarsh::generateTerrain(
        GeneratorOptions{.vertices = 50000, .polygons = 2000, .textures = 64, .seed = 7});
    return bytes;
}

// Every point-list row full: 2000 polygons x 7000 positions.
const std::vector<std::uint8_t>& stressFile() {
    static const auto bytes = quenmarsh::generateTerrain(GeneratorOptions{
        .vertices = 50000, .polygons = 2000, .textures = 64, .seed = 7, .fillPointLists = true});
    return bytes;
}

void copyBytes(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> target(bytes.size(), 1);
    for (auto _ : state) {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// The same into a buffer allocated afresh each time, as a save's bytes are:
// the first touch of new memory is what such a copy costs on top.
void copyBytesFresh(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    for (auto _ : state) {
        std::vector<std::uint8_t> target(bytes.begin(), bytes.end());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// The editor's first load: a new document, whose point lists have no memory yet.
void loadFresh(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    for (auto _ : state) {
        quenmarsh::TerrainDocument doc;
        auto result = quenmarsh::readTerrain(bytes, doc);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void load(benchmark::State& state, const std::vector<std::uint8_t>& bytes, bool buildRows) {
    quenmarsh::TerrainDocument doc;
    quenmarsh::LoadOptions options;
    options.buildRows = buildRows;
    for (auto _ : state) {
        auto result = quenmarsh::readTerrain(bytes, doc, options);
        if (!result.ok()) {
            state.SkipWithError(result.error->message.c_str());
            return;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void compose(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    quenmarsh::TerrainDocument doc;
    if (!quenmarsh::readTerrain(bytes, doc, {.onProgress = {}, .buildRows = false}).ok()) {
        state.SkipWithError("the file does not load");
        return;
    }
    for (auto _ : state) {
        auto result = quenmarsh::composeSave(bytes, doc);
        benchmark::DoNotOptimize(result.bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Each benchmark takes the file by its maker, so that a file is only built
// when a benchmark that needs it runs.
using File = const std::vector<std::uint8_t>& (*)();

void BM_Memcpy(benchmark::State& s, File file) {
    copyBytes(s, file());
}
void BM_MemcpyFreshBuffer(benchmark::State& s, File file) {
    copyBytesFresh(s, file());
}
void BM_Load(benchmark::State& s, File file) {
    load(s, file(), true);
}
void BM_LoadTablesOnly(benchmark::State& s, File file) {
    load(s, file(), false);
}
void BM_LoadFreshDocument(benchmark::State& s, File file) {
    loadFresh(s, file());
}
void BM_ComposeSave(benchmark::State& s, File file) {
    compose(s, file());
}

BENCHMARK_CAPTURE(BM_Memcpy, Large, largeSample)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, Large, largeSample)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadTablesOnly, Large, largeSample)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ComposeSave, Large, largeSample)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Memcpy, Stress, stressFile)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, Stress, stressFile)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadTablesOnly, Stress, stressFile)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ComposeSave, Stress, stressFile)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemcpyFreshBuffer, Stress, stressFile)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadFreshDocument, Stress, stressFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
