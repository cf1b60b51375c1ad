// SPDX-License-Identifier: MIT
#pragma once

// The rows of the vertex list: "000001" up to the vertex count. A file may
// hold 50,000 vertices, so the rows are made when the view asks for them
// instead of being stored as 50,000 items.

#include <QAbstractListModel>

namespace quenmarsh::shell {

class VertexListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Rows for vertex numbers 1..count (none when count <= 0).
    void setVertexCount(int count);
    void clear() { setVertexCount(0); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    int count_ = 0;
};

} // namespace quenmarsh::shell
