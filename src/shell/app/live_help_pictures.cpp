// SPDX-License-Identifier: MIT
#include "live_help_pictures.h"

#include "canvas_widget.h"
#include "drawing.h"
#include "form1.h"
#include "terrain_generator.h"
#include "user_dialogs.h"
#include "viewport_widget.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

namespace quenmarsh::shell {

namespace {

// Answers the Open dialog with one path, and nothing else.
class OpenOnly final : public UserDialogs {
public:
    explicit OpenOnly(QString path) : path_(std::move(path)) {}
    // Every request gets the same path, so the open command runs without a person to answer it.
    std::optional<QString> chooseOpenPath(QWidget*) override { return path_; }
    std::optional<QString> chooseSavePath(QWidget*) override { return std::nullopt; }
    // Messages are dropped, because a dialog box here would wait for an answer while a help
    // picture is being made.
    void tell(QWidget*, const QString&, const QString&) override {}

private:
    QString path_;
};

// A viewport of the picture's size whose canvas is square, as wide as the
// picture's longer side and centred on it, with the square (0, 0)-(E, E):
// the world's middle lies in the middle of the picture, undistorted.
class CanvasShot {
public:
    // The size is in pixels and the canvas is set in its own units, hence the divisions by the
    // pixel scale. For a 300 by 200 picture the side is 300 pixels, left is 0 and top is -50
    // pixels, so equal strips of the square are cut off above and below.
    CanvasShot(QSize size, std::int32_t extent) {
        viewport_.setFixedSize(size);
        // The viewport is the Qt parent and deletes the canvas; canvas_ merely points to it.
        canvas_ = new CanvasWidget(&viewport_);
        const view::PixelScale s = viewport_.pixelScale();
        const double side = std::max(size.width(), size.height());
        canvas_->setCanvasHeight(side / s.y);
        canvas_->setCanvasWidth(side / s.x);
        canvas_->setCanvasLeft(static_cast<int>(std::lround(-(side - size.width()) / 2 / s.x)));
        canvas_->setCanvasTop(static_cast<int>(std::lround(-(side - size.height()) / 2 / s.y)));
        canvas_->applySquare(0, 0, extent, extent);
        // Must be the same extent as the square applied above, so that world points land where the
        // canvas expects them.
        state_.viewExtent = extent;
    }

    CanvasWidget& canvas() { return *canvas_; }

    // The drawing operations over this canvas, for a copy of the window's
    // selection: the pictures must not move the window's own counters.
    view::View view(const Form1& form) {
        // The returned View works on this object's members, so it must not outlive the CanvasShot.
        // Another call copies the selection afresh, also for a View handed out earlier.
        selection_ = form.selection();
        return view::View{form.document(), selection_, state_, *canvas_, host_};
    }

