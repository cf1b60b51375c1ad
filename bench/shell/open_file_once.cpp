// SPDX-License-Identifier: MIT
// One Open of a terrain file in the editor's window, as a user makes it: the
// time from the file dialog's answer to the first painted frame, then the
// window keeps the document until the program ends. Run it under
// `/usr/bin/time -v` for the peak memory of the editor holding the file.
// QT_QPA_PLATFORM=offscreen is set when the variable is empty.

#include "fixed_dialogs.h"
#include "form1.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <memory>

using namespace quenmarsh::shell;
using quenmarsh::shell::bench::FixedDialogs;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: open_file_once FILE\n");
        return 2;
    }
    Form1 form(std::make_unique<FixedDialogs>(QString::fromLocal8Bit(argv[1]),
                                              FixedDialogs::OnMessage::Print));
    form.show();
    QApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    form.openCommand(); // the scripted dialog answers at once
    form.repaint();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (!form.documentLoaded())
        return 1;
    std::printf("open to first frame: %.1f ms\n", ms);
    return 0;
}
