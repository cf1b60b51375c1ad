// SPDX-License-Identifier: MIT
#include "form1.h"

#include "about_window.h"
#include "canvas_host.h"
#include "canvas_widget.h"
#include "edit_commands.h"
#include "file_io.h"
#include "help_window.h"
#include "inspection.h"
#include "psdl_layout.h"
#include "psdl_reader.h"
#include "psdl_writer.h"
#include "scroll_bars.h"
#include "twips.h"
#include "user_dialogs.h"
#include "vertex_editing.h"
#include "vertex_list_model.h"
#include "view_geometry.h"
#include "viewport_widget.h"

#include "quenmarsh_version.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Q_INIT_RESOURCE has to be used outside any namespace.
static void initPictures() {
    Q_INIT_RESOURCE(pictures);
}

namespace quenmarsh::shell {

namespace {

const QColor kFrameGrey(224, 224, 224);
const QColor kMasterGreen(0, 255, 0);
const QColor kMakerBlue(0, 0, 255);

// The developer code, unless the settings name another (README: "Changing the
// access code"). It is only ever compared.
const QString kSettingsName = QStringLiteral("Quenmarsh");
const QString kAccessCodeKey = QStringLiteral("developer/accessCode");
const QString kDefaultAccessCode = QStringLiteral("kt831");

// Shows the wait cursor for as long as it lives, or until restore().
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    void restore() {
        if (active_)
            QApplication::restoreOverrideCursor();
        active_ = false;
    }

private:
    bool active_ = true;
};

void fill(QWidget* w, QPalette::ColorRole role, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QToolButton* pictureButton(QWidget* parent, const char* name, double left, double top,
                           const QString& picture, const QString& toolTip) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    placeTwips(b, left, top, 375, 375);
    if (!picture.isEmpty()) {
        b->setIcon(QIcon(QStringLiteral(":/pictures/") + picture));
        b->setIconSize(QSize(twips(300), twips(300)));
    }
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setToolTip(toolTip);
    return b;
}

QLabel* label(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// Typed characters jump to a matching row as in any list, but in the lists
// the user picks from they belong to the access code: the row they reach is
// not a pick. Such a list says when a change of its selection comes from one.
class TypedSearch {
public:
    bool searching() const { return searching_; }

protected:
    bool searching_ = false;
};

template <class View> class PickList final : public View, public TypedSearch {
public:
    using View::View;
    void keyboardSearch(const QString& text) override {
        const QScopedValueRollback<bool> during(searching_, true);
        View::keyboardSearch(text);
    }
};

// Every change of the selected row the user makes, by a press, a drag across
// rows or the keys that move through the list, is a pick: the fields never
// show one row while the list shows another. A press on blank space would
// empty the selection; the row stays selected instead.
void pickOnRowChange(QAbstractItemView* list, QObject* context, std::function<void()> pick) {
    QItemSelectionModel* rows = list->selectionModel();
    auto restoring = std::make_shared<bool>(false);
    QObject::connect(rows, &QItemSelectionModel::selectionChanged, context,
                     [list, rows, restoring, pick = std::move(pick)](
                         const QItemSelection& selected, const QItemSelection& deselected) {
                         if (*restoring)
                             return;
                         if (!rows->hasSelection()) {
                             const QScopedValueRollback<bool> during(*restoring, true);
                             rows->select(deselected, QItemSelectionModel::Select);
                             return;
                         }
                         const auto* typed = dynamic_cast<const TypedSearch*>(list);
                         if (!selected.isEmpty() && !(typed && typed->searching()))
                             pick();
                     });
}

template <class List = QListWidget>
QListWidget* listBox(QWidget* parent, const char* name, const QString& toolTip) {
    auto* l = new List(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setToolTip(toolTip);
    l->setUniformItemSizes(true);
    // A row wider than the list is cut at its edge and scrolls into view;
    // an ellipsis would hide the very digits a row is read for.
    l->setTextElideMode(Qt::ElideNone);
    return l;
}

// Ignores the wheel unless the control has the keyboard focus: scrolling past
// the closed polygon selector must not pick a polygon and redraw.
class WheelOnlyWithFocus final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel)
            if (const auto* w = qobject_cast<QWidget*>(watched); w && !w->hasFocus()) {
                event->ignore();
                return true;
            }
        return false;
    }
};

QLineEdit* coordinateField(QWidget* parent, const char* name, double top) {
    auto* t = new QLineEdit(parent);
    t->setObjectName(QString::fromLatin1(name));
    placeTwips(t, 720, top, 855, 285);
    // Only the program writes the coordinates; they stay as legible as any
    // text, in the normal text colour.
    t->setEnabled(false);
    QPalette p = t->palette();
    p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Active, QPalette::Text));
    t->setPalette(p);
    return t;
}

QAction* menuItem(QMenu* menu, const char* name, const QString& text, bool enabled = true) {
    QAction* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    a->setEnabled(enabled);
    return a;
}

QMenu* barMenu(QMenuBar* bar, const char* name, const QString& title, bool enabled) {
    QMenu* m = bar->addMenu(title);
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    m->setEnabled(enabled);
    m->menuAction()->setEnabled(enabled);
    return m;
}

QStringList toQStrings(const std::vector<std::string>& rows) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(rows.size()));
    // One byte is one character: texture names come as the file holds them.
    for (const auto& r : rows)
        out.append(QString::fromLatin1(r.data(), static_cast<qsizetype>(r.size())));
    return out;
}

