// SPDX-License-Identifier: MIT
// What the main window hands the core, checked where a user would see it go
// wrong: picks and drops at the present zoom, the height buttons on a picked
// row, the detailed view, each drawing button's own points, names with bytes
// above 0x7F, how list rows become picks, the selector and the wheel, and
// Exit ending the program.

#include "canvas_widget.h"
#include "form1.h"
#include "shell_test_support.h"
#include "splash_window.h"
#include "window_pixels.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <map>

using namespace quenmarsh;
using namespace quenmarsh::shell;
using namespace quenmarsh::shell::testing;

namespace {

const QRgb kDarkBlue = qRgb(0, 0, 128);
const QRgb kWhite = qRgb(255, 255, 255);

// Vertices 1..5 (x, z, y as stored). One polygon: outline A, D, E and a
// negative vertex number; its attribute section names C. B is in no polygon.
// Texture names hold bytes above 0x7F, one byte to a character.
const std::string kStreet = "Stra\xDF"
                            "e";
const std::string kCafe = "caf\xE9";
QByteArray fixture() {
    return TerrainBytes::build(
        {{100, 5, -200}, {-300, 0, 150}, {250, -2, 300}, {-37, 3, -41}, {1234, 9, -777}}, 1,
        {kStreet, kCafe}, {{{0, 3, 4, -32768}, {0, 0, 2}}});
}

// World points the drawing tests look at, by name.
struct WorldPoint {
    int x, y;
};
const std::map<QString, WorldPoint> kPoints = {
    {"A", {100, -200}},  {"B", {-300, 150}}, {"C", {250, 300}},      {"D", {-37, -41}},
    {"E", {1234, -777}}, {"origin", {0, 0}}, {"moved", {-500, 420}},
};

// The canvas's own drawing at one pixel, without the marker over it.
QRgb canvasPixel(const Form1& f, QPoint at) {
    QImage img(1, 1, QImage::Format_RGB32);
    f.InnerPict->render(&img, QPoint(), QRegion(QRect(at, QSize(1, 1))),
                        QWidget::DrawWindowBackground);
    return img.pixel(0, 0);
}

QPoint rowCentre(QAbstractItemView* list, int row) {
    return list->visualRect(list->model()->index(row, 0)).center();
}

void sendMouse(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(to->mapToGlobal(at)), Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

// Zoom steps through the buttons: in for a positive count, out for a negative.
void zoom(Form1& f, int steps) {
    for (int i = 0; i < std::abs(steps); ++i)
        (steps > 0 ? f.zoomplus : f.zoomminus)->click();
}

double luminance(QRgb c) {
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

} // namespace

class Form1ExactnessTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pickAndDropAtTheZoom_data();
    void pickAndDropAtTheZoom();
    void heightButtonsOnThePickedRow_data();
    void heightButtonsOnThePickedRow();
    void detailedViewPick();
    void drawingButtonsDrawTheirOwnPoints_data();
    void drawingButtonsDrawTheirOwnPoints();
    void textureNamesOneByteACharacter();
    void rowChangesArePicks_data();
    void rowChangesArePicks();
    void wheelOverTheClosedSelector();
    void legibleFieldsAndWholeRows();
    void exitEndsTheProgram();

private:
    ScriptedWindow opened() { return openedScriptedWindow(path_); }

    QTemporaryDir settingsDir_;
    QTemporaryDir dir_;
    QString path_;
};

void Form1ExactnessTest::initTestCase() {
    isolateSettings(settingsDir_);
    path_ = dir_.filePath(QStringLiteral("fixture.psdl"));
    QVERIFY(writeFile(path_, fixture()));
}

void Form1ExactnessTest::pickAndDropAtTheZoom_data() {
    QTest::addColumn<int>("zoomSteps");
    QTest::addColumn<int>("extent");
    QTest::addColumn<int>("row"); // of List5, polygon 1
    QTest::newRow("as loaded, A") << 0 << 10000 << 0;
    QTest::newRow("one zoom in, D") << 1 << 9000 << 1;
    QTest::newRow("seven zooms in, E") << 7 << 3000 << 2;
    QTest::newRow("one zoom out, A") << -1 << 11000 << 0;
}

// A pick puts the marker's tip on the pixel where the vertex is drawn; a drop
// on that pixel leaves the vertex as it is, one pixel up and left moves it one
// unit on each axis, at whatever extent the zoom left.
void Form1ExactnessTest::pickAndDropAtTheZoom() {
    QFETCH(int, zoomSteps);
    QFETCH(int, extent);
    QFETCH(int, row);
    ScriptedWindow w = opened();
    Form1& f = *w.form;
    zoom(f, zoomSteps);
    QCOMPARE(f.viewExtent(), extent);

    // B through the vertex list.
    clickRow(f.List9, 1);
    QCOMPARE(f.Label8->text(), QStringLiteral("2"));
    QCOMPARE(f.InnerPict->marker()->pos(), drawnPixel(f, -300, 150));

    pickPolygon(f, 1);
    clickRow(f.List5, row);
    const TerrainDocument& doc = f.document();
    const std::int32_t v = doc.pointLists.at(1, row + 1);
    const std::int32_t x = doc.x(v), y = doc.y(v), z = doc.z(v);
    QCOMPARE(f.Text1->text(), QString::number(x));
    QCOMPARE(f.Text2->text(), QString::number(y));
    const QPoint tip = f.InnerPict->marker()->pos();
    QCOMPARE(tip, drawnPixel(f, x, y));

    dropMarkerOn(f, tip);
    QCOMPARE(f.Text1->text(), QString::number(x));
    QCOMPARE(f.Text2->text(), QString::number(y));
    QCOMPARE(f.InnerPict->marker()->pos(), tip);
    QCOMPARE(doc.x(v), x);
    QCOMPARE(doc.y(v), y);

    dropMarkerOn(f, tip - QPoint(1, 1));
    QCOMPARE(f.Text1->text(), QString::number(x - 1));
    QCOMPARE(f.Text2->text(), QString::number(y - 1));
    QCOMPARE(f.Text3->text(), QString::number(z));
    QCOMPARE(f.InnerPict->marker()->pos(), tip - QPoint(1, 1));
    QCOMPARE(doc.x(v), x - 1);
    QCOMPARE(doc.y(v), y - 1);
}

void Form1ExactnessTest::heightButtonsOnThePickedRow_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("step");
    QTest::newRow("up") << "Command2" << 1;
    QTest::newRow("down") << "Command6" << -1;
}

