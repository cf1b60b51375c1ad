#pragma once

// The modal windows a command may raise: the file chooser and the message box.
// Commands reach them only through this interface, so a test can answer them
// from a script instead of blocking on a real modal window.

#include <QString>

#include <memory>
#include <optional>

class QMessageBox;
class QWidget;

namespace quenmarsh::shell {

class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // The terrain file to open, or nothing when the user cancels.
    virtual std::optional<QString> chooseOpenPath(QWidget* parent) = 0;
    // Where to save, or nothing when the user cancels.
    virtual std::optional<QString> chooseSavePath(QWidget* parent) = 0;
    // Tells the user something went wrong; returns once the user has read it.
    virtual void tell(QWidget* parent, const QString& title, const QString& text) = 0;
};

// The real thing: QFileDialog with the filter "*.psdl" and a QMessageBox.
std::unique_ptr<UserDialogs> makeQtDialogs();

// The message box tell() shows. Its text is plain: paths and names from files
// may hold '<' and '&', and must read exactly as they are.
std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const QString& title,
                                            const QString& text);

} // namespace quenmarsh::shell
