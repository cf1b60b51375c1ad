// SPDX-License-Identifier: MIT
#pragma once

// The small dialog that puts a vertex at coordinates the user types: three
// fields X, Y and Z for whole numbers of magnitude at most 16,777,216, the
// largest range a saved 32-bit real holds exactly. The fields start at the
// vertex's present values; one of those may lie beyond that range (a file can
// hold any real), and is then accepted as long as it is left as it is. OK is
// enabled only while every field holds a number it accepts.

#include "user_dialogs.h"

#include <QDialog>

#include <array>
#include <cstdint>

class QDialogButtonBox;
class QLineEdit;

namespace quenmarsh::shell {

class CoordinateDialog final : public QDialog {
    Q_OBJECT
public:
    CoordinateDialog(QWidget* parent, std::int32_t vertex, const VertexCoordinates& present);

    // The three fields, objectNames "X", "Y" and "Z".
    QLineEdit* field(int axis) const { return fields_[static_cast<std::size_t>(axis)]; }
    QDialogButtonBox* buttons() const { return buttons_; }

    // What OK writes; only meaningful while OK is enabled.
    VertexCoordinates coordinates() const;

private:
    bool acceptable(int axis) const;
    void updateOk();

    std::array<QLineEdit*, 3> fields_{};
    std::array<std::int32_t, 3> present_{};
    QDialogButtonBox* buttons_ = nullptr;
};

} // namespace quenmarsh::shell
