// SPDX-License-Identifier: MIT
#include "user_dialogs.h"

#include "coordinate_dialog.h"

#include <QFileDialog>
#include <QMessageBox>

namespace quenmarsh::shell {

namespace {

// Runs the modal dialogs and turns each outcome into a plain value, with an empty optional or
// Cancel standing for a user who backs out. The two file choosers share one remembered directory.
// The message boxes are built by free functions and run by their callers, so a box can be made and
// examined without blocking.
const QString kFilter = QStringLiteral("*.psdl");

class QtDialogs final : public UserDialogs {
public:
    std::optional<QString> chooseOpenPath(QWidget* parent) override {
        return nonEmpty(
            QFileDialog::getOpenFileName(parent, QStringLiteral("Open"), lastDir_, kFilter));
    }

    std::optional<QString> chooseSavePath(QWidget* parent) override {
        return nonEmpty(
            QFileDialog::getSaveFileName(parent, QStringLiteral("Save As"), lastDir_, kFilter));
    }

    void tell(QWidget* parent, const QString& title, const QString& text) override {
        makeMessageBox(parent, title, text)->exec();
    }

private:
    // Qt's file dialogs return an empty string on cancel. That becomes nullopt here and leaves
    // lastDir_ alone, so cancelling keeps the remembered directory.
    std::optional<QString> nonEmpty(const QString& path) {
        if (path.isEmpty())
            return std::nullopt;
        // Both dialogs start where the user last went.
        lastDir_ = QFileInfo(path).absolutePath();
        return path;
    }

    // Lasts only as long as this object; an accepted path from either chooser replaces it.
    QString lastDir_;
};

} // namespace

SaveAnswer UserDialogs::askToSaveChanges(QWidget* parent, const QString& title,
                                         const QString& name) {
    const auto box = makeSaveChangesBox(parent, title, name);
    box->exec();
    // Only a press on Save or Discard is matched by name below; any other value, including the one
    // for no button at all, ends as Cancel.
    const auto pressed = box->standardButton(box->clickedButton());
    if (pressed == QMessageBox::Save)
        return SaveAnswer::Save;
    if (pressed == QMessageBox::Discard)
        return SaveAnswer::Discard;
    return SaveAnswer::Cancel; // Cancel, Escape or the frame's close button
}

std::optional<VertexCoordinates> UserDialogs::askCoordinates(QWidget* parent, std::int32_t vertex,
                                                             const VertexCoordinates& present) {
    CoordinateDialog dialog(parent, vertex, present);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.coordinates();
}

std::unique_ptr<UserDialogs> makeQtDialogs() {
    return std::make_unique<QtDialogs>();
}

std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const QString& title,
                                            const QString& text) {
    auto box =
        std::make_unique<QMessageBox>(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    return box;
}

std::unique_ptr<QMessageBox> makeSaveChangesBox(QWidget* parent, const QString& title,
                                                const QString& name) {
    // With a single arg() call, a "%1" inside the name itself is not replaced in turn.
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Question, title, QStringLiteral("Save changes to %1?").arg(name),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    // Left to guess the format, Qt could take a name such as "<b>x</b>" for rich text and hide its
    // tags.
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::Save);
    box->setEscapeButton(QMessageBox::Cancel);
    return box;
}

} // namespace quenmarsh::shell