// Qt reads "[*]" in a window title as the unsaved-changes mark; a path may
// hold those three characters, and a doubled mark shows as one.
QString escapeTitle(QString caption) {
    return caption.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

QString quoted(const QString& path) {
    return QStringLiteral("\"%1\"").arg(path);
}

// Reals in the lists use the user's decimal separator. The core writes one
// byte for it; a locale whose separator is no Latin-1 character gets a point.
char decimalSeparator() {
    const QString point = QLocale().decimalPoint();
    if (point.size() == 1 && point.at(0).unicode() > 0 && point.at(0).unicode() < 0x100)
        return point.at(0).toLatin1();
    return '.';
}

// The core's texts hold single bytes (digits, signs, the separator above).
QString fromCore(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toCore(const QString& text) {
    return text.toStdString();
}

} // namespace

Form1::Form1(std::unique_ptr<UserDialogs> dialogs, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs ? std::move(dialogs) : makeQtDialogs()) {
    ::initPictures();
    setObjectName(QStringLiteral("Form1"));
    titleText_ = QString::fromLatin1(kProgramTitle);
    setCaption(titleText_);
    accessCode_ = QSettings(kSettingsName, kSettingsName)
                      .value(kAccessCodeKey, kDefaultAccessCode)
                      .toString();

    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("Form1Area"));
    area->setFont(uiFont());
    setCentralWidget(area);

    // Creation order is stacking order: the bars lie over the viewport's
    // edges and the developer lists over its left part.
    buildToolbar(area);
    buildViewArea(area);
    buildFrames(area);
    buildDeveloperPanels(area);
    buildMenus();
    undoStack_ = new QUndoStack(this);
    connectCommands();
    connectNavigation();

    // The inner area is 13470 x 8235 twips at 825, 1695 on the screen; the
    // menu bar comes on top of it.
    const QRect inner = twipsRect(825, 1695, 13470, 8235);
    setGeometry(inner.x(), inner.y(), inner.width(),
                inner.height() + menuBar()->sizeHint().height());

    connect(qApp, &QGuiApplication::focusWindowChanged, this, &Form1::onFocusWindowChanged);
}

Form1::~Form1() {
    // Destroying the Help and About windows moves the focus; this window must
    // no longer hear of it.
    if (qApp)
        disconnect(qApp, nullptr, this, nullptr);
}

// ---------------------------------------------------------------------------
// Layout

void Form1::buildToolbar(QWidget* area) {
    Command9 = pictureButton(area, "Command9", 120, 0, QStringLiteral("open.svg"),
                             QStringLiteral("Open file"));
    savebutton = pictureButton(area, "savebutton", 480, 0, QStringLiteral("save.svg"),
                               QStringLiteral("Save As"));
    Command16 = pictureButton(area, "Command16", 840, 0, QStringLiteral("table.svg"),
                              QStringLiteral("Get all vertex data"));
    Command15 = pictureButton(area, "Command15", 1200, 0, QStringLiteral("band.svg"), QString());
    Command8 = pictureButton(area, "Command8", 2880, 0, QStringLiteral("vertex-points.svg"),
                             QStringLiteral("vertex points"));
    zoomplus = pictureButton(area, "zoomplus", 3480, 0, QStringLiteral("zoom-in.svg"),
                             QStringLiteral("Zoom in"));
    zoomminus = pictureButton(area, "zoomminus", 3840, 0, QStringLiteral("zoom-out.svg"),
                              QStringLiteral("Zoom out"));
    Command7 = pictureButton(area, "Command7", 4680, 0, QStringLiteral("polygon-points.svg"),
                             QStringLiteral("Show Polygon Points:"));
    Command4 = pictureButton(area, "Command4", 5040, 0, QStringLiteral("polygons.svg"),
                             QStringLiteral("Show Polygons"));
    Command5 = pictureButton(area, "Command5", 5400, 0, QString(), QStringLiteral("Clear screen"));
    // No picture: a plain face in the window colour.
    fill(Command5, QPalette::Button, Command5->palette().color(QPalette::Base));
    Command16->hide();
    Command15->hide();

    Label5 = label(area, "Label5", QStringLiteral("Draw Polygon:"));
    placeTwips(Label5, 5880, 150, 1335, 255);

    Combo1 = new QComboBox(area);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    // Typing a number and pressing Enter must not add a polygon row.
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setToolTip(QStringLiteral("Select polygon"));
    // The wheel neither gives it the focus nor picks without it.
    Combo1->setFocusPolicy(Qt::StrongFocus);
    Combo1->installEventFilter(new WheelOnlyWithFocus(Combo1));
    placeTwips(Combo1, 7200, 120, 1815, 315);

    ProgressBar1 = new QProgressBar(area);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setToolTip(QStringLiteral("Progress Bar"));
    placeTwips(ProgressBar1, 10080, 240, 3135, 135);

    Master = new QCheckBox(QStringLiteral("Show Real Data"), area);
    Master->setObjectName(QStringLiteral("Master"));
    Master->setToolTip(
        QStringLiteral("Show Real data in the Polygon Data Field and draws all the polygons."));
    // A check box paints its background in the button role.
    Master->setBackgroundRole(QPalette::Window);
    fill(Master, QPalette::Window, kMasterGreen);
    placeTwips(Master, 11520, 0, 1695, 195);
    Master->setChecked(false);
    Master->hide();
}

