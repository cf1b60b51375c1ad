// SPDX-License-Identifier: MIT
// The terrain view inside the main window: an opened town shows its polygon
// points where the mapping puts them, the bars pan them, the drawing buttons
// and the zoom redraw them.

#include "canvas_widget.h"
#include "form1.h"
#include "scroll_bars.h"
#include "shell_test_support.h"
#include "viewport_widget.h"
#include "window_pixels.h"

#include <QAction>
#include <QImage>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

using namespace quenmarsh;
using namespace quenmarsh::shell;
using namespace quenmarsh::shell::testing;

namespace {

const QRgb kDarkBlue = qRgb(0, 0, 128);
const QRgb kDarkGreen = qRgb(0, 128, 0);
const QRgb kWhite = qRgb(255, 255, 255);

using Window = ScriptedWindow;

// Every polygon point (outline positions) that falls inside the viewport.
Pixels expectedPolygonPoints(const Form1& f) {
    Pixels out;
    const TerrainDocument& doc = f.document();
    for (std::int32_t p = 1; p <= doc.polygonCount; ++p)
        for (std::int32_t j = 1; j <= doc.countsOf(p).outlineCount; ++j) {
            const QPoint q = viewportPixel(f, std::max(0, doc.pointLists.at(p, j)));
            if (f.OuterPict->rect().contains(q))
                out.insert({q.x(), q.y()});
        }
    return out;
}

// Moves the bars as a user would so that viewport pixel q comes to about
// (200, 150) of the viewport.
void bringIntoView(Form1& f, QPoint q) {
    const view::PixelScale s = f.OuterPict->pixelScale();
    const int left = barValue(f.Hbar) - static_cast<int>(std::lround((q.x() - 200) / s.x));
    const int top = barValue(f.Vbar) - static_cast<int>(std::lround((q.y() - 150) / s.y));
    // Both bars hold their 0 .. negative range mirrored.
    f.Hbar->setValue(-left);
    f.Vbar->setValue(-top);
    QCOMPARE(barValue(f.Hbar), left);
    QCOMPARE(f.InnerPict->canvasLeft(), left);
    QCOMPARE(f.InnerPict->canvasTop(), top);
}

} // namespace

class Form1ViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { isolateSettings(settingsDir_); }
    void pointsWhereTheMappingPutsThemPannedAndZoomed();
    void drawingButtons_data();
    void drawingButtons();

private:
    QTemporaryDir settingsDir_;
    QTemporaryDir dir_;
};

void Form1ViewTest::pointsWhereTheMappingPutsThemPannedAndZoomed() {
    Window w = openedTown(dir_.filePath(QStringLiteral("town.psdl")), 1);
    Form1& f = *w.form;
    QVERIFY(f.documentLoaded());
    QCOMPARE(f.viewExtent(), 10000);
    QVERIFY(f.polygonPointsMode());
    QCOMPARE(f.InnerPict->model().square(), (view::Square{0, 0, 10000, 10000}));
    QVERIFY(!QApplication::overrideCursor());

    bringIntoView(f, viewportPixel(f, f.document().pointLists.at(1, 1)));
    const Pixels expected = expectedPolygonPoints(f);
    QVERIFY(!expected.empty());
    QImage img = shot(f);
    QCOMPARE(pixelsOf(img, kDarkBlue), expected);
    // Single points on white, nothing else.
    QCOMPARE(pixelsOf(img, kWhite).size() + expected.size(),
             static_cast<std::size_t>(img.width()) * static_cast<std::size_t>(img.height()));

    // A click on each bar's arrow moves every point by the bar's small change
    // (1 unit down, 2 across); nothing is drawn again.
    const QPoint before = f.InnerPict->pos();
    const int top = barValue(f.Vbar);
    const int left = barValue(f.Hbar);
    f.Vbar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    f.Hbar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(f.InnerPict->canvasTop(), top - 1);
    QCOMPARE(f.InnerPict->canvasLeft(), left - 2);
    const QPoint shift = f.InnerPict->pos() - before;
    QVERIFY(shift.x() < -100 && shift.y() < -50);
    Pixels moved;
    for (auto [x, y] : expected)
        if (f.OuterPict->rect().contains(x + shift.x(), y + shift.y()))
            moved.insert({x + shift.x(), y + shift.y()});
    QCOMPARE(pixelsOf(shot(f), kDarkBlue), moved);

    // Zoom in: 9000, the square applied, the polygon points drawn again at
    // the new scale around the world's middle; zoom out goes back.
    f.zoomplus->click();
    QCOMPARE(f.viewExtent(), 9000);
    QCOMPARE(f.InnerPict->model().square(), (view::Square{0, 0, 9000, 9000}));
    QVERIFY(!QApplication::overrideCursor());
    bringIntoView(f, viewportPixel(f, f.document().pointLists.at(1, 1)));
    const Pixels zoomed = expectedPolygonPoints(f);
    QVERIFY(!zoomed.empty());
    QCOMPARE(pixelsOf(shot(f), kDarkBlue), zoomed);

    f.zoomminus->click();
    QCOMPARE(f.viewExtent(), 10000);
    bringIntoView(f, viewportPixel(f, f.document().pointLists.at(1, 1)));
    QCOMPARE(pixelsOf(shot(f), kDarkBlue), expectedPolygonPoints(f));

    // New clears the canvas with the window.
    f.new_->trigger();
    QVERIFY(f.InnerPict->model().displayList().empty());
    QVERIFY(pixelsOf(shot(f), kDarkBlue).empty());
}

void Form1ViewTest::drawingButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("vertexPoints");
    QTest::addColumn<bool>("polygonPoints");
    QTest::addColumn<bool>("polygons");
    QTest::addColumn<bool>("blue");
    QTest::addColumn<bool>("green");
    // Right after the load: the polygon points are drawn and their mode is on.
    QTest::newRow("vertex points") << "Command8" << true << false << false << true << false;
    QTest::newRow("polygon points") << "Command7" << false << true << false << true << false;
    // The outlines run through every polygon point and cover them.
    QTest::newRow("show polygons") << "Command4" << false << false << true << false << true;
    QTest::newRow("clear screen keeps the polygon points mode")
        << "Command5" << false << true << false << false << false;
}

void Form1ViewTest::drawingButtons() {
    QFETCH(QString, button);
    QFETCH(bool, vertexPoints);
    QFETCH(bool, polygonPoints);
    QFETCH(bool, polygons);
    QFETCH(bool, blue);
    QFETCH(bool, green);

    Window w = openedTown(dir_.filePath(QStringLiteral("buttons.psdl")), 1);
    Form1& f = *w.form;
    // The first polygon's first corner: a vertex, a polygon point, on an outline.
    bringIntoView(f, viewportPixel(f, f.document().pointLists.at(1, 1)));
    f.findChild<QToolButton*>(button)->click();

    QCOMPARE(f.vertexPointsMode(), vertexPoints);
    QCOMPARE(f.polygonPointsMode(), polygonPoints);
    QCOMPARE(f.polygonsMode(), polygons);
    QVERIFY(!QApplication::overrideCursor());
    const QImage img = shot(f);
    QCOMPARE(!pixelsOf(img, kDarkBlue).empty(), blue);
    QCOMPARE(!pixelsOf(img, kDarkGreen).empty(), green);
}

QTEST_MAIN(Form1ViewTest)
#include "tst_form1_view.moc"
