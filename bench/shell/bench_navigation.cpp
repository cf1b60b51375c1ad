// SPDX-License-Identifier: MIT
// One Ctrl + wheel notch, from the event to the painted frame, in every
// drawing mode: on samples/large.psdl shown whole (Home, so every point is in
// view) and on a stress file at the capacities. Notches alternate in and out,
// so every one redraws the same amount.
//
// Run with QT_QPA_PLATFORM=offscreen (set here when the variable is empty).

#include "canvas_widget.h"
#include "fixed_dialogs.h"
#include "form1.h"
#include "terrain_generator.h"
#include "user_dialogs.h"
#include "window_bench_main.h"
#include "viewport_widget.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

using namespace quenmarsh;
using namespace quenmarsh::shell;
using quenmarsh::shell::bench::FixedDialogs;

namespace {

// Sends Ctrl + wheel events straight to the drawing widget and times each one together with the
// repaint that follows. BM_Notch opens the given file, clicks the button of the mode passed as
// range(0), presses Home, then alternates deltas of 120 and -120 so that the view does not drift
// over the iterations. The enumerators must stay consecutive, with PolygonPoints first and Cleared
// last: DenseRange runs between those two and the number is cast back to Mode.
enum Mode { PolygonPoints, VertexPoints, Polygons, Cleared };

const char* modeName(Mode m) {
    switch (m) {
    case PolygonPoints:
        return "polygon points";
    case VertexPoints:
        return "vertex points";
    case Polygons:
        return "polygons";
    case Cleared:
        return "cleared";
    }
    return "";
}

QString stressFile() {
    // Both statics last until the program exits, so the file is written once, on the first call,
    // and the directory is removed at the end. dir must come before path, whose initialiser writes
    // into it.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("stress.psdl"));
        const auto bytes = generateTerrain({50000, 2000, 40, 3, true});
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
            qFatal("cannot write the stress file");
        return p;
    }();
    return path;
}

void notch(Form1& form, int delta) {
    const QPointF at(form.OuterPict->width() / 2.0, form.OuterPict->height() / 2.0);
    // The pixel delta stays null and the angle delta carries the notch: Qt counts in eighths of a
    // degree, so 120 is 15 degrees, one step of a usual wheel.
    QWheelEvent e(at, form.OuterPict->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::ControlModifier, Qt::NoScrollPhase, false);
    // sendEvent returns only after the widget has handled the event, so the repaint below already
    // shows its effect.
    QApplication::sendEvent(form.OuterPict, &e);
    form.OuterPict->repaint();
}

void BM_Notch(benchmark::State& state, const QString& path) {
    const auto mode = static_cast<Mode>(state.range(0));
    Form1 form(std::make_unique<FixedDialogs>(path));
    form.show();
    QApplication::processEvents();
    form.openCommand();
    if (!form.documentLoaded()) {
        state.SkipWithError("the file did not load");
        return;
    }
    // The last branch takes Cleared, and would take a mode added without a branch of its own.
    QToolButton* button = mode == PolygonPoints  ? form.Command7
                          : mode == VertexPoints ? form.Command8
                          : mode == Polygons     ? form.Command4
                                                 : form.Command5;
    button->click();
    form.OuterPict->setFocus();
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QApplication::sendEvent(form.OuterPict, &home);
    // Handles events still queued from the set-up, so that the first timed notch does not pay for
    // them.
    QApplication::processEvents();

    int delta = 120;
    for (auto _ : state) {
        notch(form, delta);
        delta = -delta;
    }
    state.SetLabel(modeName(mode));
    state.counters["extent"] = form.viewExtent();
}

void BM_NotchLargeSample(benchmark::State& state) {
    BM_Notch(state, QStringLiteral(QUENMARSH_SAMPLES_DIR "/large.psdl"));
}
BENCHMARK(BM_NotchLargeSample)->DenseRange(PolygonPoints, Cleared)->Unit(benchmark::kMillisecond);

void BM_NotchStressFile(benchmark::State& state) {
    BM_Notch(state, stressFile());
}
// An even count pairs each notch with its opposite: four make two in each direction.
BENCHMARK(BM_NotchStressFile)
    ->DenseRange(PolygonPoints, Cleared)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

} // namespace

int main(int argc, char** argv) {
    return quenmarsh::shell::bench::runWindowBenchmarks(argc, argv);
}
