// SPDX-License-Identifier: MIT
#pragma once

// The modal windows a command may raise: the file chooser and the message box.
// Commands reach them only through this interface, so a test can answer them
// from a script instead of blocking on a real modal window.

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QMessageBox;
class QWidget;

namespace quenmarsh::shell {

// The answers to "Save changes to NAME?".
enum class SaveAnswer { Save, Discard, Cancel };

// A vertex's whole-number coordinates as the coordinates dialog shows them.
struct VertexCoordinates {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    friend bool operator==(const VertexCoordinates&, const VertexCoordinates&) = default;
};

class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // The terrain file to open, or nothing when the user cancels.
    virtual std::optional<QString> chooseOpenPath(QWidget* parent) = 0;
    // Where to save, or nothing when the user cancels.
    virtual std::optional<QString> chooseSavePath(QWidget* parent) = 0;
    // Tells the user something went wrong; returns once the user has read it.
    virtual void tell(QWidget* parent, const QString& title, const QString& text) = 0;

    // Asks "Save changes to NAME?" before edits that no save holds are
    // dropped. The real question box unless a subclass answers otherwise.
    virtual SaveAnswer askToSaveChanges(QWidget* parent, const QString& title, const QString& name);
    // The coordinates dialog for `vertex`, starting at `present`: what the
    // user typed, or nothing when the user cancels. The real dialog unless a
    // subclass answers otherwise.
    virtual std::optional<VertexCoordinates> askCoordinates(QWidget* parent, std::int32_t vertex,
                                                            const VertexCoordinates& present);
};

// The real thing: QFileDialog with the filter "*.psdl" and a QMessageBox.
std::unique_ptr<UserDialogs> makeQtDialogs();

// The message box tell() shows. Its text is plain: paths and names from files
// may hold '<' and '&', and must read exactly as they are.
std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const QString& title,
                                            const QString& text);

// The box askToSaveChanges() shows: "Save changes to NAME?" with Save, Discard
// and Cancel; Save is the default button, Escape cancels.
std::unique_ptr<QMessageBox> makeSaveChangesBox(QWidget* parent, const QString& title,
                                                const QString& name);

} // namespace quenmarsh::shell