    // Grabbing the viewport rather than the canvas cuts the square canvas down to the picture's
    // size.
    QPixmap grab() { return viewport_.grab(); }

private:
    ViewportWidget viewport_;
    CanvasWidget* canvas_ = nullptr;
    view::ViewState state_;
    Selection selection_;
    view::ViewHost host_;
};

// A selected row looks selected in a grab too, though the window is not active.
void keepSelectionColours(QWidget* w) {
    // Qt paints an inactive window with the Inactive colour group, so the two selection colours
    // are copied there from the Active group.
    QPalette p = w->palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        p.setColor(QPalette::Inactive, role, p.color(QPalette::Active, role));
    w->setPalette(p);
}

// The icon takes 80 percent of the face: 40 by 40 gives a 32 by 32 icon. The button is one of the
// hidden form's own and keeps the new size.
QPixmap buttonFace(QToolButton* button, QSize size) {
    button->resize(size);
    button->setIconSize(size * 0.8);
    return button->grab();
}

// Makes pictures from a real form holding a generated town. The town and form are set up at the
// first request, and each picture is then kept by kind and size.
class LiveSource {
public:
    QPixmap picture(HelpPicture picture, QSize size) {
        const auto key = std::make_tuple(static_cast<int>(picture), size.width(), size.height());
        if (const auto found = cache_.find(key); found != cache_.end())
            return found->second;
        if (!prepared_) {
            // Set before the attempt, so a failed preparation is not tried again for each picture.
            prepared_ = true;
            prepare();
        }
        // The form can exist although its load failed, so both are checked. The empty pixmap of a
        // failure is cached like any other result.
        QPixmap made = form_ && form_->documentLoaded() ? make(picture, size) : QPixmap();
        cache_.emplace(key, made);
        return made;
    }

private:
    void prepare() {
        if (!dir_.isValid())
            return;
        const QString path = dir_.filePath(QStringLiteral("town.psdl"));
        // A fixed seed gives the same town, so the pictures do not change from run to run.
        const auto bytes = generateTerrain(
            {.vertices = 600, .polygons = 48, .textures = 8, .seed = 1, .fillPointLists = false});
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
            return;
        // Closing flushes the buffered bytes to disk; the form opens the file by its path next and
        // must find all of it.
        file.close();

        form_ = std::make_unique<Form1>(std::make_unique<OpenOnly>(path));
        // Lets Qt treat the form as shown without putting a window on the screen.
        form_->setAttribute(Qt::WA_DontShowOnScreen);
        form_->openCommand();
        if (!form_->documentLoaded())
            return;
        keepSelectionColours(form_->List5);

        // The polygon nearest the world's middle, with its first point picked.
        const TerrainDocument& doc = form_->document();
        // A negative distance marks that no polygon has been chosen yet.
        double best = -1;
        for (std::int32_t p = 1; p <= doc.polygonCount; ++p) {
            const std::int32_t n = doc.countsOf(p).outlineCount;
            // Fewer than three points enclose no area and would make a poor example.
            if (n < 3)
                continue;
            double cx = 0, cy = 0;
            for (std::int32_t j = 1; j <= n; ++j) {
                cx += doc.x(doc.pointLists.at(p, j));
                cy += doc.y(doc.pointLists.at(p, j));
            }
            // The distance from the origin to the average of the outline's points: sums of 1200
            // and -1600 over four points give (300, -400) and so 500. On a tie the lower polygon
            // number stays.
            const double d = std::hypot(cx / n, cy / n);
            if (best < 0 || d < best) {
                best = d;
                polygon_ = p;
            }
        }
        if (polygon_ < 1)
            return;
        // Polygons count from 1 and the selector's entries from 0. The order of these four steps
        // matters: the polygon pick fills List5, and only then is there a first row to select and
        // pick.
        form_->Combo1->setCurrentIndex(polygon_ - 1);
        form_->polygonPick();
        form_->List5->setCurrentRow(0);
        form_->rowPick();

        // Sides of the squares: the whole town, and the picked polygon with
        // room around it.
        std::int64_t reach = 0;
        for (std::int32_t v = 1; v <= doc.vertexCount; ++v)
            reach = std::max<std::int64_t>({reach, std::abs(doc.x(v)), std::abs(doc.y(v))});
        // Twice the largest coordinate plus 5 percent, rounded up to a full hundred: a reach of
        // 1000 gives 2100, a reach of 1001 gives 2200. The square is centred on the origin, so the
        // larger of the two axes decides.
        townExtent_ = static_cast<std::int32_t>((2 * reach * 21 / 20 + 99) / 100 * 100);
        // Starts at 1 so that the extent cannot become zero.
        std::int64_t polygonReach = 1;
        for (std::int32_t j = 1; j <= doc.countsOf(polygon_).outlineCount; ++j) {
            const std::int32_t v = doc.pointLists.at(polygon_, j);
            polygonReach =
                std::max<std::int64_t>({polygonReach, std::abs(doc.x(v)), std::abs(doc.y(v))});
        }
        // Four and a half times the reach, rounded up to a full ten: 100 gives 450 and 101 gives
        // 460. The reach is measured from the origin, not from the polygon's own middle, because
        // the view is centred there.
        polygonExtent_ = static_cast<std::int32_t>((polygonReach * 9 / 2 + 9) / 10 * 10);
    }

    // Needs a form with a loaded document, which picture checks first. The button and list cases
    // resize the form's own widgets, while the canvas cases draw on a CanvasShot of their own.
    QPixmap make(HelpPicture picture, QSize size) {
        Form1& f = *form_;
        switch (picture) {
        case HelpPicture::PolygonPointsButton:
            return buttonFace(f.Command7, size);
        case HelpPicture::ShowPolygonsButton:
            return buttonFace(f.Command4, size);
        case HelpPicture::PolygonPointsView: {
            CanvasShot shot(size, townExtent_);
            view::command7(shot.view(f));
            return shot.grab();
        }
        case HelpPicture::PolygonOutlines: {
            // "Show Polygons" right after a load: outlines over the points.
            CanvasShot shot(size, townExtent_);
            const view::View v = shot.view(f);
            view::command7(v);
            view::command4(v);
            return shot.grab();
        }
        case HelpPicture::PolygonSelector:
            return openedSelector(size);
        case HelpPicture::PolygonDataList:
            f.List5->resize(size);
            return f.List5->grab();
        case HelpPicture::Marker: {
            // On the white canvas, not on the viewport's blue it inherits.
            QWidget* marker = f.InnerPict->marker();
            // Uses the marker's own size; the requested size has no part in this picture, nor in
            // the tool box's.
            QPixmap out(marker->size());
            out.fill(Qt::white);
            marker->render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
            return out;
        }
        case HelpPicture::MarkerDrag:
            return markerDrag(size);
        case HelpPicture::ToolBox:
            return f.Toolbox1->grab();
        }
        return {};
    }