void Form1::buildViewArea(QWidget* area) {
    OuterPict = new ViewportWidget(area);
    placeTwips(OuterPict, 120, 480, 9615, 7335);
    InnerPict = new CanvasWidget(OuterPict);

    Vbar = new QScrollBar(Qt::Vertical, area);
    Vbar->setObjectName(QStringLiteral("Vbar"));
    placeTwips(Vbar, 9720, 480, 255, 7335);

    Hbar = new QScrollBar(Qt::Horizontal, area);
    Hbar->setObjectName(QStringLiteral("Hbar"));
    placeTwips(Hbar, 360, 7800, 9615, 225);

    OuterPict->setScrollBars(Vbar, Hbar);
    host_ = std::make_unique<CanvasHost>(InnerPict, ProgressBar1, Master);
}

void Form1::buildFrames(QWidget* area) {
    const auto frame = [area](const char* name, const QString& caption, const QString& toolTip,
                              double left, double top, double width, double height) {
        auto* g = new QGroupBox(caption, area);
        g->setObjectName(QString::fromLatin1(name));
        g->setToolTip(toolTip);
        fill(g, QPalette::Window, kFrameGrey);
        placeTwips(g, left, top, width, height);
        return g;
    };
    Toolbox1 = frame("Toolbox1", QStringLiteral("Tool box"), QStringLiteral("Main tool"), 10080,
                     480, 1695, 3615);
    Toolbox2 = frame("Toolbox2", QStringLiteral("Polygon Data"), QStringLiteral("Select a point"),
                     11760, 480, 1695, 3615);
    Toolbox3 = frame("Toolbox3", QStringLiteral("Vertex Data"), QStringLiteral("not used"), 10080,
                     4200, 3255, 3735);

    Label8 = label(Toolbox1, "Label8", QStringLiteral("No Data "));
    Label8->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label8->setLineWidth(1);
    Label8->setToolTip(QStringLiteral("Possition"));
    placeTwips(Label8, 240, 360, 1095, 255);

    // Labels first: each field lies over the right part of its label.
    Label1 = label(Toolbox1, "Label1", QStringLiteral("X pos:"));
    placeTwips(Label1, 120, 840, 1455, 255);
    Label3 = label(Toolbox1, "Label3", QStringLiteral("Y pos:"));
    placeTwips(Label3, 120, 1080, 1455, 255);
    Label4 = label(Toolbox1, "Label4", QStringLiteral("Z pos:"));
    placeTwips(Label4, 120, 1320, 1455, 255);
    Text1 = coordinateField(Toolbox1, "Text1", 840);
    Text2 = coordinateField(Toolbox1, "Text2", 1080);
    Text3 = coordinateField(Toolbox1, "Text3", 1320);

    Command2 = pictureButton(Toolbox1, "Command2", 1200, 1920, QStringLiteral("height-up.svg"),
                             QStringLiteral("Z pos"));
    Command6 = pictureButton(Toolbox1, "Command6", 1200, 2520, QStringLiteral("height-down.svg"),
                             QStringLiteral("Z pos"));

    List5 = listBox<PickList<QListWidget>>(Toolbox2, "List5", QStringLiteral("Polygon Data"));
    placeTwips(List5, 120, 360, 1455, 2985);

    List9 = new PickList<QListView>(Toolbox3);
    List9->setObjectName(QStringLiteral("List9"));
    List9->setToolTip(QStringLiteral("Vertex data"));
    List9->setUniformItemSizes(true);
    List9->setTextElideMode(Qt::ElideNone);
    List9->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vertexRows_ = new VertexListModel(List9);
    List9->setModel(vertexRows_);
    placeTwips(List9, 120, 240, 1215, 2010);

    List7 = listBox(Toolbox3, "List7", QStringLiteral("Texture Data"));
    placeTwips(List7, 1440, 240, 1695, 2010);
    List1 = listBox(Toolbox3, "List1", QStringLiteral("Raw  data"));
    placeTwips(List1, 120, 2400, 3015, 1230);
}

void Form1::buildDeveloperPanels(QWidget* area) {
    List2 = listBox(OuterPict, "List2", QString());
    fill(List2, QPalette::Base, kFrameGrey);
    placeTwips(List2, 240, 120, 2280, 810);
    List2->hide();

    List6 = listBox(area, "List6", QString());
    placeTwips(List6, 360, 1560, 2295, 3735);
    List6->hide();

    List8 = listBox(area, "List8", QString());
    placeTwips(List8, 360, 5400, 2295, 2175);
    List8->hide();

    // The maker's label. Its place in the design is 1215 twips wide, too
    // narrow for the text in this font, so it keeps its top and right edge and
    // grows to the left over empty space.
    makerLabel = label(area, "makerLabel", QStringLiteral("the Quenmarsh project"));
    makerLabel->setToolTip(QStringLiteral("Developer"));
    QPalette p = makerLabel->palette();
    p.setColor(QPalette::WindowText, kMakerBlue);
    makerLabel->setPalette(p);
    QRect r = twipsRect(12240, 8040, 1215, 255);
    const int needed = makerLabel->sizeHint().width();
    if (needed > r.width())
        r.setLeft(r.right() + 1 - needed);
    makerLabel->setGeometry(r);
}

