// One Open of a terrain file in the editor's window, as a user makes it: the
// time from the file dialog's answer to the first painted frame, then the
// window keeps the document until the program ends. Run it under
// `/usr/bin/time -v` for the peak memory of the editor holding the file.
// QT_QPA_PLATFORM=offscreen is set when the variable is empty.

#include "form1.h"
#include "user_dialogs.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <memory>
#include <optional>

using namespace quenmarsh::shell;

namespace {

class FixedDialogs final : public UserDialogs {
public:
    explicit FixedDialogs(QString path) : path_(std::move(path)) {}
    std::optional<QString> chooseOpenPath(QWidget*) override { return path_; }
    std::optional<QString> chooseSavePath(QWidget*) override { return std::nullopt; }
    void tell(QWidget*, const QString&, const QString& text) override {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }

private:
    QString path_;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: open_file_once FILE\n");
        return 2;
    }
    Form1 form(std::make_unique<FixedDialogs>(QString::fromLocal8Bit(argv[1])));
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