    // Combo1 with its list of polygons dropped down below it.
    QPixmap openedSelector(QSize size) {
        QComboBox* combo = form_->Combo1;
        // A combo box's real list opens in a window of its own, which a grab of the combo box
        // would leave out. This separate list shares the model without owning it, so destroying it
        // leaves the selector intact.
        QListView list;
        list.setFont(combo->font());
        list.setModel(combo->model());
        list.setFrameStyle(QFrame::Box | QFrame::Plain);
        keepSelectionColours(&list);
        // The list gets the height left under the combo box, and at least one pixel when the
        // picture is no taller than that.
        list.resize(combo->width(), std::max(1, size.height() - combo->height()));
        const QModelIndex picked = combo->model()->index(combo->currentIndex(), 0);
        list.setCurrentIndex(picked);
        // Comes after the resize, since centring the row depends on the list's height.
        list.scrollTo(picked, QAbstractItemView::PositionAtCenter);

        QPixmap out(size);
        out.fill(Qt::white);
        QPainter p(&out);
        p.drawPixmap(0, 0, combo->grab());
        p.drawPixmap(0, combo->height(), list.grab());
        return out;
    }

    // The picked polygon's outline over the points, with the marker pulled
    // away from its corner and the coordinates tip showing beside it.
    QPixmap markerDrag(QSize size) {
        Form1& f = *form_;
        CanvasShot shot(size, polygonExtent_);
        const view::View v = shot.view(f);
        view::command7(v);
        // This reaches the selection copy inside the shot, so the form's own current polygon is
        // not affected.
        v.selection.currentPolygon = polygon_;
        view::lines(v);

        // The outline's first point is also the row picked in prepare, so the tooltip text
        // borrowed below belongs to this corner.
        const std::int32_t corner = f.document().pointLists.at(polygon_, 1);
        const auto at = view::mappedVertex(f.document(), corner, polygonExtent_);
        CanvasWidget& canvas = shot.canvas();
        canvas.setMarkerVisible(true);
        // The offsets grow with the extent: 1000 moves the marker 120 units in X and 80 in Y, so
        // the pull looks equally long at any scale.
        canvas.setMarkerLeft(at.x + static_cast<float>(polygonExtent_) * 0.12f);
        canvas.setMarkerTop(at.y + static_cast<float>(polygonExtent_) * 0.08f);
        QPixmap out = shot.grab();

        // A real tooltip is a separate window and would be missing from the grab, so a label
        // imitates it. Its text comes from the form's marker, as this canvas's marker was given
        // none.
        QLabel tip(f.InnerPict->marker()->toolTip());
        tip.setPalette(QToolTip::palette());
        tip.setFont(QToolTip::font());
        tip.setFrameStyle(QFrame::Box | QFrame::Plain);
        tip.setMargin(2);
        tip.setAutoFillBackground(true);
        // The label is not in a layout, so it must be sized by hand before its width and height
        // are used for placing it.
        tip.adjustSize();
        // The marker's position is relative to the canvas; adding the canvas's position in the
        // viewport gives picture pixels.
        const QPoint marker = canvas.marker()->pos() + canvas.pos();
        QPainter p(&out);
        // The tip is pushed back from the right and lower edges: in a picture 300 wide, a tip 120
        // wide starts at 180 at the latest.
        p.drawPixmap(std::min(marker.x() + 12, out.width() - tip.width()),
                     std::min(marker.y() + 18, out.height() - tip.height()), tip.grab());
        return out;
    }

    // Declared before the form so that it is destroyed after it: the directory and its file are
    // removed once the form is gone.
    QTemporaryDir dir_;
    std::unique_ptr<Form1> form_;
    bool prepared_ = false;
    // 0 means that no polygon was chosen, as their numbers start at 1.
    std::int32_t polygon_ = 0;
    std::int32_t townExtent_ = 10000;
    std::int32_t polygonExtent_ = 1000;
    std::map<std::tuple<int, int, int>, QPixmap> cache_;
};

} // namespace

HelpPictureProvider liveHelpPictures() {
    // The lambda holds the source through a shared pointer, so copies of it use one form and one
    // cache, which live until the last copy is gone. Nothing is generated until a picture is asked
    // for.
    auto source = std::make_shared<LiveSource>();
    return [source](HelpPicture picture, QSize size) { return source->picture(picture, size); };
}

} // namespace quenmarsh::shell
