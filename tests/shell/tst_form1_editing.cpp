// SPDX-License-Identifier: MIT
// Inspection and editing through the main window: picking a polygon, a row
// and a vertex, dropping the marker on the canvas, the height buttons, and
// saving the edit.

#include "canvas_widget.h"
#include "form1.h"
#include "psdl_reader.h"
#include "shell_test_support.h"
#include "terrain_generator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QLocale>
#include <QMimeData>
#include <QScopeGuard>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <span>

using namespace quenmarsh;
using namespace quenmarsh::shell;
using namespace quenmarsh::shell::testing;

namespace {

QByteArray town() {
    const auto bytes = generateTerrain({.vertices = 600, .polygons = 48, .textures = 8, .seed = 5});
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

std::span<const std::uint8_t> bytesOf(const QByteArray& a) {
    return {reinterpret_cast<const std::uint8_t*>(a.constData()),
            static_cast<std::size_t>(a.size())};
}

float floatAt(const QByteArray& bytes, qsizetype offset) {
    float v = 0;
    std::memcpy(&v, bytes.constData() + offset, sizeof v);
    return v;
}

using Window = ScriptedWindow;

Window openedWindow(const QString& path) {
    return openedScriptedWindow(path);
}

// Releases the marker's drag at pixel `at` of the canvas.
void dropMarkerAt(Form1& f, QPointF at) {
    std::unique_ptr<QMimeData> data(MarkerWidget::createDragData());
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(f.InnerPict, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(f.InnerPict, &drop);
    QVERIFY(drop.isAccepted());
}

QStringList listRows(const QListWidget* l) {
    return rows(l->model());
}

} // namespace

class Form1EditingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { isolateSettings(settingsDir_); }
    void pickDropRaiseAndSave();
    void vertexListPick();
    void dropRowsUseTheUsersDecimalSeparator();

private:
    QTemporaryDir settingsDir_;
    QTemporaryDir dir_;
};

void Form1EditingTest::pickDropRaiseAndSave() {
    const QByteArray source = town();
    const QString path = dir_.filePath(QStringLiteral("town.psdl"));
    QVERIFY(writeFile(path, source));
    Window w = openedWindow(path);
    Form1& f = *w.form;
    QVERIFY(f.documentLoaded());

    // Polygon 7: its points in List5 (positions in the normal view), its
    // outline drawn in dark green over the points.
    const int polygon = 7;
    QCOMPARE(f.InnerPict->model().displayList().lineCount(), 0u);
    pickPolygon(f, polygon);
    QCOMPARE(f.selection().currentPolygon, double(polygon));
    const std::int32_t n = f.document().countsOf(polygon).outlineCount;
    QVERIFY(n >= 3);
    QCOMPARE(f.List5->count(), n);
    QCOMPARE(f.List5->item(0)->text(), QStringLiteral("1"));
    QVERIFY(f.InnerPict->model().displayList().lineCount() > 0);

    // Row 2 is the polygon's second point.
    const int row = 2;
    const std::int32_t v = f.document().pointLists.at(polygon, row);
    const std::int32_t x0 = f.document().x(v), y0 = f.document().y(v), z0 = f.document().z(v);
    clickRow(f.List5, row - 1);
    QCOMPARE(f.Label8->text(), QString::number(row));
    QCOMPARE(f.Text1->text(), QString::number(x0));
    QCOMPARE(f.Text2->text(), QString::number(y0));
    QCOMPARE(f.Text3->text(), QString::number(z0));
    QVERIFY(f.InnerPict->marker()->isVisible());
    QCOMPARE(f.InnerPict->marker()->toolTip(),
             QStringLiteral("X: %1  Y: %2  Z: %3").arg(x0).arg(y0).arg(z0));
    QCOMPARE(f.InnerPict->markerLeft(), float(x0 + 5000));
    QCOMPARE(f.InnerPict->markerTop(), float(y0 + 5000));

    // An arrow key in List5 moves its row and picks the row it reaches.
    f.List5->setFocus();
    QTest::keyClick(f.List5, Qt::Key_Down);
    QCOMPARE(f.List5->currentRow(), row);
    QCOMPARE(f.Label8->text(), QString::number(row + 1));
    f.List5->setCurrentRow(row - 1);

    // Drop the marker a little right of and below the vertex's pixel.
    const QPointF vertexPixel = f.InnerPict->toPixels(QPointF(x0 + 5000, y0 + 5000));
    const QPointF at = vertexPixel + QPointF(517.5, 233.5);
    const QPointF canvasAt = f.InnerPict->toCanvas(at);
    const auto world = [](double c) {
        return static_cast<std::int32_t>(std::floor(double(float(c)) - 5000));
    };
    const std::int32_t x1 = world(canvasAt.x()), y1 = world(canvasAt.y());
    QVERIFY(x1 > x0 && y1 > y0);
    dropMarkerAt(f, at);
    QCOMPARE(f.Text1->text(), QString::number(x1));
    QCOMPARE(f.Text2->text(), QString::number(y1));
    QCOMPARE(f.InnerPict->marker()->toolTip(),
             QStringLiteral("X: %1  Y: %2  Z: %3").arg(x1).arg(y1).arg(z0));
    QCOMPARE(f.InnerPict->marker()->pos(), at.toPoint());
    // The diagnostic rows went into List6 though it is hidden.
    QVERIFY(!f.List6->isVisible());
    QCOMPARE(f.List6->count(), 9);
    QCOMPARE(f.List6->item(7)->text(), QStringLiteral("Xtegn(tal)= %1").arg(x1));
    QCOMPARE(f.List6->item(8)->text(), QStringLiteral("Ytegn(tal)= %1").arg(y1));

    // Up twice: the height of the row's vertex.
    f.Command2->click();
    f.Command2->click();
    QCOMPARE(f.Text3->text(), QString::number(z0 + 2));

    const QString saved = dir_.filePath(QStringLiteral("edited.psdl"));
    w.dialogs->saveAnswers.push_back(saved);
    f.savebutton->click();
    QVERIFY2(w.dialogs->messages.isEmpty(), qPrintable(w.dialogs->messages.join('\n')));

    // The core reads exactly that vertex changed ...
    const QByteArray out = readFile(saved);
    TerrainDocument before, after;
    QVERIFY(readTerrain(bytesOf(source), before).ok());
    QVERIFY(readTerrain(bytesOf(out), after).ok());
    QCOMPARE(after.x(v), x1);
    QCOMPARE(after.y(v), y1);
    QCOMPARE(after.z(v), z0 + 2);
    for (std::int32_t u = 1; u <= before.vertexCount; ++u)
        if (u != v)
            QVERIFY2(after.x(u) == before.x(u) && after.y(u) == before.y(u) &&
                         after.z(u) == before.z(u),
                     qPrintable(QString::number(u)));

    // ... and every other byte is the source's, then the title.
    const qsizetype record = 12 + 12 * qsizetype(v - 1); // X, Z, Y
    QCOMPARE(out.size(), source.size() + 9);
    QVERIFY(out.endsWith("Quenmarsh"));
    QCOMPARE(out.left(record), source.left(record));
    QCOMPARE(out.mid(record + 12, source.size() - record - 12), source.mid(record + 12));
    QCOMPARE(floatAt(out, record), float(x1));
    QCOMPARE(floatAt(out, record + 4), float(z0 + 2));
    QCOMPARE(floatAt(out, record + 8), float(y1));
}

void Form1EditingTest::vertexListPick() {
    const QString path = dir_.filePath(QStringLiteral("vertices.psdl"));
    QVERIFY(writeFile(path, town()));
    Window w = openedWindow(path);
    Form1& f = *w.form;

    // Row 000012: vertex 12 in either view, without rowVertexMap.
    f.Master->setChecked(true);
    f.List9->scrollTo(f.List9->model()->index(11, 0));
    clickRow(f.List9, 11);
    const TerrainDocument& doc = f.document();
    QCOMPARE(f.Label8->text(), QStringLiteral("12"));
    QCOMPARE(f.Text1->text(), QString::number(doc.x(12)));
    QCOMPARE(f.Text2->text(), QString::number(doc.y(12)));
    QCOMPARE(f.Text3->text(), QString::number(doc.z(12)));
    QVERIFY(f.InnerPict->marker()->isVisible());
    QCOMPARE(f.InnerPict->markerLeft(), float(doc.x(12) + 5000));

    // The height buttons read List5, which has no selected row: vertex 0,
    // nothing changes.
    f.Command6->click();
    QCOMPARE(f.Text3->text(), QStringLiteral("0"));
    QCOMPARE(f.document().z(12), doc.z(12));
}

void Form1EditingTest::dropRowsUseTheUsersDecimalSeparator() {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
    const QString path = dir_.filePath(QStringLiteral("locale.psdl"));
    QVERIFY(writeFile(path, town()));
    Window w = openedWindow(path);
    Form1& f = *w.form;

    // A pixel whose canvas point is not whole, for a picked vertex.
    clickRow(f.List9, 0);
    dropMarkerAt(f, QPointF(111869.5, 107948.5));
    const QPointF c = f.InnerPict->toCanvas(QPointF(111869.5, 107948.5));
    const QStringList diagnostics = listRows(f.List6);
    QCOMPARE(diagnostics.size(), 9);
    // Seven significant digits, the German comma, no grouping.
    const auto real = [](double v) {
        return QString::number(double(float(v)), 'g', 7)
            .replace(QLatin1Char('.'), QLatin1Char(','));
    };
    QCOMPARE(diagnostics[0], QStringLiteral("X: %1   Y: %2").arg(real(c.x()), real(c.y())));
    QVERIFY(diagnostics[0].contains(QLatin1Char(',')));
    QCOMPARE(diagnostics[1], QStringLiteral("tegnebordX 10000"));
}

QTEST_MAIN(Form1EditingTest)
#include "tst_form1_editing.moc"