void Form1ExactnessTest::heightButtonsOnThePickedRow() {
    QFETCH(QString, button);
    QFETCH(int, step);
    ScriptedWindow w = opened();
    Form1& f = *w.form;
    pickPolygon(f, 1);
    clickRow(f.List5, 1); // D, height 3
    auto* b = f.findChild<QToolButton*>(button);
    b->click();
    b->click();
    QCOMPARE(f.Text3->text(), QString::number(3 + 2 * step));
    QCOMPARE(f.document().z(4), 3 + 2 * step);
    QCOMPARE(f.document().z(1), 5);
}

// With Master checked, hidden or not, List5 lists the polygon's entries and a
// row's number is a vertex number.
void Form1ExactnessTest::detailedViewPick() {
    ScriptedWindow w = opened();
    Form1& f = *w.form;
    QVERIFY(!f.Master->isVisible());
    f.Master->setChecked(true);
    pickPolygon(f, 1);
    QCOMPARE(rows(f.List5->model()),
             (QStringList{"1.Antal :4", "2.Antal :0", "1", "4", "5", "-32767", "0", "0", "3"}));
    clickRow(f.List5, 8);
    QCOMPARE(f.Label8->text(), QStringLiteral("3"));
    QCOMPARE(f.Text1->text(), QStringLiteral("250"));
    QCOMPARE(f.Text2->text(), QStringLiteral("300"));
    QCOMPARE(f.InnerPict->marker()->pos(), drawnPixel(f, 250, 300));
}

void Form1ExactnessTest::drawingButtonsDrawTheirOwnPoints_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("detailed");
    QTest::addColumn<bool>("moveVertex0");
    QTest::addColumn<QStringList>("blue");
    // The vertex points are vertices 1 to 5; the origin, vertex 0, is drawn
    // only for polygon entries that name it or a negative number.
    QTest::newRow("vertex points")
        << "Command8" << false << false << QStringList{"A", "B", "C", "D", "E"};
    QTest::newRow("polygon points")
        << "Command7" << false << false << QStringList{"A", "D", "E", "origin"};
    QTest::newRow("polygon points, detailed view")
        << "Command7" << true << false << QStringList{"A", "C", "D", "E", "origin"};
    // The negative entry is drawn where vertex 0 is now, not at the origin.
    QTest::newRow("polygon points after vertex 0 moved")
        << "Command7" << false << true << QStringList{"A", "D", "E", "moved"};
}

