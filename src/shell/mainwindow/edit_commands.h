// SPDX-License-Identifier: MIT
#pragma once

// One step of the main window's undo history: an edit of one vertex's
// coordinates by a drop, a height button or the coordinates dialog.
//
// The edit itself runs through its own core function (drop, heightStep,
// setVertex) before the step is pushed, so pushing does not run it a second
// time. Undo and redo then write back the exact numbers the edit found and
// left, through `write`: an undo restores the whole numbers the tables held,
// whatever reals the file has behind them.

#include "vertex_editing.h"

#include <QString>
#include <QUndoCommand>

#include <cstdint>
#include <functional>

namespace quenmarsh::shell {

class VertexStep final : public QUndoCommand {
public:
    using Write = std::function<void(std::int32_t vertex, const editing::VertexValues& values)>;

    VertexStep(const QString& text, const editing::VertexChange& change, Write write);

    void undo() override;
    void redo() override;

private:
    editing::VertexChange change_;
    Write write_;
    bool alreadyDone_ = true;
};

} // namespace quenmarsh::shell
