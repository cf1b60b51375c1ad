// SPDX-License-Identifier: MIT
#include "edit_commands.h"

#include <utility>

namespace quenmarsh::shell {

VertexStep::VertexStep(const QString& text, const editing::VertexChange& change, Write write)
    : QUndoCommand(text), change_(change), write_(std::move(write)) {}

void VertexStep::undo() {
    write_(change_.vertex, change_.before);
}

void VertexStep::redo() {
    // QUndoStack::push() redoes the step it is given; the edit has run by then.
    if (std::exchange(alreadyDone_, false))
        return;
    write_(change_.vertex, change_.after);
}

} // namespace quenmarsh::shell
