// SPDX-License-Identifier: MIT
#include "coordinate_dialog.h"

#include "vertex_editing.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace quenmarsh::shell {

// Builds one validated line edit per axis and keeps the starting numbers in present_, which later
// serves both as an exception to the range check and as a fallback when text is read back. Each
// text change runs updateOk(), which asks acceptable() about the three fields and switches OK. The
// dialog writes nothing to the document itself: the caller reads coordinates() after acceptance.
CoordinateDialog::CoordinateDialog(QWidget* parent, std::int32_t vertex,
                                   const VertexCoordinates& present)
    : QDialog(parent), present_{present.x, present.y, present.z} {
    setObjectName(QStringLiteral("coordinateDialog"));
    setWindowTitle(QStringLiteral("Vertex %1").arg(vertex));

    // Has no parent yet; addLayout() below hands it to the dialog's layout, which then owns it.
    auto* form = new QFormLayout;
    const char* const names[] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis) {
        auto* f = new QLineEdit(QString::number(present_[static_cast<std::size_t>(axis)]), this);
        f->setObjectName(QString::fromLatin1(names[axis]));
        // Plain digits with an optional sign, whatever the user's locale: no
        // group separators that could be read two ways.
        auto* digits = new QIntValidator(-editing::kLargestExactCoordinate,
                                         editing::kLargestExactCoordinate, f);
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        digits->setLocale(c);
        f->setValidator(digits);
        f->setAlignment(Qt::AlignRight);
        // Connected after the field got its text, because updateOk() reads all three fields and
        // buttons_, which is still null during this loop.
        connect(f, &QLineEdit::textChanged, this, &CoordinateDialog::updateOk);
        form->addRow(QStringLiteral("%1:").arg(QLatin1String(names[axis])), f);
        fields_[static_cast<std::size_t>(axis)] = f;
    }
    fields_[0]->selectAll();

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons_);
    updateOk();
}

// With a present value of 20000000, that exact text passes although the validator refuses it,
// while 20000001 fails; an empty field or a lone minus sign fails too.
bool CoordinateDialog::acceptable(int axis) const {
    const QLineEdit* f = field(axis);
    // A present value beyond the range stays as it is; anything typed must
    // be a whole number the validator takes in full.
    return f->hasAcceptableInput() ||
           f->text() == QString::number(present_[static_cast<std::size_t>(axis)]);
}

void CoordinateDialog::updateOk() {
    bool ok = true;
    for (int axis = 0; axis < 3; ++axis)
        ok = ok && acceptable(axis);
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(ok);
}

VertexCoordinates CoordinateDialog::coordinates() const {
    std::array<std::int32_t, 3> v{};
    for (int axis = 0; axis < 3; ++axis) {
        const auto a = static_cast<std::size_t>(axis);
        bool ok = false;
        // Text that is no 32-bit integer, such as an empty field, leaves ok false and yields the
        // present value for that axis.
        const int typed = QLocale::c().toInt(field(axis)->text(), &ok);
        v[a] = ok ? typed : present_[a];
    }
    return {v[0], v[1], v[2]};
}

} // namespace quenmarsh::shell