void Form1ExactnessTest::drawingButtonsDrawTheirOwnPoints() {
    QFETCH(QString, button);
    QFETCH(bool, detailed);
    QFETCH(bool, moveVertex0);
    QFETCH(QStringList, blue);
    ScriptedWindow w = opened();
    Form1& f = *w.form;
    if (moveVertex0) {
        // No edit reaches vertex 0, which no file holds; the tables can
        // still hold other numbers there.
        const WorldPoint m = kPoints.at(QStringLiteral("moved"));
        f.document().vertexX[0] = m.x;
        f.document().vertexY[0] = m.y;
        QCOMPARE(f.document().x(0), m.x);
        QCOMPARE(f.document().y(0), m.y);
    }
    f.Master->setChecked(detailed);
    f.findChild<QToolButton*>(button)->click();
    for (const auto& [name, p] : kPoints)
        QVERIFY2(canvasPixel(f, drawnPixel(f, p.x, p.y)) ==
                     (blue.contains(name) ? kDarkBlue : kWhite),
                 qPrintable(name));
}

void Form1ExactnessTest::textureNamesOneByteACharacter() {
    ScriptedWindow w = opened();
    QCOMPARE(rows(w.form->List7->model()),
             (QStringList{QStringLiteral("1 : Stra") + QChar(0xDF) + QStringLiteral("e"),
                          QStringLiteral("2 : caf") + QChar(0xE9)}));
}

void Form1ExactnessTest::rowChangesArePicks_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("picked"); // the row whose vertex the fields show afterwards
    QTest::newRow("List5 press and drag") << "List5"
                                          << "drag" << 2;
    QTest::newRow("List5 arrow key") << "List5"
                                     << "down" << 1;
    QTest::newRow("List5 blank space") << "List5"
                                       << "blank" << 0;
    QTest::newRow("List5 typed character") << "List5"
                                           << "type" << 0;
    QTest::newRow("List9 press and drag") << "List9"
                                          << "drag" << 2;
    QTest::newRow("List9 arrow key") << "List9"
                                     << "down" << 1;
    QTest::newRow("List9 blank space") << "List9"
                                       << "blank" << 0;
}

// After the first row is clicked, the action leaves the fields, the label and
// the list's selected row telling the same story.
void Form1ExactnessTest::rowChangesArePicks() {
    QFETCH(QString, list);
    QFETCH(QString, action);
    QFETCH(int, picked);
    ScriptedWindow w = opened();
    Form1& f = *w.form;
    pickPolygon(f, 1);
    const bool polygonList = list == QLatin1String("List5");
    QAbstractItemView* l = polygonList ? static_cast<QAbstractItemView*>(f.List5) : f.List9;
    clickRow(l, 0);
    QCOMPARE(f.Label8->text(), QStringLiteral("1"));

    QWidget* port = l->viewport();
    if (action == QLatin1String("drag")) {
        sendMouse(port, QEvent::MouseButtonPress, rowCentre(l, 0), Qt::LeftButton);
        sendMouse(port, QEvent::MouseMove, rowCentre(l, 1), Qt::LeftButton);
        sendMouse(port, QEvent::MouseMove, rowCentre(l, 2), Qt::LeftButton);
        sendMouse(port, QEvent::MouseButtonRelease, rowCentre(l, 2), Qt::NoButton);
    } else if (action == QLatin1String("down")) {
        l->setFocus();
        QTest::keyClick(l, Qt::Key_Down);
    } else if (action == QLatin1String("blank")) {
        const QPoint below(port->width() / 2, port->height() - 3);
        QVERIFY(!l->indexAt(below).isValid());
        QTest::mouseClick(port, Qt::LeftButton, {}, below);
    } else {
        // "3" jumps to the row "3" but belongs to the access code.
        l->setFocus();
        QTest::keyClicks(l, QStringLiteral("3"));
        QCOMPARE(l->currentIndex().row(), 2);
    }

    const TerrainDocument& doc = f.document();
    const std::int32_t v = polygonList ? doc.pointLists.at(1, picked + 1) : picked + 1;
    QCOMPARE(f.Label8->text(), QString::number(picked + 1));
    QCOMPARE(f.Text1->text(), QString::number(doc.x(v)));
    QCOMPARE(f.Text2->text(), QString::number(doc.y(v)));
    if (action == QLatin1String("type"))
        return;
    const QModelIndexList selected = l->selectionModel()->selectedIndexes();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().row(), picked);
    if (polygonList) {
        // The height buttons act on the vertex the fields show.
        f.Command2->click();
        QCOMPARE(f.Text3->text(), QString::number(doc.z(v)));
        QCOMPARE(f.selection().selectedVertex, double(v));
    }
}

