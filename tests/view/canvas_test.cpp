// SPDX-License-Identifier: MIT
// The canvas widgets under the offscreen platform: a bare host with OuterPict,
// InnerPict and two bars shows a generated terrain where the mapping puts it,
// pans with the bars and the wheel, and takes the marker's drop.

#include "canvas_host.h"
#include "canvas_widget.h"
#include "display_list_painter.h"
#include "drawing.h"
#include "psdl_reader.h"
#include "scroll_bars.h"
#include "terrain_generator.h"
#include "viewport_widget.h"

#include <QApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <utility>

using namespace quenmarsh;
using namespace quenmarsh::shell;

namespace {

const QRgb kDarkBlue = qRgb(0, 0, 128);

// A window in miniature: the viewport at (10, 20), the bars beside and below.
struct Host {
    QWidget window;
    ViewportWidget* outer = new ViewportWidget(&window);
    CanvasWidget* inner = new CanvasWidget(outer);
    QScrollBar* vbar = new QScrollBar(Qt::Vertical, &window);
    QScrollBar* hbar = new QScrollBar(Qt::Horizontal, &window);

    TerrainDocument doc;
    Selection sel;
    view::ViewState state;
    CanvasHost host{inner, nullptr, nullptr};
    view::View view{doc, sel, state, *inner, host};

    Host() {
        window.resize(700, 560);
        outer->move(10, 20);
        vbar->setGeometry(outer->geometry().right() + 1, 20, 17, outer->height());
        hbar->setGeometry(10, outer->geometry().bottom() + 1, outer->width(), 15);
        outer->setScrollBars(vbar, hbar);
        QObject::connect(vbar, &QScrollBar::valueChanged,
                         [this] { inner->setCanvasTop(barValue(vbar)); });
        QObject::connect(hbar, &QScrollBar::valueChanged,
                         [this] { inner->setCanvasLeft(barValue(hbar)); });
        // Activation, then the resize's scrollsetup.
        inner->setCanvasHeight(3000);
        inner->setCanvasWidth(3000);
        const auto s = view::scrollsetup(view::kViewportWidth, view::kViewportHeight,
                                         inner->canvasWidth(), inner->canvasHeight());
        applyBarSettings(vbar, s.vbar);
        applyBarSettings(hbar, s.hbar);
        window.show();
    }

    void load(const GeneratorOptions& options) {
        const auto bytes = generateTerrain(options);
        ASSERT_TRUE(readTerrain(bytes, doc).ok());
        sel.documentLoaded = true;
        view::startLoading(state);
        view::finishLoading(view);
    }

    // Where vertex v's point lies in the canvas's pixels.
    QPoint pixelOf(std::int32_t v) const {
        const auto c = view::mappedVertex(doc, v, state.viewExtent);
        const QPointF p = inner->toPixels(QPointF(c.x, c.y));
        return {int(view::nearestPixel(p.x())), int(view::nearestPixel(p.y()))};
    }

    // The viewport as the screen shows it.
    QImage shot() { return window.grab(outer->geometry()).toImage(); }
};

std::set<std::pair<int, int>> darkBluePixels(const QImage& img) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == kDarkBlue)
                out.insert({x, y});
    return out;
}

// Every polygon point of the document that falls inside the viewport, in
// viewport pixels.
std::set<std::pair<int, int>> expectedPoints(const Host& h) {
    std::set<std::pair<int, int>> out;
    for (std::int32_t p = 1; p <= h.doc.polygonCount; ++p) {
        for (std::int32_t j = 1; j <= h.doc.polygonCounts[p].outlineCount; ++j) {
            const auto v = std::max(0, h.doc.pointLists.at(p, j));
            const QPoint q = h.pixelOf(v) + h.inner->pos();
            if (h.outer->rect().contains(q))
                out.insert({q.x(), q.y()});
        }
    }
    return out;
}

// Bar values that bring canvas pixel q to about (200, 150) of the viewport.
std::pair<int, int> barsShowing(const Host& h, QPoint q) {
    const auto s = h.outer->pixelScale();
    return {int(std::lround(-(q.x() - 200) / s.x)), int(std::lround(-(q.y() - 150) / s.y))};
}

