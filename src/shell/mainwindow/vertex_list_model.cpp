// SPDX-License-Identifier: MIT
#include "vertex_list_model.h"

#include "psdl_reader.h"

#include <algorithm>

namespace quenmarsh::shell {

// Serves the vertex list from a single number, making each row's text on request, so a changed
// count needs only a model reset.
void VertexListModel::setVertexCount(int count) {
    count = std::max(count, 0);
    if (count == count_)
        return;
    beginResetModel();
    count_ = count;
    endResetModel();
}

int VertexListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

QVariant VertexListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= count_)
        return {};
    // Rows count from 0 and vertices from 1, so row 0 shows vertex 1.
    return QString::fromLatin1(vertexRowText(index.row() + 1));
}

} // namespace quenmarsh::shell
