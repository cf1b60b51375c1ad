// SPDX-License-Identifier: MIT
// Run with QT_QPA_PLATFORM=offscreen (set here when the variable is empty).

#include "fixed_dialogs.h"
#include "form1.h"
#include "terrain_generator.h"
#include "user_dialogs.h"
#include "window_bench_main.h"
#include "vertex_list_model.h"

#include <QApplication>
#include <QFile>
#include <QListView>
#include <QListWidget>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

using namespace quenmarsh;
using namespace quenmarsh::shell;
using quenmarsh::shell::bench::FixedDialogs;

namespace {

// Times how long the window takes to show 50,000 vertex rows: through its own model-backed list,
// through a QListWidget laid over that list as a baseline, and as part of a whole Open of a
// generated file. The first two empty their list and repaint it with the clock stopped, so each
// iteration times a fill from empty plus the first paint. repaint() paints before it returns,
// which keeps the painting inside the timed span.
constexpr int kRows = 50000;

// The window's own vertex list: a count-driven model, uniform row heights.
void BM_List9FillAndFirstPaint(benchmark::State& state) {
    Form1 form(std::make_unique<FixedDialogs>(QString()));
    form.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        form.vertexRows()->clear();
        form.List9->repaint();
        state.ResumeTiming();

        form.vertexRows()->setVertexCount(kRows);
        form.List9->repaint();
    }
    state.counters["rows"] = form.List9->model()->rowCount();
}
BENCHMARK(BM_List9FillAndFirstPaint)->Unit(benchmark::kMillisecond);

// Baseline: the same rows as items of a QListWidget of the same size.
void BM_QListWidgetFillAndFirstPaint(benchmark::State& state) {
    Form1 form(std::make_unique<FixedDialogs>(QString()));
    form.show();
    // Declared after form, so it is destroyed first and leaves its parent; in the other order the
    // parent would delete an object on the stack.
    QListWidget list(form.List9->parentWidget());
    list.setGeometry(form.List9->geometry());
    list.setUniformItemSizes(true);
    list.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        list.clear();
        list.repaint();
        state.ResumeTiming();

        // Building the strings is timed too, since the items need every text up front; row 1
        // becomes 000001.
        QStringList rows;
        rows.reserve(kRows);
        for (int v = 1; v <= kRows; ++v)
            rows.append(QStringLiteral("%1").arg(v, 6, 10, QLatin1Char('0')));
        list.addItems(rows);
        list.repaint();
    }
    state.counters["rows"] = list.count();
}
BENCHMARK(BM_QListWidgetFillAndFirstPaint)->Unit(benchmark::kMillisecond);

// A whole Open of a file with 50,000 vertices, 2,000 polygons and 100
// textures, up to the first paint of the window.
void BM_OpenLargeFile(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.psdl"));
    const auto bytes = generateTerrain({kRows, 2000, 100, 3, false});
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()))
        qFatal("cannot write the benchmark file");
    // Closing flushes what QFile still buffers, so the window finds the whole file on disk.
    f.close();

    Form1 form(std::make_unique<FixedDialogs>(path));
    form.show();
    QApplication::processEvents();
    for (auto _ : state) {
        // The path comes from FixedDialogs at once, so no waiting for a dialog is timed. From the
        // second pass on, a document is already open.
        form.openCommand();
        form.repaint();
    }
    // Tested after the loop to stay out of the timing.
    if (!form.documentLoaded() || form.List9->model()->rowCount() != kRows)
        state.SkipWithError("the file did not load");
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_OpenLargeFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return quenmarsh::shell::bench::runWindowBenchmarks(argc, argv);
}
