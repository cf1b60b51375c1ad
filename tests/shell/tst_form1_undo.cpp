// SPDX-License-Identifier: MIT
// Edits the user can trust: undo and redo of every change to the vertex
// tables, the question before unsaved edits are dropped, the coordinates
// dialog, edits of a vertex no file holds, the polygon selector after a return
// from About or Help, and where the marker's drag preview puts the vertex.

#include "canvas_widget.h"
#include "coordinate_dialog.h"
#include "form1.h"
#include "psdl_reader.h"
#include "shell_test_support.h"
#include "viewport_widget.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDrag>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

#include <cmath>

using namespace quenmarsh;
using namespace quenmarsh::shell;
using namespace quenmarsh::shell::testing;

namespace {

// Six vertices whose reals are mostly not whole (x, z, y as stored), so the
// tables hold rounded numbers a save writes back. Polygon 1 is vertices 1, 4,
// 5 and 2; polygon 2 names vertex 3, vertex 0 (stored index -1) and vertex 31,
// which the file does not have; polygon 5 is vertices 6, 3, 1 and 4.
QByteArray fixture() {
    return TerrainBytes::build({{100.5f, 2.5f, -200.25f},
                                {-300.75f, 0.5f, 150.5f},
                                {250, -2, 300},
                                {-37.5f, 3.5f, -41},
                                {1234.25f, 9, -777.5f},
                                {10, 1, 20}},
                               2, {"road"},
                               {{{0, 3, 4, 1}, {}},
                                {{2, -1, 30}, {}},
                                {{0, 1, 2}, {}},
                                {{3, 4, 5}, {}},
                                {{5, 2, 0, 3}, {}}});
}

// A key pressed with the focus on `on`, as the user presses it.
void key(QWidget* on, Qt::Key k, Qt::KeyboardModifiers mods = {}) {
    on->setFocus();
    QCOMPARE(QApplication::focusWidget(), on);
    QTest::keyClick(on, k, mods);
}

void undoKey(Form1& f) {
    key(f.OuterPict, Qt::Key_Z, Qt::ControlModifier);
}

// The pixel a world point is drawn on at the present extent.
QPoint drawnPixel(const Form1& f, int x, int y) {
    const double half = f.viewExtent() / 2.0;
    const QPointF p = f.InnerPict->toPixels(QPointF(x + half, y + half));
    return QPoint(int(std::lround(p.x())), int(std::lround(p.y())));
}

// The world unit a release on canvas pixel `px` writes.
int worldAt(const Form1& f, double canvasPixel, bool vertical) {
    const QPointF c = f.InnerPict->toCanvas(
        QPointF(std::floor(canvasPixel) + 0.5, std::floor(canvasPixel) + 0.5));
    const double along = vertical ? c.y() : c.x();
    return int(std::floor(double(float(along)) - f.viewExtent() / 2.0));
}

struct Shown {
    QString label8, x, y, z, toolTip;
    QPoint marker;
    bool operator==(const Shown&) const = default;
};

Shown shown(const Form1& f) {
    return {f.Label8->text(),
            f.Text1->text(),
            f.Text2->text(),
            f.Text3->text(),
            f.InnerPict->marker()->toolTip(),
            f.InnerPict->marker()->pos()};
}

// What a pick of vertex v at row `row` of List5 shows.
Shown pickOf(const Form1& f, std::int32_t v, const QString& label8) {
    const TerrainDocument& d = f.document();
    return {label8,
            QString::number(d.x(v)),
            QString::number(d.y(v)),
            QString::number(d.z(v)),
            QStringLiteral("X: %1  Y: %2  Z: %3").arg(d.x(v)).arg(d.y(v)).arg(d.z(v)),
            drawnPixel(f, d.x(v), d.y(v))};
}

char* toString(const Shown& s) {
    return QTest::toString(QStringLiteral("%1 | %2 %3 %4 | %5 | %6,%7")
                               .arg(s.label8, s.x, s.y, s.z, s.toolTip)
                               .arg(s.marker.x())
                               .arg(s.marker.y()));
}

} // namespace