void setBars(Host& h, std::pair<int, int> leftTop) {
    h.hbar->setValue(-leftTop.first); // both bars are held mirrored
    h.vbar->setValue(-leftTop.second);
    ASSERT_EQ(barValue(h.hbar), leftTop.first);
    ASSERT_EQ(barValue(h.vbar), leftTop.second);
}

} // namespace

TEST(Canvas, WidgetsAndTheirPlaces) {
    Host h;
    EXPECT_EQ(h.outer->objectName(), "OuterPict");
    EXPECT_EQ(h.inner->objectName(), "InnerPict");
    EXPECT_EQ(h.inner->marker()->objectName(), "picture2");
    EXPECT_EQ(h.inner->parentWidget(), h.outer);
    EXPECT_EQ(h.inner->marker()->parentWidget(), h.inner);
    EXPECT_EQ(h.outer->size(), QSize(641, 489));
    EXPECT_EQ(h.outer->palette().color(QPalette::Window), QColor(128, 128, 255));
    EXPECT_EQ(h.inner->marker()->size(), QSize(9, 9));
    EXPECT_EQ(h.inner->marker()->toolTip(), "Point");
    EXPECT_FALSE(h.inner->marker()->isVisible());

    // The canvas is a real child as large as 3000 units, centred by the bars.
    EXPECT_EQ(h.inner->size(), QSize(223735, 215894));
    EXPECT_EQ(barValue(h.vbar), -1496);
    EXPECT_EQ(barValue(h.hbar), -1496);
    EXPECT_EQ(h.vbar->singleStep(), 1);
    EXPECT_EQ(h.hbar->singleStep(), 2);
    EXPECT_EQ(h.inner->pos(), QPoint(-111569, -107659));

    // Dragging Vbar to its far end puts the canvas's top at -2993 units.
    h.vbar->setValue(h.vbar->maximum());
    EXPECT_EQ(barValue(h.vbar), -2993);
    EXPECT_EQ(h.inner->canvasTop(), -2993);

    // Nothing but white where nothing is drawn, and a paint never asks for
    // more of the canvas than the viewport shows.
    QRect largest;
    struct Watch : QObject {
        QRect* largest;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                *largest = largest->united(static_cast<QPaintEvent*>(e)->rect());
            return false;
        }
    } watch;
    watch.largest = &largest;
    h.inner->installEventFilter(&watch);
    const QImage img = h.shot();
    EXPECT_FALSE(largest.isEmpty());
    EXPECT_LE(largest.width(), 641);
    EXPECT_LE(largest.height(), 489);
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(640, 0), qRgb(255, 255, 255));

    // The same when drawing asks for a repaint on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.window));
    largest = QRect();
    h.inner->setPoint(1500, 1500, view::kDarkBlue);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(largest.isEmpty());
    EXPECT_LE(largest.width(), 641);
    EXPECT_LE(largest.height(), 489);
}

TEST(Canvas, PolygonPointsShowWhereTheMappingPutsThemAndPanWithTheBars) {
    Host h;
    h.load({.vertices = 400, .polygons = 60, .textures = 8, .seed = 3});
    EXPECT_EQ(h.state.viewExtent, 10000);
    EXPECT_TRUE(h.state.modes.polygonPointsMode);
    EXPECT_FALSE(h.host.waiting());

    // Bring the first polygon's first point into view.
    const QPoint first = h.pixelOf(h.doc.pointLists.at(1, 1));
    setBars(h, barsShowing(h, first));
    const auto expected = expectedPoints(h);
    ASSERT_GE(expected.size(), 1u);
    QImage img = h.shot();
    EXPECT_EQ(darkBluePixels(img), expected);
    // Single pixels on white: nothing else is drawn in the viewport.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != kDarkBlue) {
                ASSERT_EQ(img.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
            }

    // One small change of each bar moves every point by that many units' pixels.
    const QPoint before = h.inner->pos();
    h.hbar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    h.vbar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    const QPoint shift = h.inner->pos() - before;
    EXPECT_LT(shift.x(), -100); // 2 units across
    EXPECT_LT(shift.y(), -50);  // 1 unit down
    std::set<std::pair<int, int>> moved;
    for (auto [x, y] : expected) {
        const QPoint q(x + shift.x(), y + shift.y());
        if (h.outer->rect().contains(q))
            moved.insert({q.x(), q.y()});
    }
    EXPECT_EQ(darkBluePixels(h.shot()), moved);
    EXPECT_EQ(expectedPoints(h), moved);

    // Show polygons draws green outlines over the points; a zoom redraws them
    // alone at the new scale and sends the marker to the corner.
    view::command4(h.view);
    h.inner->setMarkerVisible(true);
    h.inner->setMarkerLeft(5000);
    h.inner->setMarkerTop(5000);
    view::zoomIn(h.view);
    EXPECT_EQ(h.state.viewExtent, 9000);
    EXPECT_EQ(h.inner->marker()->pos(), QPoint(0, 0));
    const QPoint corner = h.pixelOf(h.doc.pointLists.at(1, 1));
    setBars(h, barsShowing(h, corner));
    img = h.shot();
    EXPECT_TRUE(darkBluePixels(img).empty());
    const QPoint seen = corner + h.inner->pos();
    EXPECT_EQ(img.pixel(seen), qRgb(0, 128, 0)); // the first vertex, on its outline
}

