// SPDX-License-Identifier: MIT
#include "help_window.h"

#include "program_identity.h"
#include "quenmarsh_version.h"
#include "signed_scroll_bar.h"
#include "twips.h"
#include "window_placement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>

namespace quenmarsh::shell {

// Shows the help page as one tall widget that slides behind a framed viewport. The Form2
// constructor fills the page from two constant tables and only then installs the wheel filter,
// because the filter goes onto the children that exist at that moment. Each resize of the window
// works out the bar's range afresh from the page's height. A bar position is the page's top edge
// in viewport units, 0 at the start and negative further down, and HelpViewport converts between
// those units and pixels.
HelpViewport::HelpViewport(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setBackground(this, QColor(128, 128, 255));
    inner_ = new QWidget(this);
    inner_->setObjectName(QStringLiteral("OuterPictInner"));
}

void HelpViewport::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // Children are clipped to their parent, so holding inner_ to the contents rectangle keeps the
    // page from painting over the sunken border.
    inner_->setGeometry(contentsRect());
}

// kScaleHeight units span the contents height whatever its pixels: half of them in a viewport 400
// pixels high give 200. Negative values work the same way, with halves rounded away from zero.
int HelpViewport::unitsToPixelsY(double units) const {
    return static_cast<int>(std::lround(units * contentsRect().height() / kScaleHeight));
}

// The inverse, left unrounded so that the caller rounds only its final result. The contents height
// must not be zero.
double HelpViewport::pixelsToUnitsY(int pixels) const {
    return pixels * kScaleHeight / contentsRect().height();
}

namespace {

// Bold changes the font and Yellow only the background.
enum class LabelLook { Plain, Bold, Yellow };

// Position and size are in twips, measured from the page's top left corner.
struct PageLabel {
    int left, top, width, height;
    LabelLook look;
    const char* text;
};

// The page's texts stand exactly as written, trailing blanks included.
constexpr PageLabel kPageLabels[] = {
    {120, 120, 2415, 255, LabelLook::Bold, kProgramTitle},
    {3240, 720, 3015, 615, LabelLook::Plain, "Progress Bar in use when loading or draw lines etc."},
    {1080, 1440, 2175, 255, LabelLook::Yellow, "Show Polygon Points:"},
    {1080, 1680, 2295, 615, LabelLook::Plain, "Use this button to view the polygon points."},
    {1080, 3480, 2175, 255, LabelLook::Yellow, "Show Polygons:"},
    {1080, 3720, 2535, 735, LabelLook::Plain, "Use this button to show all polygons."},
    {4080, 5640, 3015, 615, LabelLook::Plain, "Show one or more the Polygons  "},
    {2400, 7560, 3255, 1095, LabelLook::Plain,
     "This is the Polygon Data, each number is a point on the screen, when pressing Mouse "
     "button on number a small arrow will show the point.  "},
    {600, 10440, 2655, 495, LabelLook::Plain, "Use the Mouse to Drag and Drop the blue arrows.   "},
    {600, 11280, 2655, 855, LabelLook::Plain,
     "Drag the blue arrow to a new location. Use the Show Polygons Button to see the final "
     "result."},
    {1200, 12720, 1455, 255, LabelLook::Yellow, "Show Polygons:"},
    {600, 14280, 2535, 495, LabelLook::Plain,
     "The No Data will change to the polygon point number."},
    {600, 15000, 2415, 375, LabelLook::Plain, "Shows the point data: "},
};

// A border takes a pixel from each side of the box, so the picture is made that much smaller. With
// stretch the pixmap is scaled to fill the box, otherwise it sits at the top left in its own size.
// toolTip may be null, name may not.
struct PagePicture {
    int left, top, width, height;
    HelpPicture picture;
    bool border;
    bool stretch;
    const char* name;
    const char* toolTip;
};

// The same picture kind may appear more than once, as ShowPolygonsButton does, so it is the name
// that tells the boxes apart.
constexpr PagePicture kPagePictures[] = {
    {480, 1440, 480, 480, HelpPicture::PolygonPointsButton, false, false, "imgPolygonPoints",
     "Show Polygon Points"},
    {3600, 1440, 2610, 1470, HelpPicture::PolygonPointsView, true, false, "imgPolygonPointsView",
     nullptr},
    {3720, 3360, 2520, 1260, HelpPicture::PolygonOutlines, true, true, "imgPolygonOutlines",
     nullptr},
    {480, 3480, 480, 480, HelpPicture::ShowPolygonsButton, false, true, "imgShowPolygons",
     "Show Polygons"},
    {480, 5520, 3225, 1140, HelpPicture::PolygonSelector, true, false, "imgPolygonSelector",
     nullptr},
    {480, 7560, 1710, 1785, HelpPicture::PolygonDataList, false, false, "imgPolygonData", nullptr},
    {3120, 8520, 135, 135, HelpPicture::Marker, false, false, "imgMarker", nullptr},
    {3600, 10320, 5670, 3165, HelpPicture::MarkerDrag, true, false, "imgScreenShot", "Screen Shot"},
    {600, 12480, 480, 480, HelpPicture::ShowPolygonsButton, false, true, "imgShowPolygons2",
     "Show Polygons"},
    {3600, 14160, 1680, 3615, HelpPicture::ToolBox, false, false, "imgToolBox", nullptr},
};

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

} // namespace