class Form1UndoTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void undoAndRedoOfEachEdit_data();
    void undoAndRedoOfEachEdit();
    void aNewEditDropsTheRedoStepsAndClearallEndsTheHistory();
    void cleanStateMarksTheLastSave();
    void undoKeysAndThePolygonDataList();
    void unsavedEditsQuestion_data();
    void unsavedEditsQuestion();
    void editOfAVertexNoFileHoldsChangesNothing_data();
    void editOfAVertexNoFileHoldsChangesNothing();
    void coordinatesDialog_data();
    void coordinatesDialog();
    void coordinatesDialogNeedsAPickedVertex();
    void coordinateDialogFields();
    void saveChangesBox();
    void returnFromAboutOrHelpKeepsThePolygon_data();
    void returnFromAboutOrHelpKeepsThePolygon();
    void dragPreviewTipIsWhereTheDropPutsTheVertex_data();
    void dragPreviewTipIsWhereTheDropPutsTheVertex();

private:
    ScriptedWindow opened() { return openedScriptedWindow(path_); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    // Saves through the Save command; the saved bytes.
    QByteArray save(ScriptedWindow& w, const QString& name) {
        w.dialogs->saveAnswers.push_back(file(name));
        if (!w.form->saveCommand())
            return {};
        return readFile(file(name));
    }

    QTemporaryDir settingsDir_;
    QTemporaryDir dir_;
    QString path_;
};

void Form1UndoTest::initTestCase() {
    isolateSettings(settingsDir_);
    path_ = file(QStringLiteral("undo.psdl"));
    QVERIFY(writeFile(path_, fixture()));
}