TEST(Canvas, CulledPaintMatchesDrawingEverythingInOrder) {
    // Overlapping colours, lines across many cells, repeats: painting the
    // cells under an area must give exactly what drawing every operation in
    // order over the whole canvas gives, wherever the area lies.
    view::CanvasModel model(1500, 1100);
    model.applySquare(0, 0, 1500, 1100);
    QImage truth(1500, 1100, QImage::Format_RGB32);
    truth.fill(Qt::white);
    QPainter tp(&truth);
    const view::PxRect whole{0, 0, 1500, 1100};
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-300, 1800), pick(0, 9);
    for (int i = 0; i < 3000; ++i) {
        const view::Rgb colour = pick(rng) < 5 ? view::kDarkBlue : view::kDarkGreen;
        tp.setPen(QPen(QColor::fromRgb(colour), 0));
        const int x1 = coord(rng), y1 = coord(rng);
        if (pick(rng) < 6) {
            model.setPoint(float(x1), float(y1), colour);
            tp.drawPoint(x1, y1);
        } else {
            // Mostly short lines, some long ones.
            const int reach = pick(rng) < 8 ? 40 : 2000;
            std::uniform_int_distribution<int> d(-reach, reach);
            const int x2 = x1 + d(rng), y2 = y1 + d(rng);
            model.drawLine(float(x1), float(y1), float(x2), float(y2), colour);
            model.drawLine(float(x1), float(y1), float(x2), float(y2), colour); // a repeat
            view::forEachLinePixel(view::PxLine{x1, y1, x2, y2}, whole,
                                   [&](int x, int y) { tp.drawPoint(x, y); });
        }
    }
    tp.end();

    for (const QRect area : {QRect(0, 0, 1500, 1100), QRect(300, 200, 641, 489),
                             QRect(1000, 700, 500, 400), QRect(5, 900, 700, 150)}) {
        QImage img(area.size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.translate(-area.topLeft());
        paintDisplayList(p, model.displayList(), area);
        p.end();
        EXPECT_TRUE(img == truth.copy(area)) << area.x() << "," << area.y();
    }
}

TEST(Canvas, ADeviceOfTwoPixelsToTheCanvasPixelShowsEachOneAsTwoByTwo) {
    // On a screen of two device pixels to the canvas pixel, and under a
    // painter that scales, a canvas pixel covers its square of device
    // pixels: lines stay solid, not dotted, and nothing else moves.
    view::CanvasModel model(300, 200);
    model.applySquare(0, 0, 300, 200);
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coord(-40, 340);
    for (int i = 0; i < 200; ++i) {
        const view::Rgb colour = i % 3 ? view::kDarkBlue : view::kDarkGreen;
        if (i % 4 == 0)
            model.setPoint(float(coord(rng) % 300), float(coord(rng) % 200), colour);
        else
            model.drawLine(float(coord(rng)), float(coord(rng)), float(coord(rng)),
                           float(coord(rng)), colour);
    }
    const QRect area(37, 21, 211, 150);
    QImage once(area.size(), QImage::Format_RGB32);
    once.fill(Qt::white);
    {
        QPainter p(&once);
        p.translate(-area.topLeft());
        paintDisplayList(p, model.displayList(), area);
    }
    const auto twice = [&](bool byRatio) {
        QImage img(area.size() * 2, QImage::Format_RGB32);
        img.fill(Qt::white);
        if (byRatio)
            img.setDevicePixelRatio(2);
        QPainter p(&img);
        if (!byRatio)
            p.scale(2, 2);
        p.translate(-area.topLeft());
        paintDisplayList(p, model.displayList(), area);
        p.end();
        img.setDevicePixelRatio(1);
        return img;
    };
    const QImage blocks = once.scaled(once.size() * 2);
    EXPECT_TRUE(twice(true) == blocks);
    EXPECT_TRUE(twice(false) == blocks);
}

