// SPDX-License-Identifier: MIT
// Finding one's way around in the main window: Ctrl + wheel zooms at the
// pointer, a double-click on a row brings the marker to the middle, Home shows
// the whole terrain, and the viewport's keys move the bars and zoom.

#include "canvas_widget.h"
#include "form1.h"
#include "scroll_bars.h"
#include "shell_test_support.h"
#include "viewport_widget.h"
#include "window_pixels.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMimeData>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

using namespace quenmarsh;
using namespace quenmarsh::shell;
using namespace quenmarsh::shell::testing;

namespace {

const QRgb kDarkBlue = qRgb(0, 0, 128);
const QRgb kMarkerBlue = qRgb(0, 0, 255);
const QRgb kDarkGreen = qRgb(0, 128, 0);

// A wheel turn with Ctrl held, at `pos` of `target` (the viewport or the canvas).
void ctrlWheel(QWidget* target, QPointF pos, int delta) {
    QWheelEvent e(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

// The world point shown at viewport pixel `px`, as the widgets place the canvas.
QPointF worldAt(const Form1& f, QPointF px) {
    const QPointF c = f.InnerPict->toCanvas(px - QPointF(f.InnerPict->pos()));
    return c - QPointF(f.viewExtent() / 2.0, f.viewExtent() / 2.0);
}

// How far apart two world points lie on screen, in pixels across and down.
QPointF pixelsApart(const Form1& f, QPointF a, QPointF b) {
    return {std::abs(a.x() - b.x()) * f.InnerPict->width() / f.viewExtent(),
            std::abs(a.y() - b.y()) * f.InnerPict->height() / f.viewExtent()};
}

bool withinTwoPixels(QPointF apart) {
    return apart.x() <= 2 && apart.y() <= 2;
}

QPoint viewportMiddle(const Form1& f) {
    return QPoint(f.OuterPict->width() / 2, f.OuterPict->height() / 2);
}

void doubleClickRow(QAbstractItemView* list, int row) {
    list->scrollTo(list->model()->index(row, 0));
    const QRect r = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

// Releases the marker's drag at pixel `at` of the viewport.
void dropMarkerAt(Form1& f, QPointF at) {
    std::unique_ptr<QMimeData> data(MarkerWidget::createDragData());
    const QPointF onCanvas = at - QPointF(f.InnerPict->pos());
    QDragEnterEvent enter(onCanvas.toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(f.InnerPict, &enter);
    QDropEvent drop(onCanvas, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(f.InnerPict, &drop);
}

// The marker's top-left pixel as the viewport shows it, found by its colour.
QPoint markerOnScreen(const Form1& f) {
    const Pixels blue = pixelsOf(shot(f), kMarkerBlue);
    if (blue.empty())
        return {-1, -1};
    int x = blue.begin()->first, y = blue.begin()->second;
    for (auto [px, py] : blue) {
        x = std::min(x, px);
        y = std::min(y, py);
    }
    return {x, y};
}

} // namespace

class Form1NavigationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { isolateSettings(settingsDir_); }
    void notchExtentsInAndOut();
    void notchKeepsThePointUnderThePointer();
    void notchesKeepThePointToThePixel_data();
    void notchesKeepThePointToThePixel();
    void markerFollowsItsVertexAfterADrop();
    void doubleClickCentresTheMarker_data();
    void doubleClickCentresTheMarker();
    void homeShowsEveryVertex();
    void viewportKeys_data();
    void viewportKeys();
    void focusComesByClickTabAndWheel();
    void clickChangesNothingElse();
    void ctrlWheelWithoutADocument();
    void barsSetAgainPutTheCanvasOnWholeUnits();

private:
    QTemporaryDir settingsDir_;
    QTemporaryDir dir_;
};

void Form1NavigationTest::notchExtentsInAndOut() {
    ScriptedWindow w = openedTown(dir_.filePath(QStringLiteral("extents.psdl")), 3);
    Form1& f = *w.form;
    QCOMPARE(f.viewExtent(), 10000);
    const QPoint at = viewportMiddle(f);

    std::vector<int> in;
    for (int i = 0; i < 13; ++i) {
        ctrlWheel(f.OuterPict, at, 120);
        in.push_back(f.viewExtent());
    }
    QCOMPARE(in, (std::vector<int>{8000, 6000, 4000, 3000, 2000, 1000, 800, 600, 400, 300, 200, 100,
                                   100}));
    std::vector<int> out;
    for (int i = 0; i < 9; ++i) {
        // Half notches, as a touchpad sends them, add up to whole ones.
        ctrlWheel(f.OuterPict, at, -60);
        ctrlWheel(f.OuterPict, at, -60);
        out.push_back(f.viewExtent());
    }
    QCOMPARE(out, (std::vector<int>{200, 300, 400, 500, 700, 900, 2000, 3000, 4000}));

    // The last notch applied its square; the mode stays.
    QCOMPARE(f.InnerPict->model().square(), (view::Square{0, 0, 4000, 4000}));
    QVERIFY(f.polygonPointsMode());
}

void Form1NavigationTest::notchKeepsThePointUnderThePointer() {
    ScriptedWindow w = openedTown(dir_.filePath(QStringLiteral("pointer.psdl")), 3);
    Form1& f = *w.form;
    // The whole town in view, so that every point under the pointer stays on
    // the canvas; the marker on vertex 6, picked from List9, stays on it at
    // every scale.
    f.OuterPict->setFocus();
    QTest::keyClick(f.OuterPict, Qt::Key_Home);
    const QRect row = f.List9->visualRect(f.List9->model()->index(5, 0));
    QTest::mouseClick(f.List9->viewport(), Qt::LeftButton, {}, row.center());
    QVERIFY(!f.InnerPict->marker()->isHidden());
    QCOMPARE(f.selection().selectedVertex, 6.0);

    struct Turn {
        QPointF at; // viewport pixels
        int delta;
        bool overCanvas;
    };
    // The pixels per unit differ across and down (about 74.6 and 72.0): at
    // 430, 470 and 300 px down the two give bars a unit or more apart, so a
    // place down read with the scale across lands tens of pixels off.
    for (const Turn& t :
         {Turn{{60, 40}, 120, false}, Turn{{500, 300}, 120, true}, Turn{{320, 250}, -120, true},
          Turn{{10, 470}, -120, false}, Turn{{600, 20}, 120, true}, Turn{{40, 430}, 120, true},
          Turn{{280, 470}, 120, false}, Turn{{610, 300}, -120, true}}) {
        const QPointF before = worldAt(f, t.at);
        const int extentBefore = f.viewExtent();
        if (t.overCanvas)
            ctrlWheel(f.InnerPict, t.at - QPointF(f.InnerPict->pos()), t.delta);
        else
            ctrlWheel(f.OuterPict, t.at, t.delta);
        QVERIFY(f.viewExtent() != extentBefore);
        const QPointF after = worldAt(f, t.at);
        QVERIFY2(withinTwoPixels(pixelsApart(f, before, after)),
                 qPrintable(QStringLiteral("(%1, %2) -> (%3, %4) at extent %5")
                                .arg(before.x())
                                .arg(before.y())
                                .arg(after.x())
                                .arg(after.y())
                                .arg(f.viewExtent())));
        QCOMPARE(f.InnerPict->marker()->pos() + f.InnerPict->pos(), viewportPixel(f, 6));
    }
}

void Form1NavigationTest::notchesKeepThePointToThePixel_data() {
    QTest::addColumn<bool>("aimAtMarker");
    QTest::addColumn<QList<int>>("deltas");
    const QList<int> in12(12, 120);
    QList<int> inAndOut(8, 120);
    inAndOut << QList<int>(8, -120) << 120 << -120 << 120;
    QTest::newRow("held still, in") << false << in12;
    QTest::newRow("held still, in and out") << false << inAndOut;
    QTest::newRow("aimed at the marker, in") << true << in12;
    QTest::newRow("aimed at the marker, in and out") << true << inAndOut;
}

// Across many notches nothing adds up: the world point under a pointer held
// still stays within 2 px of where it was before the first notch, and a
// pointer aimed at the marker before each notch keeps the marker under it.
void Form1NavigationTest::notchesKeepThePointToThePixel() {
    QFETCH(bool, aimAtMarker);
    QFETCH(QList<int>, deltas);
    ScriptedWindow w = openedTown(dir_.filePath(QStringLiteral("still.psdl")), 5);
    Form1& f = *w.form;
    f.OuterPict->setFocus();
    QTest::keyClick(f.OuterPict, Qt::Key_Home);
    // The vertex nearest the world's middle, and a pointer a little beside
    // it, stay on the canvas down to the smallest extent.
    std::int32_t v = 1;
    for (std::int32_t k = 2; k <= f.document().vertexCount; ++k)
        if (std::abs(f.document().x(k)) + std::abs(f.document().y(k)) <
            std::abs(f.document().x(v)) + std::abs(f.document().y(v)))
            v = k;
    const QModelIndex row = f.List9->model()->index(v - 1, 0);
    f.List9->scrollTo(row);
    QTest::mouseClick(f.List9->viewport(), Qt::LeftButton, {}, f.List9->visualRect(row).center());
    QVERIFY(!f.InnerPict->marker()->isHidden());

    const QPointF still = QPointF(viewportPixel(f, v)) + QPointF(5.5, 7.25);
    const QPointF world = worldAt(f, still);
    for (int i = 0; i < deltas.size(); ++i) {
        const QPointF at = aimAtMarker ? QPointF(viewportPixel(f, v)) + QPointF(0.5, 0.5) : still;
        ctrlWheel(f.OuterPict, at, deltas[i]);
        const QPointF apart = aimAtMarker ? QPointF(std::abs(f.InnerPict->marker()->pos().x() +
                                                             f.InnerPict->pos().x() + 0.5 - at.x()),
                                                    std::abs(f.InnerPict->marker()->pos().y() +
                                                             f.InnerPict->pos().y() + 0.5 - at.y()))
                                          : pixelsApart(f, world, worldAt(f, still));
        QVERIFY2(withinTwoPixels(apart), qPrintable(QStringLiteral("notch %1 at extent %2: "
                                                                   "%3, %4 px apart")
                                                        .arg(i + 1)
                                                        .arg(f.viewExtent())
                                                        .arg(apart.x())
                                                        .arg(apart.y())));
    }
}

// Close up, a dropped marker stands up to a world unit (many pixels) beside
// the whole-numbered place its vertex gets; it still belongs to the vertex.
void Form1NavigationTest::markerFollowsItsVertexAfterADrop() {
    ScriptedWindow w = openedTown(dir_.filePath(QStringLiteral("drop.psdl")), 3);
    Form1& f = *w.form;
    // The vertex nearest the world's middle stays on the canvas at every scale.
    std::int32_t v = 1;
    for (std::int32_t k = 2; k <= f.document().vertexCount; ++k)
        if (std::abs(f.document().x(k)) + std::abs(f.document().y(k)) <
            std::abs(f.document().x(v)) + std::abs(f.document().y(v)))
            v = k;
    doubleClickRow(f.List9, v - 1);
    ctrlWheel(f.OuterPict, viewportMiddle(f), 120);
    ctrlWheel(f.OuterPict, viewportMiddle(f), 120);
    // The canvas stands finer than a unit beyond its bars: the drop maps
    // where the marker's tip shows all the same.
    QVERIFY(f.InnerPict->subUnitOffset() != QPoint());
    const QPointF at = QPointF(viewportMiddle(f)) + QPointF(30.6, 20.7);
    dropMarkerAt(f, at);
    QCOMPARE(f.InnerPict->marker()->pos() + f.InnerPict->pos(), at.toPoint());
    QVERIFY(viewportPixel(f, v) != at.toPoint());

    ctrlWheel(f.OuterPict, QPointF(400, 300), 120);
    QCOMPARE(f.InnerPict->marker()->pos() + f.InnerPict->pos(), viewportPixel(f, v));
    // A marker the zoom buttons parked away from its vertex stays put.
    f.zoomminus->click();
    const QPoint parked = f.InnerPict->marker()->pos();
    ctrlWheel(f.OuterPict, QPointF(400, 300), -120);
    QCOMPARE(f.InnerPict->marker()->pos(), parked);
}

void Form1NavigationTest::doubleClickCentresTheMarker_data() {
    QTest::addColumn<bool>("vertexList");
    QTest::newRow("List9") << true;
    QTest::newRow("List5") << false;
}

void Form1NavigationTest::doubleClickCentresTheMarker() {
    QFETCH(bool, vertexList);
    ScriptedWindow w = openedTown(dir_.filePath(QStringLiteral("centre.psdl")), 3);
    Form1& f = *w.form;
    // Any extent at which the town lies on the canvas will do.
    ctrlWheel(f.OuterPict, viewportMiddle(f), -120);
    pickPolygon(f, 4);
    if (vertexList)
        doubleClickRow(f.List9, 20);
    else
        doubleClickRow(f.List5, 1);
    QVERIFY(!f.InnerPict->marker()->isHidden());
    const QPoint marker = markerOnScreen(f);
    const QPoint middle = viewportMiddle(f);
    QVERIFY2(std::abs(marker.x() - middle.x()) <= 2 && std::abs(marker.y() - middle.y()) <= 2,
             qPrintable(QStringLiteral("marker at (%1, %2), middle (%3, %4)")
                            .arg(marker.x())
                            .arg(marker.y())
                            .arg(middle.x())
                            .arg(middle.y())));

    // After a pick that places no marker (a negative number) the bars stay.
    setBarValue(f.Hbar, -100);
    setBarValue(f.Vbar, -200);
    f.List5->item(2)->setText(QStringLiteral("-1"));
    doubleClickRow(f.List5, 2);
    QCOMPARE(f.Label8->text(), QStringLiteral("-1"));
    QCOMPARE(barValue(f.Hbar), -100);
    QCOMPARE(barValue(f.Vbar), -200);
}

void Form1NavigationTest::homeShowsEveryVertex() {
    ScriptedWindow w = openedTown(dir_.filePath(QStringLiteral("home.psdl")), 3);
    Form1& f = *w.form;
    f.Command8->click(); // every vertex as a point
    f.OuterPict->setFocus();
    QTest::keyClick(f.OuterPict, Qt::Key_Home);

    // A step value: the buttons lead there too.
    QVERIFY(f.viewExtent() % (f.viewExtent() > 1000 ? 1000 : 100) == 0);
    QCOMPARE(f.InnerPict->model().square(),
             (view::Square{0, 0, double(f.viewExtent()), double(f.viewExtent())}));
    Pixels expected;
    for (std::int32_t v = 1; v <= f.document().vertexCount; ++v) {
        const QPoint p = viewportPixel(f, v);
        QVERIFY2(f.OuterPict->rect().contains(p), qPrintable(QString::number(v)));
        expected.insert({p.x(), p.y()});
    }
    QCOMPARE(pixelsOf(shot(f), kDarkBlue), expected);

    // Home again at the extent already shown neither clears nor draws: a
    // picked polygon's outline stays.
    const int extent = f.viewExtent();
    pickPolygon(f, 5);
    const Pixels outline = pixelsOf(shot(f), kDarkGreen);
    QVERIFY(!outline.empty());
    f.OuterPict->setFocus();
    QTest::keyClick(f.OuterPict, Qt::Key_Home);
    QCOMPARE(f.viewExtent(), extent);
    QCOMPARE(pixelsOf(shot(f), kDarkGreen), outline);
}

void Form1NavigationTest::viewportKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("hbarMove");
    QTest::addColumn<int>("vbarMove");
    QTest::addColumn<int>("extent");
    // The bars' values fall as the view moves on down or right.
    QTest::newRow("Down") << int(Qt::Key_Down) << int(Qt::NoModifier) << 0 << -1 << 10000;
    QTest::newRow("Up") << int(Qt::Key_Up) << int(Qt::NoModifier) << 0 << 1 << 10000;
    QTest::newRow("Right") << int(Qt::Key_Right) << int(Qt::NoModifier) << -2 << 0 << 10000;
    QTest::newRow("Left") << int(Qt::Key_Left) << int(Qt::NoModifier) << 2 << 0 << 10000;
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << int(Qt::NoModifier) << 0 << -7 << 10000;
    QTest::newRow("PageUp") << int(Qt::Key_PageUp) << int(Qt::NoModifier) << 0 << 7 << 10000;
    QTest::newRow("+") << int(Qt::Key_Plus) << int(Qt::NoModifier) << 0 << 0 << 8000;
    QTest::newRow("-") << int(Qt::Key_Minus) << int(Qt::NoModifier) << 0 << 0 << 13000;
    // The zoom keys of Qt programs.
    QTest::newRow("=") << int(Qt::Key_Equal) << int(Qt::NoModifier) << 0 << 0 << 8000;
    QTest::newRow("Ctrl++") << int(Qt::Key_Plus) << int(Qt::ControlModifier | Qt::ShiftModifier)
                            << 0 << 0 << 8000;
    QTest::newRow("Ctrl+=") << int(Qt::Key_Equal) << int(Qt::ControlModifier) << 0 << 0 << 8000;
    QTest::newRow("Ctrl+-") << int(Qt::Key_Minus) << int(Qt::ControlModifier) << 0 << 0 << 13000;
    QTest::newRow("keypad +") << int(Qt::Key_Plus) << int(Qt::KeypadModifier) << 0 << 0 << 8000;
    // Keys the view leaves alone.
    QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << int(Qt::ControlModifier) << 0 << 0 << 10000;
    QTest::newRow("Alt+-") << int(Qt::Key_Minus) << int(Qt::AltModifier) << 0 << 0 << 10000;
}

void Form1NavigationTest::viewportKeys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    const auto mods = Qt::KeyboardModifiers(modifiers);
    QFETCH(int, hbarMove);
    QFETCH(int, vbarMove);
    QFETCH(int, extent);
    ScriptedWindow w = openedTown(dir_.filePath(QStringLiteral("keys.psdl")), 3);
    Form1& f = *w.form;
    const int hbar = barValue(f.Hbar), vbar = barValue(f.Vbar);
    const QPointF middle = worldAt(f, viewportMiddle(f));

    // Nothing while another control has the focus, the developer list lying
    // on the viewport included.
    f.developerToggle();
    for (QAbstractItemView* list :
         {static_cast<QAbstractItemView*>(f.List9), static_cast<QAbstractItemView*>(f.List2)}) {
        list->setFocus();
        QTest::keyClick(list, Qt::Key(key), mods);
        QCOMPARE(f.viewExtent(), 10000);
        QCOMPARE(barValue(f.Hbar), hbar);
        QCOMPARE(barValue(f.Vbar), vbar);
    }

    f.OuterPict->setFocus();
    QTest::keyClick(f.OuterPict, Qt::Key(key), mods);
    QCOMPARE(f.viewExtent(), extent);
    if (extent == 10000) {
        QCOMPARE(barValue(f.Hbar) - hbar, hbarMove);
        QCOMPARE(barValue(f.Vbar) - vbar, vbarMove);
        QCOMPARE(f.InnerPict->canvasLeft(), hbar + hbarMove);
        QCOMPARE(f.InnerPict->canvasTop(), vbar + vbarMove);
    } else {
        // A notch at the middle: the world point there stays.
        QVERIFY(withinTwoPixels(pixelsApart(f, middle, worldAt(f, viewportMiddle(f)))));
    }
}

void Form1NavigationTest::focusComesByClickTabAndWheel() {
    ScriptedWindow w = openedTown(dir_.filePath(QStringLiteral("focus.psdl")), 3);
    Form1& f = *w.form;
    // A click on the canvas, and one on the viewport beside it.
    f.List9->setFocus();
    QTest::mouseClick(f.InnerPict, Qt::LeftButton, {}, QPoint(30, 30) - f.InnerPict->pos());
    QVERIFY(f.OuterPict->hasFocus());
    setBarValue(f.Hbar, 0); // the canvas's left edge in the middle
    f.List9->setFocus();
    QTest::mouseClick(f.OuterPict, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(f.OuterPict->hasFocus());
    // Then Home acts at once.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    QVERIFY(f.viewExtent() != 10000);

    QWheelEvent plain(QPointF(30, 30), f.OuterPict->mapToGlobal(QPointF(30, 30)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    f.List9->setFocus();
    const int vbar = barValue(f.Vbar);
    QApplication::sendEvent(f.OuterPict, &plain);
    QVERIFY(f.OuterPict->hasFocus());
    QCOMPARE(barValue(f.Vbar), vbar - 1); // the plain wheel still only scrolls

    f.List9->setFocus();
    bool reached = false;
    for (int i = 0; i < 40 && !reached; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached = f.OuterPict->hasFocus();
    }
    QVERIFY(reached);
}

// A click on the view, the marker included, gives it the focus and nothing
// else: no pick, no drop, no redraw, no move.
void Form1NavigationTest::clickChangesNothingElse() {
    ScriptedWindow w = openedTown(dir_.filePath(QStringLiteral("click.psdl")), 3);
    Form1& f = *w.form;
    ctrlWheel(f.OuterPict, QPointF(123.5, 321.25), -120);
    pickPolygon(f, 4);
    doubleClickRow(f.List5, 1); // the marker in the middle, the canvas placed finer than a unit
    QVERIFY(!f.InnerPict->marker()->isHidden());
    QVERIFY(f.InnerPict->subUnitOffset() != QPoint());
    const QImage before = shot(f);
    QVERIFY(!pixelsOf(before, kDarkGreen).empty());
    const double vertex = f.selection().selectedVertex;
    const QString label = f.Label8->text(), x = f.Text1->text(), y = f.Text2->text();
    const QPoint canvasAt = f.InnerPict->pos(), markerAt = f.InnerPict->marker()->pos();
    const int hbar = barValue(f.Hbar), vbar = barValue(f.Vbar), extent = f.viewExtent();
    const std::vector<std::int32_t> xs(f.document().vertexX.begin(), f.document().vertexX.end());

    const std::pair<QWidget*, QPoint> clicks[] = {
        {f.InnerPict, QPoint(40, 40) - f.InnerPict->pos()}, // viewport pixel (40, 40)
        {f.InnerPict->marker(), QPoint(2, 2)}};
    for (const auto& [target, at] : clicks) {
        f.List9->setFocus();
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        QTest::mouseDClick(target, Qt::LeftButton, {}, at);
        QVERIFY(f.OuterPict->hasFocus());
        QCOMPARE(f.selection().selectedVertex, vertex);
        QCOMPARE(f.Label8->text(), label);
        QCOMPARE(f.Text1->text(), x);
        QCOMPARE(f.Text2->text(), y);
        QCOMPARE(f.InnerPict->pos(), canvasAt);
        QCOMPARE(f.InnerPict->marker()->pos(), markerAt);
        QCOMPARE(barValue(f.Hbar), hbar);
        QCOMPARE(barValue(f.Vbar), vbar);
        QCOMPARE(f.viewExtent(), extent);
        QVERIFY(std::equal(xs.begin(), xs.end(), f.document().vertexX.begin()));
        QVERIFY(shot(f) == before); // the picked outline too
    }
}

void Form1NavigationTest::ctrlWheelWithoutADocument() {
    ScriptedWindow w = shownScriptedWindow();
    Form1& f = *w.form;
    QCOMPARE(f.viewExtent(), 3000);
    const int hbar = barValue(f.Hbar), vbar = barValue(f.Vbar);
    const view::Square square = f.InnerPict->model().square();
    ctrlWheel(f.OuterPict, QPointF(40, 40), 120);
    QCOMPARE(f.viewExtent(), 2000);
    ctrlWheel(f.InnerPict, QPointF(40, 40), -240);
    QCOMPARE(f.viewExtent(), 4000);
    QCOMPARE(barValue(f.Hbar), hbar);
    QCOMPARE(barValue(f.Vbar), vbar);
    QCOMPARE(f.InnerPict->model().square(), square);
}

// A bar's move, or a set-up of the bars, leaves the canvas where the bars
// say, as it always was: the finer place is for the gestures alone.
void Form1NavigationTest::barsSetAgainPutTheCanvasOnWholeUnits() {
    ScriptedWindow w = openedTown(dir_.filePath(QStringLiteral("whole.psdl")), 3);
    Form1& f = *w.form;
    const auto wholePlace = [&f] {
        const view::PixelScale s = f.OuterPict->pixelScale();
        return QPoint(int(view::unitsToPixels(barValue(f.Hbar), s.x)),
                      int(view::unitsToPixels(barValue(f.Vbar), s.y)));
    };
    const auto notch = [&f] {
        ctrlWheel(f.OuterPict, QPointF(123.5, 321.25), 120);
        QVERIFY(f.InnerPict->subUnitOffset().x() != 0 && f.InnerPict->subUnitOffset().y() != 0);
    };
    notch();
    // The bar across moved: the canvas across is on its unit, down it stays.
    const int down = f.InnerPict->y();
    setBarValue(f.Hbar, barValue(f.Hbar) - 1);
    QCOMPARE(f.InnerPict->x(), wholePlace().x());
    QCOMPARE(f.InnerPict->y(), down);
    QCOMPARE(f.InnerPict->subUnitOffset().x(), 0);
    setBarValue(f.Vbar, barValue(f.Vbar) - 1);
    QCOMPARE(f.InnerPict->pos(), wholePlace());

    // A resize sets the bars up again, also where their values stay and no
    // bar says a thing: here at the middle, where a set-up puts them.
    const view::ScrollSetup middle = view::scrollsetup(view::kViewportWidth, view::kViewportHeight,
                                                       f.canvasWidth(), f.canvasHeight());
    setBarValue(f.Hbar, middle.hbar.value);
    setBarValue(f.Vbar, middle.vbar.value);
    f.InnerPict->setSubUnitOffset({7, -5}); // as a gesture may leave it there
    f.resize(f.width() + 10, f.height());
    QTRY_COMPARE(f.InnerPict->subUnitOffset(), QPoint());
    QCOMPARE(barValue(f.Hbar), int(middle.hbar.value));
    QCOMPARE(f.InnerPict->pos(), wholePlace());
}

QTEST_MAIN(Form1NavigationTest)
#include "tst_form1_navigation.moc"
