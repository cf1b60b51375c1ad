// SPDX-License-Identifier: MIT
// Names from files and paths are text, never markup: a texture called
// "<img src=x>" or a folder called "<b>" must read exactly so wherever the
// window shows it, and must not turn into a picture or bold type.

#include "robust_support.h"

#include "canvas_widget.h"
#include "form1.h"
#include "shell_test_support.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace robust;
using quenmarsh::shell::Form1;
using quenmarsh::shell::testing::ScriptedDialogs;
using quenmarsh::shell::testing::TerrainBytes;

namespace {

// Whether Qt would lay this text out as markup where it shows it.
bool readAsMarkup(const QString& text, Qt::TextFormat format) {
    return format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
}

// Every label, tool tip and list row of the window and its children that
// holds a piece of `marked` is shown as plain text.
void expectPlain(const QWidget& top, const QStringList& marked, std::vector<std::string>& seen) {
    const auto holdsMarked = [&](const QString& text) {
        for (const QString& m : marked)
            if (text.contains(m))
                return true;
        return false;
    };
    const auto where = [](const QObject* o) { return o->objectName().toStdString(); };
    QList<QWidget*> all = top.findChildren<QWidget*>();
    all.prepend(const_cast<QWidget*>(&top));
    for (const QWidget* w : all) {
        if (holdsMarked(w->toolTip())) {
            seen.push_back(where(w) + " tool tip");
            // A tool tip that looks like markup is shown as markup.
            EXPECT_FALSE(Qt::mightBeRichText(w->toolTip())) << where(w);
        }
        if (const auto* label = qobject_cast<const QLabel*>(w);
            label && holdsMarked(label->text())) {
            seen.push_back(where(w) + " text");
            EXPECT_FALSE(readAsMarkup(label->text(), label->textFormat())) << where(w);
        }
        if (const auto* view = qobject_cast<const QAbstractItemView*>(w); view && view->model()) {
            const QAbstractItemModel* m = view->model();
            for (int r = 0; r < m->rowCount(); ++r) {
                const QModelIndex i = m->index(r, 0);
                if (holdsMarked(i.data().toString()))
                    seen.push_back(where(w) + " row");
                const QString tip = i.data(Qt::ToolTipRole).toString();
                if (holdsMarked(tip)) {
                    EXPECT_FALSE(Qt::mightBeRichText(tip)) << where(w) << " row " << r;
                }
            }
        }
    }
}

TEST(PlainText, MarkupInNamesAndPathsIsShownLiterally) {
    const QString img = QStringLiteral("<img src=x.png>");
    const QString amp = QStringLiteral("&amp;");
    const QString bold = QStringLiteral("<b>bold</b>");
    QTemporaryDir dir;
    const QString folder = dir.filePath(bold + QStringLiteral(" &amp; <i>"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/") + img + QStringLiteral(".psdl");
    ASSERT_TRUE(writeAll(path, TerrainBytes::build({{1, 2, 3}, {4, 5, 6}, {-7, 0, 9}}, 1,
                                                   {img.toStdString(), amp.toStdString()},
                                                   {{{0, 1, 2}, {2, 1}}})));

    auto scripted = std::make_unique<ScriptedDialogs>();
    ScriptedDialogs& dialogs = *scripted;
    Form1 form(std::move(scripted));
    form.show();
    dialogs.openAnswers.push_back(path);
    form.openCommand();
    ASSERT_TRUE(form.documentLoaded()) << dialogs.messages.join('\n').toStdString();

    // Everything that shows a name or a path: the lists, a pick, the
    // developer panels, the caption, and a failed save's message.
    form.Combo1->setCurrentIndex(0);
    form.polygonPick();
    form.List5->setCurrentRow(form.List5->count() - 1);
    form.rowPick();
    form.developerToggle();
    const QString badDest = folder + QStringLiteral("/missing <b>/") + img;
    dialogs.saveAnswers.push_back(badDest);
    form.saveCommand();

    EXPECT_EQ(quenmarsh::shell::testing::rows(form.List7->model()),
              (QStringList{QStringLiteral("1 : ") + img, QStringLiteral("2 : ") + amp}));
    EXPECT_EQ(form.caption(), QStringLiteral("Quenmarsh [ ") + path + QStringLiteral(" ] "));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains(QDir::toNativeSeparators(badDest)))
        << dialogs.messages[0].toStdString();
    const auto box = quenmarsh::shell::makeMessageBox(&form, form.titleText(), dialogs.messages[0]);
    EXPECT_FALSE(readAsMarkup(box->text(), box->textFormat()));

    std::vector<std::string> seen;
    expectPlain(form, {img, amp, bold}, seen);
    // The sweep did look at the texture rows.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "List7 row"), seen.end());
}

} // namespace