void Form1::buildMenus() {
    QMenuBar* bar = menuBar();

    file = barMenu(bar, "file", QStringLiteral(" File"), true);
    new_ = menuItem(file, "new", QStringLiteral("New"));
    loadfile = menuItem(file, "loadfile", QStringLiteral("Open"));
    savefilemenu = menuItem(file, "savefilemenu", QStringLiteral("Save"));
    Convert = menuItem(file, "Convert", QStringLiteral("Convert"), false);
    menubar2 = file->addSeparator();
    menubar2->setObjectName(QStringLiteral("menubar2"));
    exit = menuItem(file, "exit", QStringLiteral("Exit"));

    tool = barMenu(bar, "tool", QStringLiteral("Format"), false);
    levelz = menuItem(tool, "levelz", QStringLiteral("Set all Level Z to zero"));
    texturemenu = menuItem(tool, "texturemenu", QStringLiteral("Texture"), false);

    polygonmenu = barMenu(bar, "polygonmenu", QStringLiteral("Polygon"), false);
    clearpolygon = menuItem(polygonmenu, "clearpolygon", QStringLiteral("Clear Draw polygon"));
    polygon = menuItem(polygonmenu, "polygon", QStringLiteral("Draw all Polygons"));
    menubar = polygonmenu->addSeparator();
    menubar->setObjectName(QStringLiteral("menubar"));
    polygonall = menuItem(polygonmenu, "polygonall", QStringLiteral("Draw all data"), false);
    polygonall->setVisible(false);
    polygon3 = menuItem(polygonmenu, "polygon3", QStringLiteral("Calculate polygon Data"));

    vertexmenu = barMenu(bar, "vertexmenu", QStringLiteral("Vertex"), false);
    drawvertex = menuItem(vertexmenu, "drawvertex", QStringLiteral("Draw vertex"));
    vercalmenu = menuItem(vertexmenu, "vercalmenu", QStringLiteral("Calculate vertex data"));

    // Help and About are commands on the bar itself, not menus.
    helptext = bar->addAction(QStringLiteral("Help"));
    helptext->setObjectName(QStringLiteral("helptext"));
    about = bar->addAction(QStringLiteral("About"));
    about->setObjectName(QStringLiteral("about"));
}

void Form1::connectCommands() {
    connect(Command9, &QToolButton::clicked, this, &Form1::openCommand);
    connect(loadfile, &QAction::triggered, this, &Form1::openCommand);
    connect(savebutton, &QToolButton::clicked, this, &Form1::saveCommand);
    connect(savefilemenu, &QAction::triggered, this, &Form1::saveCommand);
    connect(new_, &QAction::triggered, this, &Form1::newCommand);
    connect(exit, &QAction::triggered, this, &Form1::exitCommand);
    connect(helptext, &QAction::triggered, this, &Form1::showHelpWindow);
    connect(about, &QAction::triggered, this, &Form1::showAboutWindow);
    connect(Command16, &QToolButton::clicked, this, &Form1::developerToggle);

    // The bars move the canvas, also while a thumb is dragged (the bars
    // track), and never redraw it.
    connect(Vbar, &QScrollBar::valueChanged, this,
            [this] { InnerPict->setCanvasTop(barValue(Vbar)); });
    connect(Hbar, &QScrollBar::valueChanged, this,
            [this] { InnerPict->setCanvasLeft(barValue(Hbar)); });

    connect(Command8, &QToolButton::clicked, this, [this] { view::command8(view()); });
    connect(Command7, &QToolButton::clicked, this, [this] { view::command7(view()); });
    connect(Command4, &QToolButton::clicked, this, [this] { view::command4(view()); });
    connect(Command5, &QToolButton::clicked, this, [this] { view::command5(view()); });
    connect(zoomplus, &QToolButton::clicked, this, [this] { view::zoomIn(view()); });
    connect(zoomminus, &QToolButton::clicked, this, [this] { view::zoomOut(view()); });

    // A pick is a click, a row chosen in the selector, or any other change of
    // a list's row by mouse or arrow keys; typed characters in List5 go to the
    // access code.
    connect(Combo1, &QComboBox::activated, this, &Form1::polygonPick);
    // An editable combo box also reports a row activated whenever its text
    // differs from its current row as it loses the focus, and activation sets
    // that text to "1": leaving the selector after a return from Help or
    // About would pick polygon 1. A number typed and Enter picks here instead.
    disconnect(Combo1->lineEdit(), &QLineEdit::editingFinished, Combo1, nullptr);
    connect(Combo1->lineEdit(), &QLineEdit::returnPressed, this, &Form1::polygonPickTyped);
    connect(List5, &QAbstractItemView::clicked, this, &Form1::rowPick);
    connect(List9, &QAbstractItemView::clicked, this, &Form1::vertexPick);
    pickOnRowChange(List5, this, [this] { rowPick(); });
    pickOnRowChange(List9, this, [this] { vertexPick(); });
    connect(Command2, &QToolButton::clicked, this, [this] { heightStep(1); });
    connect(Command6, &QToolButton::clicked, this, [this] { heightStep(-1); });
    connect(InnerPict, &CanvasWidget::markerDropped, this, &Form1::drop);
    List5->installEventFilter(this);

    // Undo and redo have no menu item (the menus are as the design gives
    // them); their keys work anywhere in this window but where a control
    // takes them itself: the selector's text field, and the polygon data
    // list, whose every key press belongs to the access code.
    undoAction_ = undoStack_->createUndoAction(this);
    undoAction_->setObjectName(QStringLiteral("undoAction"));
    undoAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redoAction_ = undoStack_->createRedoAction(this);
    redoAction_->setObjectName(QStringLiteral("redoAction"));
    redoAction_->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    for (QAction* a : {undoAction_, redoAction_}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    OuterPict->installEventFilter(this);
    InnerPict->marker()->installEventFilter(this);
}

// ---------------------------------------------------------------------------
// Window events

void Form1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The first activation comes with the first showing; ask for the focus so
    // that it also comes where no window manager hands it out.
    if (!activatedOnce_)
        activateWindow();
}

