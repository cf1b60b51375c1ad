#include "user_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace quenmarsh::shell {

namespace {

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
    std::optional<QString> nonEmpty(const QString& path) {
        if (path.isEmpty())
            return std::nullopt;
        // Both dialogs start where the user last went.
        lastDir_ = QFileInfo(path).absolutePath();
        return path;
    }

    QString lastDir_;
};

} // namespace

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

} // namespace quenmarsh::shell
