// SPDX-License-Identifier: MIT
#pragma once

// The main of a window benchmark: the offscreen platform unless another is
// asked for, a widgets application, then the registered benchmarks.

#include <QApplication>

#include <benchmark/benchmark.h>

namespace quenmarsh::shell::bench {

inline int runWindowBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace quenmarsh::shell::bench