Form2::Form2(const HelpPictureProvider& pictures, QWidget* owner)
    : QWidget(owner, kCloseOnlyToolWindow) {
    setUpCloseOnlyWindow(this, QStringLiteral("Form2"), QStringLiteral("Help"),
                         twipsSize(10530, 8205));

    OuterPict = new HelpViewport(this);
    OuterPict->setObjectName(QStringLiteral("OuterPict"));
    placeTwips(OuterPict, 240, 240, 9855, 7335);

    InnerPict = new QWidget(OuterPict->inner());
    InnerPict->setObjectName(QStringLiteral("InnerPict"));
    setBackground(InnerPict, Qt::white);
    // The page is about two and a half times as high as the viewport, 18720 twips against 7335;
    // the bar covers the difference.
    placeTwips(InnerPict, 120, 0, 9495, 18720);
    buildPage(pictures);

    Vbar = new SignedScrollBar(Qt::Vertical, this);
    Vbar->setObjectName(QStringLiteral("Vbar"));
    placeTwips(Vbar, 10080, 240, 255, 7335);
    // The page follows the committed value only: a dragged thumb moves it
    // when let go.
    Vbar->setTracking(false);
    connect(Vbar, &SignedScrollBar::positionChanged, this, &Form2::Vbar_Change);
    // The wheel over the page moves the bar as the wheel over the bar does:
    // the viewport and everything on the page hand it on.
    OuterPict->installEventFilter(this);
    // The search goes down through all levels, so the lines inside the credits box are included. A
    // widget added to the page later would need the filter installed separately.
    for (QWidget* w : OuterPict->findChildren<QWidget*>())
        w->installEventFilter(this);

    Command1 = new QPushButton(QStringLiteral("Close"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    placeTwips(Command1, 9120, 7680, 1095, 375);
    connect(Command1, &QPushButton::clicked, this, &QWidget::hide);

    centreOnScreen(this);
}

void Form2::buildPage(const HelpPictureProvider& pictures) {
    for (const PageLabel& entry : kPageLabels) {
        auto* label = new QLabel(QString::fromUtf8(entry.text), InnerPict);
        label->setFont(uiFont(8.25, entry.look == LabelLook::Bold));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (entry.look == LabelLook::Yellow) {
            setBackground(label, QColor(255, 255, 192));
        }
        placeTwips(label, entry.left, entry.top, entry.width, entry.height);
    }

    PBar1 = new QProgressBar(InnerPict);
    PBar1->setObjectName(QStringLiteral("PBar1"));
    // This bar is only a sample and follows no real work. With a range of 0 to 1, the maximum set
    // in resizeEvent() shows it full.
    PBar1->setRange(0, 1);
    PBar1->setTextVisible(false);
    placeTwips(PBar1, 240, 840, 2655, 135);

    for (const PagePicture& entry : kPagePictures) {
        auto* box = new QLabel(InnerPict);
        box->setObjectName(QString::fromLatin1(entry.name));
        placeTwips(box, entry.left, entry.top, entry.width, entry.height);
        if (entry.border) {
            box->setFrameStyle(QFrame::Box | QFrame::Plain);
            box->setLineWidth(1);
        }
        box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        box->setScaledContents(entry.stretch);
        if (entry.toolTip) {
            box->setToolTip(QString::fromUtf8(entry.toolTip));
        }
        // Read only after the box has been placed and given its border, as both affect it. At 15
        // twips to the pixel, a bordered box of 2610 by 1470 twips is 174 by 98 pixels and leaves
        // 172 by 96 for the picture.
        const QSize size = box->contentsRect().size();
        // The provider may be empty, and calling an empty std::function throws. No provider and a
        // null pixmap from one both lead to the drawn likeness.
        QPixmap pixmap = pictures ? pictures(entry.picture, size) : QPixmap();
        box->setPixmap(pixmap.isNull() ? drawHelpPicture(entry.picture, size) : pixmap);
    }

    auto* credits = new QFrame(InnerPict);
    credits->setObjectName(QStringLiteral("credits"));
    credits->setFrameStyle(QFrame::Box | QFrame::Plain);
    setBackground(credits, Qt::white);
    placeTwips(credits, 5760, 17760, 3495, 735);
    const char* const lines[] = {kMakerName, kWebAddress};
    for (int row = 0; row < 2; ++row) {
        auto* line = new QLabel(QString::fromUtf8(lines[row]), credits);
        setTextColour(line, QColor(0, 0, 255));
        // The two lines start at 90 and 360 twips and the second ends at 615, inside the frame's
        // 735.
        placeTwips(line, 90, 90 + row * 270, 3315, 255);
    }
}

void Form2::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PBar1->setValue(PBar1->maximum());
    // The setup below returns the bar to its start, so running it on minimizing would lose the
    // reader's place.
    if (isMinimized()) {
        return;
    }
    helpscrollsetup();
}

void Form2::helpscrollsetup() {
    // Heights in viewport units; std::lrint rounds ties to the even neighbour.
    const double viewportHeight = HelpViewport::kScaleHeight;
    const double pageHeight = OuterPict->pixelsToUnitsY(InnerPict->height());
    // At the far end the page's bottom meets the viewport's bottom. For a viewport of 1000 units
    // and a page of 2500 the bar runs from 0 to -1500.
    Vbar->setEnds(0, static_cast<int>(std::lrint(viewportHeight - pageHeight)));
    Vbar->setPosition(Vbar->startValue());
    // A page step moves by one full viewport height and a single step by a fifth of it.
    Vbar->setPageStep(static_cast<int>(std::lrint(viewportHeight)));
    Vbar->setSingleStep(static_cast<int>(std::lrint(viewportHeight / 5)));
}

bool Form2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && Vbar) {
        // The bar belongs to the window and not to the viewport, so it does not carry this filter
        // and the event cannot come back here. Returning true then keeps the watched widget from
        // handling it as well.
        QCoreApplication::sendEvent(Vbar, event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Form2::Vbar_Change(int position) {
    // The position is already the page's top edge, so a negative one slides the page up. Keeping x
    // preserves the left margin set in the constructor.
    InnerPict->move(InnerPict->x(), OuterPict->unitsToPixelsY(position));
}

} // namespace quenmarsh::shell