void Form1UndoTest::undoAndRedoOfEachEdit_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QKeyCombination>("redoKey");
    QTest::newRow("drop") << "drop" << (Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    QTest::newRow("height up") << "up" << (Qt::CTRL | Qt::Key_Y);
    QTest::newRow("height down") << "down" << (Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    QTest::newRow("typed coordinates") << "typed" << (Qt::CTRL | Qt::Key_Y);
}

// Undo puts back exactly the numbers the tables held, so the save after it is
// the unedited save byte for byte; redo puts the step's numbers back. Either
// way the fields and the marker show the vertex as a pick of it does, and
// nothing is drawn.
void Form1UndoTest::undoAndRedoOfEachEdit() {
    QFETCH(QString, edit);
    QFETCH(QKeyCombination, redoKey);
    ScriptedWindow w = opened();
    Form1& f = *w.form;
    const QByteArray unedited = save(w, QStringLiteral("unedited.psdl"));
    QVERIFY(!unedited.isEmpty());

    pickPolygon(f, 1);
    clickRow(f.List5, 1); // vertex 4, -37.5 3.5 -41 in the file
    const std::int32_t v = 4;
    QCOMPARE(f.selection().selectedVertex, double(v));
    const TerrainDocument before = f.document();
    const Shown picked = shown(f);
    QCOMPARE(picked, pickOf(f, v, QStringLiteral("2")));
    const std::size_t lines = f.InnerPict->model().displayList().lineCount();

    if (edit == QLatin1String("drop")) {
        dropMarkerOn(f, picked.marker + QPoint(30, 20));
    } else if (edit == QLatin1String("up")) {
        f.Command2->click();
    } else if (edit == QLatin1String("down")) {
        f.Command6->click();
    } else {
        w.dialogs->coordinateAnswers.push_back(VertexCoordinates{-1234, 420, 16777216});
        key(f.OuterPict, Qt::Key_F2);
    }
    const TerrainDocument after = f.document();
    QVERIFY(!(after == before));
    QVERIFY(f.hasUnsavedEdits());
    const QByteArray edited = save(w, QStringLiteral("edited.psdl"));
    QVERIFY(!edited.isEmpty() && edited != unedited);

    undoKey(f);
    QVERIFY(f.document() == before);
    QCOMPARE(shown(f), picked);
    QCOMPARE(f.selection().selectedVertex, double(v));
    QCOMPARE(save(w, QStringLiteral("undone.psdl")), unedited);

    key(f.OuterPict, redoKey.key(), redoKey.keyboardModifiers());
    QVERIFY(f.document() == after);
    QCOMPARE(shown(f), pickOf(f, v, QStringLiteral("2")));
    QCOMPARE(save(w, QStringLiteral("redone.psdl")), edited);

    // Neither drew anything.
    QCOMPARE(f.InnerPict->model().displayList().lineCount(), lines);
    QVERIFY(w.dialogs->messages.isEmpty());
}

void Form1UndoTest::aNewEditDropsTheRedoStepsAndClearallEndsTheHistory() {
    ScriptedWindow w = opened();
    Form1& f = *w.form;
    const QByteArray unedited = save(w, QStringLiteral("unedited.psdl"));
    const TerrainDocument before = f.document();
    pickPolygon(f, 1);
    clickRow(f.List5, 2); // vertex 5
    f.Command2->click();
    dropMarkerOn(f, f.InnerPict->marker()->pos() + QPoint(-12, 9));
    // A vertex list pick, then its coordinates typed.
    clickRow(f.List9, 5);
    w.dialogs->coordinateAnswers.push_back(VertexCoordinates{1, 2, 3});
    key(f.OuterPict, Qt::Key_Return);
    QCOMPARE(f.document().z(6), 3);
    QCOMPARE(f.undoStack()->count(), 3);

    undoKey(f);
    QVERIFY(f.undoStack()->canRedo());
    // Shown as the vertex list pick of vertex 6 shows it.
    QCOMPARE(shown(f), pickOf(f, 6, QStringLiteral("6")));
    f.Command6->click(); // on List5's row: vertex 5
    QVERIFY(!f.undoStack()->canRedo());
    QCOMPARE(f.undoStack()->count(), 3);
    for (int i = 0; i < 3; ++i)
        undoKey(f);
    QVERIFY(f.document() == before);
    QCOMPARE(save(w, QStringLiteral("undone.psdl")), unedited);

    key(f.OuterPict, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(f.hasUnsavedEdits());
    w.dialogs->saveChangesAnswers.push_back(SaveAnswer::Discard);
    f.new_->trigger();
    QVERIFY(!f.documentLoaded());
    QCOMPARE(f.undoStack()->count(), 0);
    QVERIFY(!f.undoAction()->isEnabled() && !f.redoAction()->isEnabled());
    QVERIFY(!f.hasUnsavedEdits());
}

void Form1UndoTest::cleanStateMarksTheLastSave() {
    ScriptedWindow w = opened();
    Form1& f = *w.form;
    QVERIFY(!f.hasUnsavedEdits());
    pickPolygon(f, 1);
    clickRow(f.List5, 0);
    f.Command2->click();
    QVERIFY(f.hasUnsavedEdits());

    // A cancelled or failed save holds nothing.
    w.dialogs->saveAnswers.push_back(QString());
    QVERIFY(!f.saveCommand());
    QVERIFY(f.hasUnsavedEdits());
    w.dialogs->saveAnswers.push_back(file(QStringLiteral("no such dir/x.psdl")));
    QVERIFY(!f.saveCommand());
    QCOMPARE(w.dialogs->messages.size(), 1);
    QVERIFY(f.hasUnsavedEdits());

    QVERIFY(!save(w, QStringLiteral("clean.psdl")).isEmpty());
    QVERIFY(!f.hasUnsavedEdits());
    undoKey(f);
    QVERIFY(f.hasUnsavedEdits());
    key(f.OuterPict, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(!f.hasUnsavedEdits());
    // A step undone back to the save is no unsaved edit.
    f.Command6->click();
    QVERIFY(f.hasUnsavedEdits());
    undoKey(f);
    QVERIFY(!f.hasUnsavedEdits());
    // A drop that writes the numbers the vertex has is no edit at all.
    dropMarkerOn(f, f.InnerPict->marker()->pos());
    QVERIFY(!f.hasUnsavedEdits());
    QVERIFY(f.undoStack()->canRedo());
}

// Ctrl+Z undoes wherever no control takes the key itself. In the polygon
// data list every key press belongs to the access code.
void Form1UndoTest::undoKeysAndThePolygonDataList() {
    ScriptedWindow w = opened();
    Form1& f = *w.form;
    pickPolygon(f, 1);
    clickRow(f.List5, 0);
    const std::int32_t z = f.document().z(1);
    f.Command2->click();
    QCOMPARE(f.document().z(1), z + 1);

    QTest::keyClicks(f.List5, QStringLiteral("kt83"));
    key(f.List5, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.document().z(1), z + 1);
    QVERIFY(f.undoStack()->canUndo());
    // The key went to the access code and broke it off: "1" completes nothing.
    QTest::keyClicks(f.List5, QStringLiteral("1"));
    QVERIFY(f.List2->isHidden());
    QVERIFY(f.Command16->isHidden());

    key(f.List9, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.document().z(1), z);
}

void Form1UndoTest::unsavedEditsQuestion_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("goesOn");
    const struct {
        const char* answer;
        bool goesOn;
    } answers[] = {{"no edits", true},        {"edit undone", true}, {"Save", true},
                   {"Save cancelled", false}, {"Save fails", false}, {"Discard", true},
                   {"Cancel", false}};
    for (const char* command : {"New", "Open", "Exit", "close"})
        for (const auto& a : answers)
            QTest::addRow("%s, %s", command, a.answer) << command << a.answer << a.goesOn;
}

void Form1UndoTest::unsavedEditsQuestion() {
    QFETCH(QString, command);
    QFETCH(QString, answer);
    QFETCH(bool, goesOn);
    const QString other = file(QStringLiteral("other.psdl"));
    QVERIFY(writeFile(other, TerrainBytes::build({{1, 2, 3}}, 0, {}, {})));
    const QString saved = file(QStringLiteral("answered.psdl"));
    QFile::remove(saved);

    ScriptedWindow w = opened();
    Form1& f = *w.form;
    pickPolygon(f, 1);
    clickRow(f.List5, 0);
    const std::int32_t z = f.document().z(1);
    const bool edits = answer != QLatin1String("no edits");
    if (edits)
        f.Command2->click();
    if (answer == QLatin1String("edit undone"))
        undoKey(f);
    const bool asked = edits && answer != QLatin1String("edit undone");

    if (answer == QLatin1String("Save")) {
        w.dialogs->saveChangesAnswers.push_back(SaveAnswer::Save);
        w.dialogs->saveAnswers.push_back(saved);
    } else if (answer == QLatin1String("Save cancelled")) {
        w.dialogs->saveChangesAnswers.push_back(SaveAnswer::Save);
        w.dialogs->saveAnswers.push_back(QString());
    } else if (answer == QLatin1String("Save fails")) {
        w.dialogs->saveChangesAnswers.push_back(SaveAnswer::Save);
        w.dialogs->saveAnswers.push_back(file(QStringLiteral("no such dir/x.psdl")));
    } else if (answer == QLatin1String("Discard")) {
        w.dialogs->saveChangesAnswers.push_back(SaveAnswer::Discard);
    } else if (answer == QLatin1String("Cancel")) {
        w.dialogs->saveChangesAnswers.push_back(SaveAnswer::Cancel);
    }
    w.dialogs->openAnswers.push_back(other);
    const QString caption = f.caption();

    bool closed = false;
    if (command == QLatin1String("New"))
        f.new_->trigger();
    else if (command == QLatin1String("Open"))
        f.loadfile->trigger();
    else if (command == QLatin1String("Exit"))
        f.exit->trigger();
    else
        closed = f.close();

    QCOMPARE(w.dialogs->saveChangesAsked,
             asked ? QStringList{QStringLiteral("undo.psdl")} : QStringList{});
    QVERIFY(w.dialogs->saveChangesAnswers.empty());
    QCOMPARE(QFile::exists(saved), answer == QLatin1String("Save"));
    if (answer == QLatin1String("Save")) {
        TerrainDocument written;
        const QByteArray bytes = readFile(saved);
        QVERIFY(readTerrain({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                             std::size_t(bytes.size())},
                            written)
                    .ok());
        QCOMPARE(written.z(1), z + 1);
    }

    if (!goesOn) {
        // Everything as it was: the document, its edit, the window.
        QVERIFY(f.documentLoaded());
        QVERIFY(f.isVisible());
        QVERIFY(!closed);
        QCOMPARE(f.document().z(1), z + 1);
        QVERIFY(f.hasUnsavedEdits());
        QCOMPARE(f.caption(), caption);
        QCOMPARE(w.dialogs->openAsked, 1);
        QCOMPARE(f.List5->count(), 4);
        return;
    }
    if (command == QLatin1String("New")) {
        QVERIFY(!f.documentLoaded());
        QVERIFY(f.isVisible());
    } else if (command == QLatin1String("Open")) {
        QCOMPARE(w.dialogs->openAsked, 2);
        QVERIFY(f.documentLoaded());
        QCOMPARE(f.sourcePath(), other);
        QCOMPARE(f.document().vertexCount, 1);
    } else if (command == QLatin1String("Exit")) {
        QVERIFY(!f.documentLoaded());
        QVERIFY(!f.sourceOpen());
        QVERIFY(!f.isVisible());
    } else {
        QVERIFY(closed);
        QVERIFY(!f.isVisible());
    }
    QVERIFY(!f.hasUnsavedEdits() || command == QLatin1String("close"));
}

void Form1UndoTest::editOfAVertexNoFileHoldsChangesNothing_data() {
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("edit");
    QTest::newRow("drop after New") << "new"
                                    << "drop";
    QTest::newRow("drop after a height press with no row") << "no row"
                                                           << "drop";
    QTest::newRow("height on a row of vertex 0") << "vertex 0"
                                                 << "up";
    QTest::newRow("drop after a height press on vertex 0") << "vertex 0"
                                                           << "up, drop";
    QTest::newRow("height on a row of vertex 31 of 6") << "vertex 31"
                                                       << "down";
}

void Form1UndoTest::editOfAVertexNoFileHoldsChangesNothing() {
    QFETCH(QString, setUp);
    QFETCH(QString, edit);
    ScriptedWindow w = opened();
    Form1& f = *w.form;
    if (setUp == QLatin1String("new")) {
        clickRow(f.List9, 2);
        f.new_->trigger();
        QVERIFY(!f.documentLoaded());
    } else if (setUp == QLatin1String("no row")) {
        clickRow(f.List9, 2);
        f.Command2->click(); // List5 has no rows: vertex 0, nothing changes
        QCOMPARE(f.selection().selectedVertex, 0.0);
    } else {
        pickPolygon(f, 2);
        clickRow(f.List5, setUp == QLatin1String("vertex 0") ? 1 : 2);
    }
    QVERIFY(f.InnerPict->marker()->isVisible());
    const TerrainDocument before = f.document();
    const Shown was = shown(f);

    if (edit.startsWith(QLatin1String("up")))
        f.Command2->click();
    if (edit == QLatin1String("down"))
        f.Command6->click();
    if (edit.endsWith(QLatin1String("drop")))
        dropMarkerOn(f, was.marker + QPoint(40, 25));

    QVERIFY(f.document() == before);
    QCOMPARE(shown(f), was);
    QCOMPARE(f.undoStack()->count(), 0);
    QVERIFY(!f.hasUnsavedEdits());
    // Told why, once the drop is over.
    const int told = edit == QLatin1String("up, drop") ? 2 : 1;
    QTRY_COMPARE(w.dialogs->messages.size(), told);
    QVERIFY(w.dialogs->messages.last().contains(QLatin1String("changed nothing")) ||
            w.dialogs->messages.last().contains(QLatin1String("no height was changed")));
}

void Form1UndoTest::coordinatesDialog_data() {
    QTest::addColumn<QString>("opener");
    QTest::newRow("F2") << "F2";
    QTest::newRow("Return") << "Return";
    QTest::newRow("keypad Enter") << "Enter";
    QTest::newRow("double-click on the marker") << "double-click";
}

void Form1UndoTest::coordinatesDialog() {
    QFETCH(QString, opener);
    ScriptedWindow w = opened();
    Form1& f = *w.form;
    pickPolygon(f, 1);
    clickRow(f.List5, 3); // vertex 2: -300.75 0.5 150.5 in the file
    const TerrainDocument before = f.document();
    const Shown picked = shown(f);
    const VertexCoordinates present{before.x(2), before.y(2), before.z(2)};

    const auto open = [&] {
        if (opener == QLatin1String("F2"))
            key(f.OuterPict, Qt::Key_F2);
        else if (opener == QLatin1String("Return"))
            key(f.OuterPict, Qt::Key_Return);
        else if (opener == QLatin1String("Enter"))
            key(f.OuterPict, Qt::Key_Enter, Qt::KeypadModifier);
        else
            QTest::mouseDClick(f.InnerPict->marker(), Qt::LeftButton, {}, QPoint(3, 3));
    };

    // Cancel changes nothing.
    open();
    QCOMPARE(w.dialogs->coordinatesAsked.size(), std::size_t(1));
    QCOMPARE(w.dialogs->coordinatesAsked[0].first, 2);
    QVERIFY(w.dialogs->coordinatesAsked[0].second == present);
    QVERIFY(f.document() == before);
    QCOMPARE(shown(f), picked);
    QCOMPARE(f.undoStack()->count(), 0);

    // OK writes all three as one step, shown as a drop and the height buttons
    // show an edit; Label8 stays.
    w.dialogs->coordinateAnswers.push_back(VertexCoordinates{-5, 77, 16777216});
    open();
    QCOMPARE(f.document().x(2), -5);
    QCOMPARE(f.document().y(2), 77);
    QCOMPARE(f.document().z(2), 16777216);
    QCOMPARE(shown(f), pickOf(f, 2, QStringLiteral("4")));
    QCOMPARE(f.undoStack()->count(), 1);
    undoKey(f);
    QVERIFY(f.document() == before);
    QCOMPARE(shown(f), picked);

    // A number beyond what a saved real holds exactly is refused.
    w.dialogs->coordinateAnswers.push_back(VertexCoordinates{16777217, 0, 0});
    open();
    QVERIFY(f.document() == before);
    QCOMPARE(f.undoStack()->count(), 1);
    QVERIFY(f.undoStack()->canRedo());
}

void Form1UndoTest::coordinatesDialogNeedsAPickedVertex() {
    ScriptedWindow w = opened();
    Form1& f = *w.form;
    // Nothing picked yet.
    key(f.OuterPict, Qt::Key_F2);
    key(f.OuterPict, Qt::Key_Return);
    QVERIFY(w.dialogs->coordinatesAsked.empty());
    // Vertex 0, which no file holds.
    pickPolygon(f, 2);
    clickRow(f.List5, 1);
    QCOMPARE(f.selection().selectedVertex, 0.0);
    key(f.OuterPict, Qt::Key_F2);
    QTest::mouseDClick(f.InnerPict->marker(), Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(w.dialogs->coordinatesAsked.empty());
    // A picked vertex, then New.
    clickRow(f.List5, 0);
    f.new_->trigger();
    key(f.OuterPict, Qt::Key_F2);
    QVERIFY(w.dialogs->coordinatesAsked.empty());
    // A vertex picked in the file opened before: its number is one of this
    // file's too, but nobody picked it here.
    w.dialogs->openAnswers.push_back(path_);
    f.openCommand();
    QVERIFY(f.documentLoaded());
    QCOMPARE(f.selection().selectedVertex, 3.0);
    key(f.OuterPict, Qt::Key_F2);
    QVERIFY(w.dialogs->coordinatesAsked.empty());
    clickRow(f.List9, 0);
    key(f.OuterPict, Qt::Key_F2);
    QCOMPARE(w.dialogs->coordinatesAsked.size(), std::size_t(1));
}

void Form1UndoTest::coordinateDialogFields() {
    CoordinateDialog d(nullptr, 12, {-3, 20000000, 7});
    QCOMPARE(d.windowTitle(), QStringLiteral("Vertex 12"));
    QCOMPARE(d.field(0)->text(), QStringLiteral("-3"));
    QCOMPARE(d.field(1)->text(), QStringLiteral("20000000"));
    QCOMPARE(d.field(2)->text(), QStringLiteral("7"));
    QPushButton* ok = d.buttons()->button(QDialogButtonBox::Ok);
    // A present value beyond the range is kept as long as it is left alone.
    QVERIFY(ok->isEnabled());
    QVERIFY(d.coordinates() == (VertexCoordinates{-3, 20000000, 7}));
    d.field(1)->setText(QStringLiteral("20000001"));
    QVERIFY(!ok->isEnabled());
    d.field(1)->setText(QStringLiteral("-16777216"));
    QVERIFY(ok->isEnabled());
    // Typing stops at what the range allows; no separators, no fractions.
    d.field(0)->clear();
    QTest::keyClicks(d.field(0), QStringLiteral("167772169"));
    QCOMPARE(d.field(0)->text(), QStringLiteral("16777216"));
    d.field(2)->clear();
    QTest::keyClicks(d.field(2), QStringLiteral("1,5.5"));
    QCOMPARE(d.field(2)->text(), QStringLiteral("155"));
    QVERIFY(d.coordinates() == (VertexCoordinates{16777216, -16777216, 155}));
    d.field(2)->setText(QStringLiteral("-"));
    QVERIFY(!ok->isEnabled());
}

void Form1UndoTest::saveChangesBox() {
    const auto box = makeSaveChangesBox(nullptr, QStringLiteral("Quenmarsh"),
                                        QStringLiteral("<b>town</b>.psdl"));
    QCOMPARE(box->text(), QStringLiteral("Save changes to <b>town</b>.psdl?"));
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->standardButtons(),
             QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    QCOMPARE(box->defaultButton(), box->button(QMessageBox::Save));
    QCOMPARE(box->escapeButton(), box->button(QMessageBox::Cancel));
}

void Form1UndoTest::returnFromAboutOrHelpKeepsThePolygon_data() {
    QTest::addColumn<bool>("help");
    QTest::newRow("About, Ok") << false;
    QTest::newRow("Help") << true;
}

// Activation sets the selector's text to "1", which is not a pick; the focus
// leaving the selector afterwards must not make it one.
void Form1UndoTest::returnFromAboutOrHelpKeepsThePolygon() {
    QFETCH(bool, help);
    ScriptedWindow w = opened();
    Form1& f = *w.form;
    pickPolygon(f, 5);
    QCOMPARE(f.selection().currentPolygon, 5.0);
    const QStringList polygon5 = rows(f.List5->model());
    QCOMPARE(polygon5.size(), 4);
    QCOMPARE(QApplication::focusWidget(), f.Combo1);

    (help ? f.helptext : f.about)->trigger();
    QWidget* secondary = help ? f.helpWindow() : f.aboutWindow();
    QTRY_COMPARE(QGuiApplication::focusWindow(), secondary->windowHandle());
    if (!help)
        secondary->findChild<QPushButton*>(QStringLiteral("blCommand"))->click();
    f.activateWindow();
    QTRY_COMPARE(QGuiApplication::focusWindow(), f.windowHandle());
    QCOMPARE(f.Combo1->currentText(), QStringLiteral("1"));
    QCOMPARE(QApplication::focusWidget(), f.Combo1);

    clickRow(f.List5, 2);
    QCOMPARE(f.selection().currentPolygon, 5.0);
    QCOMPARE(rows(f.List5->model()), polygon5);
    QCOMPARE(f.Label8->text(), QStringLiteral("3"));
    QCOMPARE(f.selection().selectedVertex, double(f.document().pointLists.at(5, 3)));
    QCOMPARE(f.selection().selectedVertex, 1.0);

    // A number typed and Enter still picks, also the one the text shows.
    f.Combo1->setFocus();
    QTest::keyClick(f.Combo1, Qt::Key_Return);
    QCOMPARE(f.selection().currentPolygon, 1.0);
    QCOMPARE(f.List5->count(), 4);
    QCOMPARE(f.List5->item(0)->text(), QStringLiteral("1"));
}

void Form1UndoTest::dragPreviewTipIsWhereTheDropPutsTheVertex_data() {
    QTest::addColumn<QPoint>("grab");  // where on the marker the user takes hold
    QTest::addColumn<QPoint>("moved"); // where the preview's tip ends, from the vertex
    for (const QPoint grab : {QPoint(0, 0), QPoint(4, 4), QPoint(8, 2), QPoint(1, 7)})
        for (const QPoint moved : {QPoint(0, 0), QPoint(-1, -1), QPoint(25, -14)})
            QTest::addRow("grab %d,%d, tip moved %d,%d", grab.x(), grab.y(), moved.x(), moved.y())
                << grab << moved;
}

void Form1UndoTest::dragPreviewTipIsWhereTheDropPutsTheVertex() {
    QFETCH(QPoint, grab);
    QFETCH(QPoint, moved);
    ScriptedWindow w = opened();
    Form1& f = *w.form;
    pickPolygon(f, 1);
    clickRow(f.List5, 0); // vertex 1
    const TerrainDocument& d = f.document();
    const std::int32_t x = d.x(1), y = d.y(1), z = d.z(1);
    MarkerWidget* marker = f.InnerPict->marker();
    const QPoint tip = marker->pos();
    QCOMPARE(tip, drawnPixel(f, x, y));

    // The user takes hold of the marker and moves: the drag starts with its
    // preview (the platform here ends it at once).
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(grab), QPointF(marker->mapToGlobal(grab)),
                      Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(marker, &press);
    const QPoint away = grab + QPoint(30, 30);
    QMouseEvent move(QEvent::MouseMove, QPointF(away), QPointF(marker->mapToGlobal(away)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(marker, &move);
    const QList<QDrag*> drags = marker->findChildren<QDrag*>();
    QVERIFY(!drags.isEmpty());
    const QPoint hotSpot = drags.last()->hotSpot();

    // The preview's tip is drawn at the pointer less the hot spot; the user
    // lets go with it at tip + moved.
    const QPoint previewTip = tip + moved;
    dropMarkerOn(f, previewTip + hotSpot);
    QCOMPARE(marker->pos(), previewTip);
    if (moved.isNull()) {
        QCOMPARE(d.x(1), x);
        QCOMPARE(d.y(1), y);
    } else {
        QCOMPARE(d.x(1), worldAt(f, previewTip.x(), false));
        QCOMPARE(d.y(1), worldAt(f, previewTip.y(), true));
    }
    QCOMPARE(d.z(1), z);
}

QTEST_MAIN(Form1UndoTest)
#include "tst_form1_undo.moc"