TEST(Canvas, LongOutlinesShowAsEveryDrawInOrderWouldShowThem) {
    // Outlines that join vertices from all over the city, walked round and
    // round: the window's canvas takes each pair once and clips the long
    // lines to the screen, and the viewport shows exactly what drawing
    // every line in order shows there.
    Host h;
    h.load({3000, 60, 3, 4, true, true});
    view::command4(h.view);
    // Each polygon's ring has a few pairs; its 3500 outline draws are repeats.
    EXPECT_LT(h.inner->model().displayList().stats().linesDrawn, 2000u);

    // Bring the middle of the first outline line into view.
    const auto a = view::mappedVertex(h.doc, h.doc.pointLists.at(1, 1), h.state.viewExtent);
    const auto b = view::mappedVertex(h.doc, h.doc.pointLists.at(1, 2), h.state.viewExtent);
    const QPointF mid = h.inner->toPixels(QPointF((a.x + b.x) / 2, (a.y + b.y) / 2));
    setBars(h, barsShowing(h, mid.toPoint()));
    QApplication::processEvents();
    const QImage img = h.shot();
    const QRect area(-h.inner->pos(), img.size());

    struct Immediate final : view::Surface {
        const view::CanvasModel& mapping;
        QRect area;
        QImage picture;
        Immediate(const view::CanvasModel& m, QRect r)
            : mapping(m), area(r), picture(r.size(), QImage::Format_RGB32) {
            picture.fill(Qt::white);
        }
        void set(int x, int y, view::Rgb c) {
            if (area.contains(x, y))
                picture.setPixel(x - area.left(), y - area.top(), 0xFF000000u | c);
        }
        void clear() override { picture.fill(Qt::white); }
        void applySquare(double, double, double, double) override {}
        void setPoint(float x, float y, view::Rgb c) override {
            set(int(view::nearestPixel(mapping.toPixelX(x))),
                int(view::nearestPixel(mapping.toPixelY(y))), c);
        }
        void drawLine(float x1, float y1, float x2, float y2, view::Rgb c) override {
            const view::PxLine l{int(view::nearestPixel(mapping.toPixelX(x1))),
                                 int(view::nearestPixel(mapping.toPixelY(y1))),
                                 int(view::nearestPixel(mapping.toPixelX(x2))),
                                 int(view::nearestPixel(mapping.toPixelY(y2)))};
            view::forEachLinePixel(
                l, view::PxRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1},
                [&](int x, int y) { set(x, y, c); });
        }
    } truth(h.inner->model(), area);
    Selection sel = h.sel;
    view::ViewState state = h.state;
    const view::View every{h.doc, sel, state, truth, h.host};
    view::polygonpoints(every);
    view::command4(every);

    int green = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            green += img.pixel(x, y) == qRgb(0, 128, 0);
    EXPECT_GT(green, 300);
    EXPECT_TRUE(img.convertToFormat(QImage::Format_RGB32) == truth.picture);
}