void Form1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (!isMinimized())
        scrollsetup();
}

void Form1::closeEvent(QCloseEvent* event) {
    if (!settleUnsavedEdits()) {
        event->ignore();
        return;
    }
    // The frame's close button ends the program: Help and About go with it.
    for (QWidget* w : {helpWindow(), aboutWindow()})
        if (w)
            w->close();
    event->accept();
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == List5 && event->type() == QEvent::ShortcutOverride &&
        isUndoOrRedoKey(static_cast<QKeyEvent*>(event))) {
        // The list claims the key: it reaches the access code, not the undo.
        event->accept();
        return true;
    }
    if (watched == List5 && event->type() == QEvent::KeyPress)
        typedIntoPolygonList(static_cast<QKeyEvent*>(event)->text());
    if (watched == OuterPict && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::NoModifier && (key->key() == Qt::Key_F2 || key->key() == Qt::Key_Return ||
                                       key->key() == Qt::Key_Enter)) {
            editCoordinates();
            return true;
        }
    }
    if (watched == InnerPict->marker() && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        editCoordinates();
        return true;
    }
    // The list still gets the key.
    return QMainWindow::eventFilter(watched, event);
}

bool Form1::isSecondaryWindow(const QWindow* window) const {
    return secondary_.isOwnWindow(window);
}

// A window becomes active for many reasons. Activation resets the caption, so
// it runs only at the first showing and when the user comes back from the
// Help or About window; closing one of our dialogs or message boxes, or coming
// back from another program, leaves the window as it was.
void Form1::onFocusWindowChanged(QWindow* window) {
    if (!window) {
        // The focus left the program, unless the Help or About window that had
        // it has just been closed or hidden: then the main window is next.
        if (lastFocus_ != FocusOrigin::Secondary || (lastSecondary_ && lastSecondary_->isVisible()))
            lastFocus_ = FocusOrigin::Nothing;
        return;
    }
    if (window == windowHandle()) {
        const bool run = !activatedOnce_ || lastFocus_ == FocusOrigin::Secondary;
        lastFocus_ = FocusOrigin::Main;
        if (run) {
            activatedOnce_ = true;
            activation();
        }
        return;
    }
    if (isSecondaryWindow(window)) {
        lastFocus_ = FocusOrigin::Secondary;
        QWidget* help = helpWindow();
        lastSecondary_ = help && help->windowHandle() == window ? help : aboutWindow();
        return;
    }
    lastFocus_ = FocusOrigin::Other;
}

void Form1::activation() {
    setCanvasSize(view::kCanvasSide, view::kCanvasSide);

    // 8925 twips is the outer height, frame and title bar included. A
    // maximised, full-screen or minimised window keeps its size.
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) {
        const int frameExtra = frameGeometry().height() - geometry().height();
        const int inner = twips(8925) - frameExtra;
        if (inner > 0 && inner != height())
            resize(width(), inner);
    }

    titleText_ = QString::fromLatin1(kProgramTitle);
    setCaption(titleText_);
    view::activate(viewState_);
    for (QLineEdit* t : {Text1, Text2, Text3})
        t->setText(QStringLiteral("0"));
    // Only the text: this is not a pick.
    Combo1->setEditText(QStringLiteral("1"));
}

void Form1::setCaption(const QString& caption) {
    caption_ = caption;
    setWindowTitle(escapeTitle(caption));
}

void Form1::setProgress(int value) {
    if (ProgressBar1->value() == value)
        return;
    ProgressBar1->setValue(value);
    // A load runs without returning to the event loop; paint the bar now so
    // that it moves on a large file.
    ProgressBar1->repaint();
}

// ---------------------------------------------------------------------------
// Access code and developer panels

void Form1::typedIntoPolygonList(const QString& text) {
    for (const QChar c : text) {
        keyBuffer_ += c;
        if (keyBuffer_.size() < accessCode_.size() && accessCode_.startsWith(keyBuffer_))
            continue;
        if (keyBuffer_ == accessCode_) {
            Command16->setVisible(true);
            developerToggle();
            continue;
        }
        // A wrong character is dropped with the rest; it does not begin a new
        // attempt.
        keyBuffer_.clear();
    }
}

void Form1::developerToggle() {
    const bool show = List2->isHidden();
    for (QWidget* w : {static_cast<QWidget*>(Master), static_cast<QWidget*>(List2),
                       static_cast<QWidget*>(List6), static_cast<QWidget*>(List8),
                       static_cast<QWidget*>(Command8), static_cast<QWidget*>(Command15)})
        w->setVisible(show);
}

// ---------------------------------------------------------------------------
// File commands