// Scrolling past the closed selector picks nothing and draws nothing; a row
// chosen from its open list still picks.
void Form1ExactnessTest::wheelOverTheClosedSelector() {
    ScriptedWindow w = opened();
    Form1& f = *w.form;
    f.List7->setFocus();
    QTRY_VERIFY(f.List7->hasFocus());
    const std::size_t drawn = f.InnerPict->model().displayList().lineCount();
    const double before = f.selection().currentPolygon;
    const QPointF at = f.Combo1->rect().center();
    for (int delta : {-120, 120}) {
        QWheelEvent notch(at, f.Combo1->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.Combo1, &notch);
    }
    QVERIFY(!f.Combo1->hasFocus());
    // Qt hands the focus on a wheel only to a control that takes it by the
    // wheel, and only for the system's own events, which a test cannot send.
    QVERIFY((f.Combo1->focusPolicy() & Qt::WheelFocus) != Qt::WheelFocus);
    QCOMPARE(f.selection().currentPolygon, before);
    QCOMPARE(f.List5->count(), 0);
    QCOMPARE(f.InnerPict->model().displayList().lineCount(), drawn);

    f.Combo1->showPopup();
    QAbstractItemView* open = f.Combo1->view();
    QTRY_VERIFY(open->isVisible());
    QTest::mouseClick(open->viewport(), Qt::LeftButton, {}, rowCentre(open, 0));
    QCOMPARE(f.selection().currentPolygon, 1.0);
    QCOMPARE(f.List5->count(), 4);
    QVERIFY(f.InnerPict->model().displayList().lineCount() > drawn);
}

// The coordinate fields take no typing yet read like any text (contrast at
// least 4.5:1); a list row wider than its list is never shortened with an
// ellipsis but runs on to the list's edge. The splash, frameless, still has a
// title to be named by.
void Form1ExactnessTest::legibleFieldsAndWholeRows() {
    ScriptedWindow w = opened();
    Form1& f = *w.form;
    clickRow(f.List9, 4); // E: 1234, -777, 9
    for (QLineEdit* t : {f.Text1, f.Text2, f.Text3}) {
        QVERIFY(!t->isEnabled());
        const QImage img = t->grab().toImage();
        std::map<QRgb, int> counts;
        QRgb darkest = img.pixel(0, 0);
        for (int y = 2; y < img.height() - 2; ++y)
            for (int x = 2; x < img.width() - 2; ++x) {
                const QRgb c = img.pixel(x, y);
                ++counts[c];
                if (luminance(c) < luminance(darkest))
                    darkest = c;
            }
        const QRgb ground = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                return a.second < b.second;
                            })->first;
        const double contrast = (luminance(ground) + 0.05) / (luminance(darkest) + 0.05);
        QVERIFY2(contrast >= 4.5, qPrintable(t->objectName() + ": " + QString::number(contrast)));
    }

    // A row that fits, a line of underscores twice as wide as the list, a
    // short row:
    // the line runs on to the list's right edge, with no ellipsis before it.
    for (QListWidget* l : {f.List1, f.List2, f.List5, f.List6, f.List7, f.List8}) {
        l->show();
        const QFontMetrics metrics(l->font());
        const int width = l->viewport()->width();
        QString fits, line;
        while (metrics.horizontalAdvance(fits + QLatin1Char('x')) < width - 10)
            fits += QLatin1Char('x');
        while (metrics.horizontalAdvance(line) < 2 * width)
            line += QLatin1Char('_');
        l->clear();
        l->addItems({fits, line, QStringLiteral("1")});
        const QRect row = l->visualRect(l->model()->index(1, 0)) & l->viewport()->rect();
        const QImage img = l->viewport()->grab().toImage();
        int rightmost = -1, most = 0;
        for (int y = row.top(); y <= row.bottom(); ++y) {
            int dark = 0, right = -1;
            for (int x = 0; x < img.width(); ++x)
                if (luminance(img.pixel(x, y)) < 0.3) {
                    ++dark;
                    right = x;
                }
            if (dark > most) {
                most = dark;
                rightmost = right;
            }
        }
        QVERIFY2(rightmost >= width - 2,
                 qPrintable(l->objectName() + " ends at " + QString::number(rightmost) + " of " +
                            QString::number(width)));
    }

    frmSplash splash;
    QCOMPARE(splash.windowTitle(), QStringLiteral("Quenmarsh"));
}

// Exit ends the program: run inside the event loop, the loop ends with 0
// before a later exit(42) could end it.
void Form1ExactnessTest::exitEndsTheProgram() {
    ScriptedWindow w = opened();
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            w.form->exit->trigger();
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(42); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    const int code = QCoreApplication::exec();
    QCoreApplication::sendPostedEvents(); // a leftover exit(42) outside a loop does nothing
    QCOMPARE(code, 0);
    QVERIFY(!w.form->isVisible());
    QVERIFY(!w.form->documentLoaded());
}

QTEST_MAIN(Form1ExactnessTest)
#include "tst_form1_exactness.moc"