TEST(Canvas, MarkerPlacementDropAndClicks) {
    Host h;
    h.inner->applySquare(0, 0, 10000, 10000);
    h.inner->setMarkerLeft(5000);
    h.inner->setMarkerTop(5000);
    // 5000 of 10000 across 223735 and 215894 pixels, to the nearest pixel.
    EXPECT_EQ(h.inner->marker()->pos(), QPoint(111868, 107947));
    EXPECT_FLOAT_EQ(h.inner->markerLeft(), 5000);
    // A new square leaves the marker where it is; its left reads in the new units.
    h.inner->applySquare(0, 0, 1000, 1000);
    EXPECT_EQ(h.inner->marker()->pos(), QPoint(111868, 107947));
    EXPECT_FLOAT_EQ(h.inner->markerLeft(), 500);

    std::vector<std::pair<float, float>> drops;
    QObject::connect(h.inner, &CanvasWidget::markerDropped,
                     [&](float x, float y) { drops.emplace_back(x, y); });
    std::unique_ptr<QMimeData> marker(MarkerWidget::createDragData());
    QMimeData text;
    text.setText("picture2");

    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, marker.get(), Qt::LeftButton, {});
    QApplication::sendEvent(h.inner, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragEnterEvent enterText(QPoint(10, 10), Qt::MoveAction, &text, Qt::LeftButton, {});
    QApplication::sendEvent(h.inner, &enterText);
    EXPECT_FALSE(enterText.isAccepted());

    // Released at the canvas's centre pixel: canvas (500, 500) of (0,0)-(1000,1000),
    // read at the centre of the pixel released on (half a pixel lower on y).
    QDropEvent drop(QPointF(223735 / 2.0, 215894 / 2.0), Qt::MoveAction, marker.get(),
                    Qt::LeftButton, {});
    QApplication::sendEvent(h.inner, &drop);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_FLOAT_EQ(drops[0].first, 500);
    EXPECT_FLOAT_EQ(drops[0].second, static_cast<float>(1000 * 107947.5 / 215894));

    // Anything but the marker, or the marker dropped elsewhere, does nothing.
    QDropEvent other(QPointF(5, 5), Qt::MoveAction, &text, Qt::LeftButton, {});
    QApplication::sendEvent(h.inner, &other);
    QDropEvent outside(QPointF(5, 5), Qt::MoveAction, marker.get(), Qt::LeftButton, {});
    QApplication::sendEvent(h.outer, &outside);
    EXPECT_EQ(drops.size(), 1u);
    EXPECT_FALSE(h.outer->acceptDrops());

    // Clicking the canvas changes nothing.
    const QPoint at = h.inner->pos();
    QTest::mouseClick(h.outer, Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseDClick(h.outer, Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_EQ(h.inner->pos(), at);
    EXPECT_EQ(drops.size(), 1u);
}

TEST(Canvas, WheelMovesTheBarsBySmallChanges) {
    Host h;
    struct Case {
        int delta;
        Qt::KeyboardModifiers modifiers;
        int vbar;
        int hbar;
    };
    // Towards the user (negative) moves on towards the maximum (-2993).
    for (const Case& c : std::vector<Case>{{-120, Qt::NoModifier, -1497, -1496},
                                           {120, Qt::NoModifier, -1495, -1496},
                                           {-360, Qt::NoModifier, -1499, -1496},
                                           {-60, Qt::NoModifier, -1496, -1496},
                                           {-120, Qt::ShiftModifier, -1496, -1498},
                                           {240, Qt::ShiftModifier, -1496, -1492}}) {
        setBars(h, {-1496, -1496});
        // Over the canvas: it leaves the wheel to the viewport.
        const QPointF pos(300, 200);
        QWheelEvent e(pos, h.outer->mapToGlobal(pos), QPoint(), QPoint(0, c.delta), Qt::NoButton,
                      c.modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(h.inner, &e);
        EXPECT_EQ(barValue(h.vbar), c.vbar) << c.delta;
        EXPECT_EQ(barValue(h.hbar), c.hbar) << c.delta;
        EXPECT_EQ(h.inner->canvasTop(), c.vbar);
        EXPECT_EQ(h.inner->canvasLeft(), c.hbar);
        // Drop any half notch before the next case.
        QWheelEvent back(pos, h.outer->mapToGlobal(pos), QPoint(), QPoint(0, -c.delta % 120),
                         Qt::NoButton, c.modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(h.inner, &back);
    }
}

int main(int argc, char** argv) {
    // CTest sets the offscreen platform; listing the tests at build time must
    // not need a display either.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