void Form1::clearall() {
    for (QListWidget* l : {List1, List2, List5, List6, List7, List8})
        l->clear();
    vertexRows_->clear();
    Text1->setText(QStringLiteral("0"));
    Text2->setText(QStringLiteral("0"));
    clearCanvas();
    Combo1->clear();
    // Channel 2 is open only while a save runs, so only channel 1 can be open.
    channel1_.close();
    channel1_.setFileName(QString());
    loadedSource_ = FileBytes();
    loadedPath_.clear();
    savedOntoSource_.clear();
    setCaption(titleText_);
    selection_.documentLoaded = false;
    // The history belongs to the document it was made on.
    undoStack_->clear();
    documentPath_.clear();
    pickedSinceClear_ = false;
}

void Form1::newCommand() {
    if (!settleUnsavedEdits())
        return;
    clearall();
}

void Form1::exitCommand() {
    if (!settleUnsavedEdits())
        return;
    clearall();
    for (QWidget* w : {helpWindow(), aboutWindow()})
        if (w)
            w->close();
    hide();
    QCoreApplication::quit();
}

void Form1::openCommand() {
    if (!settleUnsavedEdits())
        return;
    ProgressBar1->setRange(0, 100);
    // The dialog comes first: a cancel must not cost the user the document.
    const std::optional<QString> path = dialogs_->chooseOpenPath(this);
    if (!path)
        return;
    openPath(*path);
}

void Form1::openFile(const QString& path) {
    if (!settleUnsavedEdits())
        return;
    ProgressBar1->setRange(0, 100);
    openPath(path);
}

void Form1::openPath(const QString& path) {
    clearall();
    refreshCanvas();
    selection_.documentLoaded = false;

    // Never blocks: a FIFO or a device is refused at once, saying what it is.
    if (const auto error = openFileForReading(channel1_, path)) {
        const QString reason = error->reason;
        channel1_.setFileName(QString());
        dialogs_->tell(this, titleText_,
                       QStringLiteral("Could not open %1:\n%2").arg(quoted(path), reason));
        return;
    }
    setCaption(titleText_ + QStringLiteral(" [ ") + path + QStringLiteral(" ] "));

    char signature[2] = {0, 0};
    const qint64 got = channel1_.read(signature, 2);
    if (got < 0) {
        failLoad(path, channel1_.errorString());
        return;
    }
    if (got < 2 || static_cast<std::uint8_t>(signature[0]) != psdl::kSignature1 ||
        static_cast<std::uint8_t>(signature[1]) != psdl::kSignature2) {
        List2->addItem(QString::fromLatin1(kWrongFileFormat));
        channel1_.close();
        channel1_.setFileName(QString());
        // List2 is a hidden panel: say it where the user looks.
        dialogs_->tell(this, titleText_,
                       got == 0 ? QStringLiteral("%1 is empty: a terrain file begins with \"PS\".")
                                      .arg(quoted(path))
                                : QStringLiteral("%1 is not a terrain file: it does not begin "
                                                 "with \"PS\".")
                                      .arg(quoted(path)));
        return;
    }

    setProgress(0);
    loadFromChannel1(path);
}

void Form1::loadFromChannel1(const QString& path) {
    WaitCursor wait;
    selection_.documentLoaded = true;
    view::startLoading(viewState_);

    FileBytes bytes;
    if (const auto error = readOpenFile(channel1_, bytes)) {
        wait.restore();
        failLoad(path, error->reason);
        return;
    }

    LoadOptions options;
    options.onProgress = [this](int value) { setProgress(value); };
    LoadResult result = readTerrain(bytes.span(), document_, options);
    if (!result.ok()) {
        wait.restore();
        failLoad(path, QString::fromStdString(result.error->message));
        return;
    }
    loadedSource_ = std::move(bytes);
    loadedPath_ = path;
    documentPath_ = path;
    savedOntoSource_.clear();

    const LoadRows& rows = result.rows;
    List2->addItems(toQStrings(rows.list2));
    vertexRows_->setVertexCount(static_cast<int>(rows.list9.size()));
    List7->addItems(toQStrings(rows.list7));
    Combo1->clear();
    Combo1->addItems(toQStrings(rows.combo1));
    // Adding rows picks none: the selector's text stays as clearall left it.
    Combo1->setCurrentIndex(-1);
    List6->addItems(toQStrings(rows.list6));
    List8->addItems(toQStrings(rows.list8));

    setProgress(0);
    wait.restore();
    afterLoad();
}

void Form1::failLoad(const QString& path, const QString& reason) {
    // Nothing half-read stays behind: the window is as after clearall.
    clearall();
    setProgress(0);
    dialogs_->tell(this, titleText_,
                   QStringLiteral("Could not read %1:\n%2").arg(quoted(path), reason));
}

bool Form1::saveCommand() {
    if (!selection_.documentLoaded)
        return false;
    const std::optional<QString> dest = dialogs_->chooseSavePath(this);
    if (!dest)
        return false;

    QString failure;
    bool sourceChanged = false;
    {
        WaitCursor wait;
        ProgressBar1->setRange(0, 100);
        setProgress(10);

        // The header and the tail come from the source as it was loaded, so
        // nothing that happened to the file since can mix into the new one,
        // and saving over the source itself works like any other destination.
        // Whether it changed is looked at before the destination is written,
        // which may be the source.
        sourceChanged = sourceChangedOnDisk();
        const QString onto = QFileInfo(*dest).canonicalFilePath();
        const bool ontoSource =
            !onto.isEmpty() && onto == QFileInfo(loadedPath_).canonicalFilePath();
        // Streamed to the new file in order; short memory fails the save, and
        // the document and its edits stay.
        QByteArray digest;
        if (const auto error = saveTerrain(*dest, SaveSource::whole(loadedSource_.span()),
                                           document_, ontoSource ? &digest : nullptr))
            failure = error->message;
        else {
            setCaption(titleText_ + QStringLiteral(" [ ") + *dest + QStringLiteral(" ] "));
            // The file on disk now holds every edit made so far.
            undoStack_->setClean();
            documentPath_ = *dest;
            if (ontoSource)
                savedOntoSource_ = digest;
        }
        setProgress(0);
    }
    if (!failure.isEmpty())
        dialogs_->tell(this, titleText_,
                       QStringLiteral("Could not save %1:\n%2").arg(quoted(*dest), failure));
    else if (sourceChanged)
        dialogs_->tell(
            this, titleText_,
            QStringLiteral("%1 changed on disk since it was opened.\nThe saved file %2 was made "
                           "from the version you opened, with your edits.")
                .arg(quoted(loadedPath_), quoted(*dest)));
    return failure.isEmpty();
}

bool Form1::sourceChangedOnDisk() const {
    return fileChangedOnDisk(loadedPath_, loadedSource_.span(), savedOntoSource_);
}

// ---------------------------------------------------------------------------
// View

view::View Form1::view() {
    return view::View{document_, selection_, viewState_, *InnerPict, *host_};
}

double Form1::canvasWidth() const {
    return InnerPict->canvasWidth();
}

double Form1::canvasHeight() const {
    return InnerPict->canvasHeight();
}

void Form1::setCanvasSize(double width, double height) {
    InnerPict->setCanvasHeight(height);
    InnerPict->setCanvasWidth(width);
}

void Form1::clearCanvas() {
    InnerPict->clear();
}

void Form1::refreshCanvas() {
    InnerPict->repaint();
}

void Form1::scrollsetup() {
    const view::ScrollSetup s =
        view::scrollsetup(view::kViewportWidth, view::kViewportHeight, InnerPict->canvasWidth(),
                          InnerPict->canvasHeight());
    applyBarSettings(Vbar, s.vbar);
    applyBarSettings(Hbar, s.hbar);
}

void Form1::afterLoad() {
    view::finishLoading(view());
}

// ---------------------------------------------------------------------------
// Inspection and editing

QString Form1::selectedPolygonRow() const {
    const QList<QListWidgetItem*> selected = List5->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void Form1::setFields(const std::string& x, const std::string& y, const std::string& z) {
    Text1->setText(fromCore(x));
    Text2->setText(fromCore(y));
    Text3->setText(fromCore(z));
}

void Form1::setMarkerToolTip(const std::string& text) {
    InnerPict->setMarkerToolTip(fromCore(text));
}

void Form1::polygonPick() {
    const bool detailed = host_->detailedView();
    host_->showWaitCursor();
    const std::vector<std::string> rows =
        editing::polygonPick(document_, selection_, toCore(Combo1->currentText()), detailed);
    List5->clear();
    List5->addItems(toQStrings(rows));
    host_->showNormalCursor();
    view::lines(view());
}

void Form1::rowPick() {
    showPick(editing::rowPick(document_, selection_, toCore(selectedPolygonRow()),
                              host_->detailedView(), viewState_.viewExtent, decimalSeparator()));
}

void Form1::showPick(const editing::PickResult& r) {
    pickPlacedMarker_ = r.marker.has_value();
    Label8->setText(fromCore(r.label8));
    if (r.fields)
        setFields(r.fields->x, r.fields->y, r.fields->z);
    if (r.markerToolTip)
        setMarkerToolTip(*r.markerToolTip);
    if (r.marker) {
        pickedSinceClear_ = true;
        InnerPict->setMarkerVisible(true);
        InnerPict->setMarkerLeft(r.marker->left);
        InnerPict->setMarkerTop(r.marker->top);
    }
}

void Form1::vertexPick() {
    QString row;
    if (const QItemSelectionModel* s = List9->selectionModel(); s && s->hasSelection())
        row = s->selectedIndexes().value(0).data().toString();
    showPick(editing::vertexPick(document_, selection_, toCore(row), viewState_.viewExtent,
                                 decimalSeparator()));
}

void Form1::heightStep(int step) {
    const editing::HeightResult r =
        editing::heightStep(document_, selection_, toCore(selectedPolygonRow()), step);
    if (r.label8)
        Label8->setText(fromCore(*r.label8));
    if (r.text3)
        Text3->setText(fromCore(*r.text3));
    if (r.change)
        pushStep(step > 0 ? QStringLiteral("Raise vertex %1").arg(r.change->vertex)
                          : QStringLiteral("Lower vertex %1").arg(r.change->vertex),
                 *r.change);
    if (r.refused)
        dialogs_->tell(this, titleText_,
                       QStringLiteral("The selected row stands for no vertex of the file, so no "
                                      "height was changed."));
}

void Form1::drop(float x, float y) {
    // A vertex no file holds could never be saved: the marker goes back.
    if (!editing::heldVertex(document_, selection_, selection_.selectedVertex)) {
        tellLater(selection_.documentLoaded
                      ? QStringLiteral("The marker stands for no vertex of the file, so the drop "
                                       "changed nothing. Pick a point first.")
                      : QStringLiteral("No terrain file is open, so the drop changed nothing."));
        return;
    }
    const std::optional<editing::DropResult> r =
        editing::drop(document_, selection_, x, y, viewState_.viewExtent, decimalSeparator());
    if (!r)
        return;
    InnerPict->setMarkerTop(r->marker.top);
    InnerPict->setMarkerLeft(r->marker.left);
    // The diagnostic rows go in whether List6 shows or not.
    List6->clear();
    List6->addItems(toQStrings(r->diagnostics));
    setFields(r->fields.x, r->fields.y, r->fields.z);
    setMarkerToolTip(r->markerToolTip);
    pushStep(QStringLiteral("Move vertex %1").arg(r->change.vertex), r->change);
}

// ---------------------------------------------------------------------------
// Undo, redo, typed coordinates and unsaved edits

void Form1::pushStep(const QString& text, const editing::VertexChange& change) {
    // A step that changed no number would undo nothing the user could see.
    if (!change.changed())
        return;
    undoStack_->push(new VertexStep(
        text, change, [this](std::int32_t vertex, const editing::VertexValues& values) {
            writeStep(vertex, values);
        }));
}

void Form1::writeStep(std::int32_t vertex, const editing::VertexValues& values) {
    editing::setVertex(document_, vertex, values, viewState_.viewExtent);
    // Shown as a pick of the vertex shows it: through List5's selected row
    // when, in the normal view, that row stands for it (Label8 keeps the
    // row's number), through its number otherwise. Nothing is redrawn.
    const char separator = decimalSeparator();
    std::optional<editing::PickResult> shown;
    if (!host_->detailedView()) {
        editing::PickResult row =
            editing::rowPick(document_, selection_, toCore(selectedPolygonRow()), false,
                             viewState_.viewExtent, separator);
        if (editing::tableIndex(selection_.selectedVertex, kMaxVertex) == vertex)
            shown = std::move(row);
    }
    if (!shown)
        shown = editing::vertexPick(document_, selection_, std::to_string(vertex),
                                    viewState_.viewExtent, separator);
    showPick(*shown);
}

bool Form1::hasUnsavedEdits() const {
    return selection_.documentLoaded && !undoStack_->isClean();
}

QString Form1::documentName() const {
    return QFileInfo(documentPath_).fileName();
}

bool Form1::settleUnsavedEdits() {
    if (!hasUnsavedEdits())
        return true;
    switch (dialogs_->askToSaveChanges(this, titleText_, documentName())) {
    case SaveAnswer::Save:
        // A cancelled or failed save keeps everything, and the program runs on.
        return saveCommand();
    case SaveAnswer::Discard:
        return true;
    case SaveAnswer::Cancel:
        break;
    }
    return false;
}

void Form1::editCoordinates() {
    if (!pickedSinceClear_)
        return;
    const auto vertex = editing::heldVertex(document_, selection_, selection_.selectedVertex);
    if (!vertex)
        return;
    const editing::VertexValues present = editing::vertexValues(document_, *vertex);
    const std::optional<VertexCoordinates> typed =
        dialogs_->askCoordinates(this, *vertex, {present.x, present.y, present.z});
    if (!typed)
        return;
    // Whatever answered, a new number must be one a saved real holds exactly.
    const auto fits = [](std::int32_t value, std::int32_t was) {
        return value == was || (value >= -editing::kLargestExactCoordinate &&
                                value <= editing::kLargestExactCoordinate);
    };
    if (!fits(typed->x, present.x) || !fits(typed->y, present.y) || !fits(typed->z, present.z))
        return;
    const editing::VertexWrite w = editing::setVertex(
        document_, *vertex, {typed->x, typed->y, typed->z}, viewState_.viewExtent);
    // As a drop and the height buttons show an edit: the marker on the new
    // place, the fields and the tooltip; Label8 and the lists stay.
    InnerPict->setMarkerTop(w.marker.top);
    InnerPict->setMarkerLeft(w.marker.left);
    setFields(w.fields.x, w.fields.y, w.fields.z);
    setMarkerToolTip(w.markerToolTip);
    pushStep(QStringLiteral("Set vertex %1").arg(*vertex), w.change);
}

void Form1::tellLater(const QString& text) {
    QTimer::singleShot(0, this, [this, text] { dialogs_->tell(this, titleText_, text); });
}

bool Form1::isUndoOrRedoKey(const QKeyEvent* event) const {
    const QKeySequence pressed(event->keyCombination());
    for (const QAction* a : {undoAction_, redoAction_})
        if (a->shortcuts().contains(pressed))
            return true;
    return false;
}

void Form1::polygonPickTyped() {
    // The row that the typed number names becomes the current one, as a
    // choice from the list makes it; a number without a row picks as well.
    const int row = Combo1->findText(Combo1->currentText());
    if (row >= 0 && row != Combo1->currentIndex())
        Combo1->setCurrentIndex(row);
    polygonPick();
}

// ---------------------------------------------------------------------------
// Secondary windows

QWidget* Form1::helpWindow() const {
    return secondary_.helpWindow();
}

QWidget* Form1::aboutWindow() const {
    return secondary_.aboutWindow();
}

void Form1::setHelpPictureProvider(HelpPictureProvider pictures) {
    secondary_.setHelpPictureProvider(std::move(pictures));
}

void Form1::showHelpWindow() {
    secondary_.showHelp();
}

void Form1::showAboutWindow() {
    secondary_.showAbout();
}

} // namespace quenmarsh::shell
