// SPDX-License-Identifier: MIT
// The main window as the user meets it: its controls and menus, activation,
// the access code and the developer panels.

#include "canvas_widget.h"
#include "form1.h"
#include "scroll_bars.h"
#include "shell_test_support.h"
#include "twips.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScrollBar>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

using namespace quenmarsh::shell;
using namespace quenmarsh::shell::testing;

namespace {

using Window = ScriptedWindow;

// Gives a test its own form, already on screen, together with the scripted dialogs that answer for
// the user. Visibility, focus and geometry checks below rely on the form being shown.
Window shownWindow() {
    return shownScriptedWindow();
}

// Looks a control up by objectName at any depth, so controls inside the tool boxes are found from
// the form itself. T narrows the search: the right name on a different class gives null too. The
// warning puts the missing name in the test log before null goes back to the caller.
template <typename T = QWidget> T* child(const Form1& form, const QString& name) {
    auto* w = form.findChild<T*>(name);
    if (!w)
        qWarning("no control %s", qPrintable(name));
    return w;
}

// Reads the caption or content of a control whatever its class, so one table column can serve
// labels, boxes, edits and buttons. An editable combo box gives its edit text, which can be set
// while the list has no rows.
QString textOf(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* c = qobject_cast<QCheckBox*>(w))
        return c->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    if (auto* b = qobject_cast<QToolButton*>(w))
        return b->text();
    // Other classes, such as scroll bars and lists, give a null string. QCOMPARE treats it as
    // equal to the empty text in their rows, so the text column checks nothing for them.
    return {};
}

// Gives a window the keyboard focus and waits until it has it. (Qt counts a
// window as active while a window it owns has the focus, so waiting for
// "active" is not enough.)
void focusOn(QWidget* window) {
    // Activation is a request to the window system and is answered later, hence the retrying
    // compare, which runs the event loop meanwhile. The window must have been shown before, since
    // windowHandle() is null until a native window exists. A timeout returns from this helper and
    // not from the test, which then carries on marked as failed.
    window->activateWindow();
    QTRY_COMPARE(QGuiApplication::focusWindow(), window->windowHandle());
}

// Types into whichever control has the focus, as a user would.
void typeInto(QWidget* target, const QString& keys) {
    // Focus set in an inactive window is held until the window becomes active, so the wait comes
    // next and the check of the real focus widget after it. Without that order the keys could go
    // to a different control.
    target->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(target->window()));
    QCOMPARE(QApplication::focusWidget(), target);
    QTest::keyClicks(QApplication::focusWidget(), keys);
}

} // namespace

// Tests the form through its public controls. Qt Test runs the slots one after another, and a slot
// with a _data partner runs once per row, so a row starts from a newly built form and depends on
// no earlier row.
class Form1WindowTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots, so the settings are arranged before the first form is
    // built.
    void initTestCase() { isolateSettings(settingsDir_); }

    void controlTable_data();
    void controlTable();
    void windowFacts();
    void menuTable_data();
    void menuTable();
    void menuBarShape();
    void toolbarPictures();
    void activationOnReturnFromSecondaryWindow_data();
    void activationOnReturnFromSecondaryWindow();
    void noActivationFromOtherWindows();
    void accessCode_data();
    void accessCode();
    void accessCodeFromSettings();
    void typedKeyStillReachesList();
    void developerToggle();
    void closingMainWindowClosesHelpAndAbout();

private:
    // A member, so the directory lives as long as the test object and is removed with it; a local
    // in initTestCase would be gone before the first test.
    QTemporaryDir settingsDir_;
};

// The row name is also the objectName that controlTable looks up, so renaming a row changes which
// control is tested. Places are relative to the named parent, not to the window.
void Form1WindowTest::controlTable_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place"); // twips
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("text");

    const QString area = QStringLiteral("Form1Area");
    // The text defaults to empty, which for a tool button is a real expectation: it shows a
    // picture and no words.
    const auto row = [](const char* name, const QString& parent, QRect place, bool visible,
                        const char* toolTip, const char* text = "") {
        QTest::newRow(name) << parent << place << visible << QString::fromLatin1(toolTip)
                            << QString::fromLatin1(text);
    };
    // A twip is 1/1440 inch, so at 96 dots per inch 15 twips make a pixel and this 375 x 375
    // button is 25 x 25 pixels.
    row("Command9", area, {120, 0, 375, 375}, true, "Open file");
    row("savebutton", area, {480, 0, 375, 375}, true, "Save As");
    // Hidden at the start; typing the access code brings it out, as the accessCode rows check.
    row("Command16", area, {840, 0, 375, 375}, false, "Get all vertex data");
    row("Command15", area, {1200, 0, 375, 375}, false, "");
    row("Command8", area, {2880, 0, 375, 375}, true, "vertex points");
    row("zoomplus", area, {3480, 0, 375, 375}, true, "Zoom in");
    row("zoomminus", area, {3840, 0, 375, 375}, true, "Zoom out");
    row("Command7", area, {4680, 0, 375, 375}, true, "Show Polygon Points:");
    row("Command4", area, {5040, 0, 375, 375}, true, "Show Polygons");
    row("Command5", area, {5400, 0, 375, 375}, true, "Clear screen");
    row("Label5", area, {5880, 150, 1335, 255}, true, "", "Draw Polygon:");
    // The "1" is edit text and not a selected row: windowFacts finds the list empty at this point.
    row("Combo1", area, {7200, 120, 1815, 315}, true, "Select polygon", "1");
    row("ProgressBar1", area, {10080, 240, 3135, 135}, true, "Progress Bar");
    row("Master", area, {11520, 0, 1695, 195}, false,
        "Show Real data in the Polygon Data Field and draws all the polygons.", "Show Real Data");
    row("OuterPict", area, {120, 480, 9615, 7335}, true, "");
    row("Vbar", area, {9720, 480, 255, 7335}, true, "");
    row("Hbar", area, {360, 7800, 9615, 225}, true, "");
    row("Toolbox1", area, {10080, 480, 1695, 3615}, true, "Main tool", "Tool box");
    row("Toolbox2", area, {11760, 480, 1695, 3615}, true, "Select a point", "Polygon Data");
    row("Toolbox3", area, {10080, 4200, 3255, 3735}, true, "not used", "Vertex Data");
    const QString box1 = QStringLiteral("Toolbox1");
    row("Label8", box1, {240, 360, 1095, 255}, true, "Possition", "No Data ");
    row("Label1", box1, {120, 840, 1455, 255}, true, "", "X pos:");
    row("Text1", box1, {720, 840, 855, 285}, true, "", "0");
    row("Label3", box1, {120, 1080, 1455, 255}, true, "", "Y pos:");
    row("Text2", box1, {720, 1080, 855, 285}, true, "", "0");
    row("Label4", box1, {120, 1320, 1455, 255}, true, "", "Z pos:");
    row("Text3", box1, {720, 1320, 855, 285}, true, "", "0");
    row("Command2", box1, {1200, 1920, 375, 375}, true, "Z pos");
    row("Command6", box1, {1200, 2520, 375, 375}, true, "Z pos");
    row("List5", QStringLiteral("Toolbox2"), {120, 360, 1455, 2985}, true, "Polygon Data");
    const QString box3 = QStringLiteral("Toolbox3");
    row("List9", box3, {120, 240, 1215, 2010}, true, "Vertex data");
    row("List7", box3, {1440, 240, 1695, 2010}, true, "Texture Data");
    row("List1", box3, {120, 2400, 3015, 1230}, true, "Raw  data");
    // Its parent is the viewport, so 240, 120 counts from the top left corner of OuterPict, unlike
    // List6 and List8 below, which lie directly on the form area.
    row("List2", QStringLiteral("OuterPict"), {240, 120, 2280, 810}, false, "");
    row("List6", area, {360, 1560, 2295, 3735}, false, "");
    row("List8", area, {360, 5400, 2295, 2175}, false, "");
}

void Form1WindowTest::controlTable() {
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    QFETCH(bool, visible);
    QFETCH(QString, toolTip);
    QFETCH(QString, text);

    const Window w = shownWindow();
    // The generic QWidget lookup is enough here, as the checks need nothing class-specific and
    // textOf finds the class by itself.
    QWidget* c = child(*w.form, QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(c);
    QCOMPARE(c->parentWidget()->objectName(), parent);
    QCOMPARE(c->geometry(), twipsRect(place.x(), place.y(), place.width(), place.height()));
    // isVisible() is true only if the parents are shown as well, which is why the form has to be
    // on screen first.
    QCOMPARE(c->isVisible(), visible);
    QCOMPARE(c->toolTip(), toolTip);
    QCOMPARE(textOf(c), text);
}

// Builds the form by hand instead of using shownWindow, because the first checks concern the
// geometry before show(); activation changes the height afterwards.
void Form1WindowTest::windowFacts() {
    auto form = std::make_unique<Form1>(std::make_unique<ScriptedDialogs>());
    // Created with the inner area 13470 x 8235 twips at 825, 1695, under the menu bar.
    QCOMPARE(form->geometry().topLeft(), twipsPoint(825, 1695));
    QCOMPARE(form->width(), twips(13470));
    // The menu bar takes its height out of the form's own, so it is subtracted to get the inner
    // area. The size hint stands in for the bar's height while the form has not been shown.
    QCOMPARE(form->height() - form->menuBar()->sizeHint().height(), twips(8235));
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // Activation sets the outer height, frame included.
    QTRY_COMPARE(form->frameGeometry().height(), twips(8925));
    QCOMPARE(form->caption(), QStringLiteral("Quenmarsh"));

    for (const char* name : {"Text1", "Text2", "Text3"})
        QVERIFY(!child(*form, QString::fromLatin1(name))->isEnabled());
    auto* combo = child<QComboBox>(*form, QStringLiteral("Combo1"));
    QVERIFY(combo->isEditable());
    QCOMPARE(combo->count(), 0);
    auto* master = child<QCheckBox>(*form, QStringLiteral("Master"));
    QVERIFY(!master->isChecked());
    // Master is hidden at this point, but grab() renders hidden widgets too. The sampled pixel
    // lies 2 from the right edge at mid height, well away from the check mark on the left, so it
    // shows the painted background and not just a palette entry.
    const QImage masterFace = master->grab().toImage();
    QCOMPARE(masterFace.pixelColor(masterFace.width() - 2, masterFace.height() / 2),
             QColor(0, 255, 0));
    QCOMPARE(child(*form, QStringLiteral("OuterPict"))->palette().color(QPalette::Window),
             QColor(128, 128, 255));
    QCOMPARE(child(*form, QStringLiteral("List2"))->palette().color(QPalette::Base),
             QColor(224, 224, 224));
    for (const char* name : {"Toolbox1", "Toolbox2", "Toolbox3"})
        QCOMPARE(child(*form, QString::fromLatin1(name))->palette().color(QPalette::Window),
                 QColor(224, 224, 224));
    auto* progress = child<QProgressBar>(*form, QStringLiteral("ProgressBar1"));
    QCOMPARE(progress->minimum(), 0);
    QCOMPARE(progress->maximum(), 100);
    QCOMPARE(progress->value(), 0);
    auto* label8 = child<QLabel>(*form, QStringLiteral("Label8"));
    QCOMPARE(label8->frameShape(), QFrame::Box);
    // Samples a label, a list, a group box, a combo box and a check box, so a font lost on one
    // kind of control shows up.
    for (const char* name : {"Label5", "List5", "Toolbox1", "Combo1", "Master"}) {
        const QFont f = child(*form, QString::fromLatin1(name))->font();
        QCOMPARE(f.family(), QStringLiteral("Verdana"));
        QCOMPARE(f.pointSizeF(), 8.25);
    }
    auto* list9 = child<QListView>(*form, QStringLiteral("List9"));
    // With uniform sizes the view measures one item and reuses the result, which matters for a
    // list with a row for each of many vertices.
    QVERIFY(list9->uniformItemSizes());

    // The maker's label: blue, "Developer", names the project, fits its text
    // and ends where the design puts its right edge.
    auto* maker = child<QLabel>(*form, QStringLiteral("makerLabel"));
    QVERIFY(maker->isVisible());
    QCOMPARE(maker->toolTip(), QStringLiteral("Developer"));
    QVERIFY(maker->text().contains(QStringLiteral("the Quenmarsh project")));
    QCOMPARE(maker->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(maker->geometry().top(), twips(8040));
    // QRect::right() is left + width - 1, hence the + 1. The right edge is pinned and the width is
    // free, so a wider text has to grow to the left.
    QCOMPARE(maker->geometry().right() + 1, twips(12240) + twips(1215));
    QVERIFY(maker->width() >= maker->sizeHint().width());

    // The bars as set for the 3000-unit canvas: 0 down to -2993 (-2991),
    // centred. QScrollBar holds such a range mirrored (0 to 2993).
    auto* vbar = child<QScrollBar>(*form, QStringLiteral("Vbar"));
    auto* hbar = child<QScrollBar>(*form, QStringLiteral("Hbar"));
    // Retried because the bars are set while resize events are still arriving; once this value is
    // there, the plain compares can follow. The ranges are the canvas less one page step: 3000 - 7
    // = 2993 here and 3000 - 9 = 2991 across.
    QTRY_COMPARE(vbar->maximum(), 2993);
    QCOMPARE(vbar->minimum(), 0);
    QCOMPARE(barValue(vbar), -1496);
    QCOMPARE(vbar->pageStep(), 7);
    QCOMPARE(vbar->singleStep(), 1);
    QCOMPARE(hbar->maximum(), 2991);
    // Half of -2991 is -1495.5 and half of -2993 is -1496.5, yet both bars stand at -1496. Plain
    // truncation would give -1495 here.
    QCOMPARE(barValue(hbar), -1496);
    QCOMPARE(hbar->pageStep(), 9);
    QCOMPARE(hbar->singleStep(), 2);
}

// The menu column names the menu that must hold the item directly. An empty text stands for a
// separator, since menuTable derives that expectation from the text.
void Form1WindowTest::menuTable_data() {
    QTest::addColumn<QString>("menu"); // objectName of the menu, empty for the bar
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("visible");
    const auto row = [](const char* name, const char* menu, const char* text, bool enabled,
                        bool visible = true) {
        QTest::newRow(name) << QString::fromLatin1(menu) << QString::fromLatin1(text) << enabled
                            << visible;
    };
    // The leading space belongs to the expected text and is compared as such.
    row("file", "", " File", true);
    row("new", "file", "New", true);
    row("loadfile", "file", "Open", true);
    row("savefilemenu", "file", "Save", true);
    row("Convert", "file", "Convert", false);
    row("menubar2", "file", "", true);
    row("exit", "file", "Exit", true);
    // The flag is the item's own. A disabled menu such as this one keeps its entries out of reach,
    // while levelz below still reports itself enabled.
    row("tool", "", "Format", false);
    row("levelz", "tool", "Set all Level Z to zero", true);
    row("texturemenu", "tool", "Texture", false);
    row("polygonmenu", "", "Polygon", false);
    row("clearpolygon", "polygonmenu", "Clear Draw polygon", true);
    row("polygon", "polygonmenu", "Draw all Polygons", true);
    row("menubar", "polygonmenu", "", true);
    row("polygonall", "polygonmenu", "Draw all data", false, false);
    row("polygon3", "polygonmenu", "Calculate polygon Data", true);
    row("vertexmenu", "", "Vertex", false);
    row("drawvertex", "vertexmenu", "Draw vertex", true);
    row("vercalmenu", "vertexmenu", "Calculate vertex data", true);
    row("helptext", "", "Help", true);
    row("about", "", "About", true);
}

void Form1WindowTest::menuTable() {
    QFETCH(QString, menu);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(bool, visible);

    const Window w = shownWindow();
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    QAction* item = nullptr;
    QMenu* owner = menu.isEmpty() ? nullptr : w.form->findChild<QMenu*>(menu);
    // Without this check a misspelt or missing menu would leave owner null, and the search would
    // fall back to the menu bar.
    QVERIFY(menu.isEmpty() || owner);
    const QList<QAction*> owners = owner ? owner->actions() : w.form->menuBar()->actions();
    // Searches the direct entries of the one owner instead of the whole form, so an item that
    // landed in another menu counts as missing.
    for (QAction* a : owners)
        if (a->objectName() == name)
            item = a;
    QVERIFY2(item, "not found where the table puts it");
    QCOMPARE(item->text(), text);
    QCOMPARE(item->isEnabled(), enabled);
    QCOMPARE(item->isVisible(), visible);
    QCOMPARE(item->isSeparator(), text.isEmpty());
    // No shortcut and no access letter.
    QVERIFY(item->shortcut().isEmpty());
    QVERIFY(!item->text().contains(QLatin1Char('&')));
}

// Checks order and completeness, which menuTable can't: its rows would still pass with an extra
// item or with two items swapped.
void Form1WindowTest::menuBarShape() {
    const Window w = shownWindow();
    QStringList bar;
    for (QAction* a : w.form->menuBar()->actions())
        bar << a->text();
    QCOMPARE(bar, (QStringList{QStringLiteral(" File"), QStringLiteral("Format"),
                               QStringLiteral("Polygon"), QStringLiteral("Vertex"),
                               QStringLiteral("Help"), QStringLiteral("About")}));
    // Help and About are commands, not menus.
    QVERIFY(!w.form->helptext->menu());
    QVERIFY(!w.form->about->menu());
    // Compared by object name, because the separator has no text to tell it by.
    QStringList fileItems;
    for (QAction* a : w.form->file->actions())
        fileItems << a->objectName();
    QCOMPARE(fileItems, (QStringList{QStringLiteral("new"), QStringLiteral("loadfile"),
                                     QStringLiteral("savefilemenu"), QStringLiteral("Convert"),
                                     QStringLiteral("menubar2"), QStringLiteral("exit")}));
}

void Form1WindowTest::toolbarPictures() {
    const Window w = shownWindow();
    for (const char* name :
         {"Command9", "savebutton", "Command16", "Command15", "Command8", "zoomplus", "zoomminus",
          "Command7", "Command4", "Command2", "Command6"}) {
        auto* b = child<QToolButton>(*w.form, QString::fromLatin1(name));
        // Asks for the picture at twice the pixel density. An icon with nothing to draw yields a
        // null pixmap. Hidden buttons can be checked as well, since reading an icon needs no
        // visible widget.
        QVERIFY2(!b->icon().pixmap(QSize(20, 20), 2.0).isNull(), name);
        QVERIFY(b->text().isEmpty());
    }
    QVERIFY(child<QToolButton>(*w.form, QStringLiteral("Command5"))->icon().isNull());
}

// The rows vary how the focus gets back to the form. activates is the expected outcome: true means
// the form resets its texts and extent as on first activation.
void Form1WindowTest::activationOnReturnFromSecondaryWindow_data() {
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("closeFirst");
    QTest::addColumn<bool>("focusLeavesProgram"); // the platform reports no focus window
    QTest::addColumn<bool>("activates");
    QTest::newRow("Help, still open") << true << false << false << true;
    QTest::newRow("Help, closed") << true << true << false << true;
    // Focus passing through nothing must not cancel the reset when Help was closed first. In the
    // last row Help stays open and the focus leaves the program, and there the reset must not
    // happen.
    QTest::newRow("Help, closed, focus passes through nothing") << true << true << true << true;
    QTest::newRow("About, still open") << false << false << false << true;
    QTest::newRow("Help, then another program") << true << false << true << false;
}

// Moves the form away from its starting state, visits Help or About, returns, and then expects
// either the reset or the values left untouched. The values set here have to differ from the
// defaults, or a reset could not be told from no change.
void Form1WindowTest::activationOnReturnFromSecondaryWindow() {
    QFETCH(bool, help);
    QFETCH(bool, closeFirst);
    QFETCH(bool, focusLeavesProgram);
    QFETCH(bool, activates);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("town.psdl"));
    QVERIFY(writeFile(path, TerrainBytes::build({{1, 2, 3}, {4, 5, 6}}, 0, {"road"},
                                                {{{0, 1}, {}}, {{1, 0}, {}}})));
    Window w = shownWindow();
    Form1& form = *w.form;
    // The answer has to be queued before openCommand runs, as that is when the file dialog is
    // asked.
    w.dialogs->openAnswers.push_back(path);
    form.openCommand();
    QVERIFY(form.documentLoaded());
    QCOMPARE(form.viewExtent(), 10000);
    // A zoom applies its square; the activation later leaves it.
    form.zoomplus->click();
    QCOMPARE(form.InnerPict->model().square(), (quenmarsh::view::Square{0, 0, 9000, 9000}));
    // Taken after the load, so it is the caption of the opened town that the last row expects to
    // find again.
    const QString named = form.caption();
    form.Combo1->setEditText(QStringLiteral("2"));
    form.Text1->setText(QStringLiteral("17"));
    form.Text3->setText(QStringLiteral("-4"));
    // Makes the outer height wrong on purpose, then waits until the change has arrived. Otherwise
    // the later check for 8925 twips could pass on the old height.
    form.resize(form.width(), form.height() - 40);
    QTRY_VERIFY(form.frameGeometry().height() != twips(8925));
    // The bar holds its range mirrored, so 40 here means a canvas top of -40, clearly off the
    // centred -1496.
    form.Vbar->setValue(40);
    QCOMPARE(form.InnerPict->canvasTop(), -40);

    (help ? form.helptext : form.about)->trigger();
    QWidget* secondary = help ? form.helpWindow() : form.aboutWindow();
    QVERIFY(secondary);
    QCOMPARE(secondary->objectName(), help ? QStringLiteral("Form2") : QStringLiteral("frmAbout"));
    QCOMPARE(secondary->windowTitle(), help ? QStringLiteral("Help") : QStringLiteral("About..."));
    // The secondary window must really hold the focus before the test goes back, or there would be
    // no return from it to notice.
    QTRY_COMPARE(QGuiApplication::focusWindow(), secondary->windowHandle());
    if (closeFirst) {
        // The pointer behind helpWindow() clears some time after close(), so the loop has to run
        // before going on. The rows that close first are both Help rows.
        secondary->close();
        QTRY_VERIFY(!form.helpWindow());
    }
    // Sends the signal by hand to imitate a moment with no focus window. Qt's own focus window
    // stays as it was.
    if (focusLeavesProgram)
        emit qApp->focusWindowChanged(nullptr);
    focusOn(&form);

    // Nothing may have moved: the extent is still the 9000 left by the zoom, where a reset would
    // have made it 3000.
    if (!activates) {
        QCOMPARE(form.caption(), named);
        QCOMPARE(form.Text1->text(), QStringLiteral("17"));
        QCOMPARE(form.Combo1->currentText(), QStringLiteral("2"));
        QCOMPARE(form.viewExtent(), 9000);
        return;
    }
    QCOMPARE(form.caption(), QStringLiteral("Quenmarsh"));
    QCOMPARE(form.titleText(), QStringLiteral("Quenmarsh"));
    // The extent and the applied square part ways here: activation sets the number back to 3000,
    // while the canvas keeps the 9000 square from the zoom until something applies a new one.
    QCOMPARE(form.viewExtent(), 3000);
    QCOMPARE(form.InnerPict->model().square(), (quenmarsh::view::Square{0, 0, 9000, 9000}));
    QCOMPARE(form.canvasWidth(), 3000.0);
    QCOMPARE(form.canvasHeight(), 3000.0);
    for (QLineEdit* t : {form.Text1, form.Text2, form.Text3})
        QCOMPARE(t->text(), QStringLiteral("0"));
    QCOMPARE(form.Combo1->currentText(), QStringLiteral("1"));
    QTRY_COMPARE(form.frameGeometry().height(), twips(8925));
    // Setting the height back resized the window: the canvas is centred again.
    QCOMPARE(barValue(form.Vbar), -1496);
    QCOMPARE(form.InnerPict->canvasTop(), -1496);
    // Only the text: the document and its rows stay.
    QVERIFY(form.documentLoaded());
    QCOMPARE(form.Combo1->count(), 2);
}

// The counterpart of the test above: a window that is neither Help nor About takes the focus and
// gives it back, and the caption, the text and the extent of 10000 must survive.
void Form1WindowTest::noActivationFromOtherWindows() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("town.psdl"));
    QVERIFY(writeFile(path, TerrainBytes::build({{1, 2, 3}}, 0, {}, {})));
    Window w = shownWindow();
    Form1& form = *w.form;
    w.dialogs->openAnswers.push_back(path);
    form.openCommand();
    const QString named = form.caption();
    // Makes sure the caption differs from the plain "Quenmarsh"; otherwise the final compare could
    // not show that no reset took place.
    QVERIFY(named.contains(path));
    form.Text1->setText(QStringLiteral("17"));

    // Any other window of ours, like a dialog or a message box, coming and going.
    QWidget other;
    other.setWindowTitle(QStringLiteral("a dialog"));
    other.show();
    focusOn(&other);
    other.hide();
    focusOn(&form);

    QCOMPARE(form.caption(), named);
    QCOMPARE(form.Text1->text(), QStringLiteral("17"));
    QCOMPARE(form.viewExtent(), 10000);
}

// The buffer column is what keyBuffer() must hold at the end. Together the rows fix the matching
// rule: a character is kept while the buffer remains a beginning of the code, and a mismatch
// empties the buffer and is itself dropped.
void Form1WindowTest::accessCode_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("inList5");
    QTest::addColumn<bool>("command16");
    QTest::addColumn<bool>("panels");
    QTest::addColumn<QString>("buffer");
    const auto row = [](const char* tag, const char* typed, bool inList5, bool command16,
                        bool panels, const char* buffer) {
        QTest::newRow(tag) << QString::fromLatin1(typed) << inList5 << command16 << panels
                           << QString::fromLatin1(buffer);
    };
    row("the code", "kt831", true, true, true, "kt831");
    row("a beginning is kept", "kt8", true, false, false, "kt8");
    // The second k makes "kk", which empties the buffer, and t, 8, 3 and 1 then match nothing.
    // With a third k, as in the next row, that k starts afresh and the code completes.
    row("first letter doubled", "kkt831", true, false, false, "");
    row("doubled letter, then the code", "kkkt831", true, true, true, "kt831");
    row("unrelated character, then the code", "xkt831", true, true, true, "kt831");
    row("upper case", "KT831", true, false, false, "");
    row("one more character empties", "kt831x", true, true, true, "");
    // The x clears the finished code so that it can be typed again. The second time hides the
    // panels, but Command16 stays.
    row("code, one more, code again hides", "kt831xkt831", true, true, false, "kt831");
    row("backspace is a character", "kt\bkt831", true, true, true, "kt831");
    row("enter breaks the code", "kt\r831", true, false, false, "");
    // The literal is split because a hex escape takes in as many hex digits as follow: written in
    // one piece, \x1b31 would be a single character.
    row("escape breaks the code",
        "kt8\x1b"
        "31",
        true, false, false, "");
    row("typed elsewhere", "kt831", false, false, false, "");
}

void Form1WindowTest::accessCode() {
    QFETCH(QString, typed);
    QFETCH(bool, inList5);
    QFETCH(bool, command16);
    QFETCH(bool, panels);
    QFETCH(QString, buffer);

    const Window w = shownWindow();
    Form1& form = *w.form;
    // The cast gives both branches one pointer type. List7 can take the focus too, so the last row
    // shows that the code counts in List5 and not there.
    typeInto(inList5 ? static_cast<QWidget*>(form.List5) : form.List7, typed);

    QCOMPARE(form.keyBuffer(), buffer);
    QCOMPARE(form.Command16->isVisible(), command16);
    for (QWidget* c : {static_cast<QWidget*>(form.Master), static_cast<QWidget*>(form.List2),
                       static_cast<QWidget*>(form.List6), static_cast<QWidget*>(form.List8),
                       static_cast<QWidget*>(form.Command15)})
        QCOMPARE(c->isVisible(), panels);
    // Command8 shows from the start; it goes only when the panels are hidden.
    QCOMPARE(form.Command8->isVisible(), panels || !command16);
}

// The code is stored before the form is built, and the stored one replaces the usual one instead
// of adding to it.
void Form1WindowTest::accessCodeFromSettings() {
    QSettings(QStringLiteral("Quenmarsh"), QStringLiteral("Quenmarsh"))
        .setValue(QStringLiteral("developer/accessCode"), QStringLiteral("zq7"));
    // A failed check returns from the test early, and the guard clears the settings even then.
    // Left behind, "zq7" would make later tests that type kt831 fail.
    const auto restore = qScopeGuard(
        [] { QSettings(QStringLiteral("Quenmarsh"), QStringLiteral("Quenmarsh")).clear(); });
    const Window w = shownWindow();
    typeInto(w.form->List5, QStringLiteral("kt831"));
    QVERIFY(!w.form->Command16->isVisible());
    // Nothing of the first attempt is in the way: none of its characters begins "zq7", so the
    // buffer is empty when the z arrives.
    typeInto(w.form->List5, QStringLiteral("zq7"));
    QVERIFY(w.form->Command16->isVisible());
    QVERIFY(w.form->List2->isVisible());
}

// Watching for the code must not swallow keys. The list's own keyboard search jumps to the row
// starting with 3, at index 2, while the buffer stays empty because 3 does not begin the code.
void Form1WindowTest::typedKeyStillReachesList() {
    const Window w = shownWindow();
    w.form->List5->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    w.form->List5->setCurrentRow(0);
    typeInto(w.form->List5, QStringLiteral("3"));
    QCOMPARE(w.form->List5->currentRow(), 2);
    QCOMPARE(w.form->keyBuffer(), QString());
}

void Form1WindowTest::developerToggle() {
    const Window w = shownWindow();
    Form1& form = *w.form;
    const QList<QWidget*> panels{form.Master, form.List2,    form.List6,
                                 form.List8,  form.Command8, form.Command15};
    // Ticked while the box is still hidden, so the later checks show that hiding and showing the
    // panels leaves its state alone.
    form.Master->setChecked(true);
    typeInto(form.List5, QStringLiteral("kt831"));
    for (QWidget* p : panels)
        QVERIFY(p->isVisible());

    // The first click hides the six panels but not Command16 itself, which has to stay so that the
    // second click can bring them back.
    QTest::mouseClick(form.Command16, Qt::LeftButton);
    for (QWidget* p : panels)
        QVERIFY2(!p->isVisible(), qPrintable(p->objectName()));
    QVERIFY(form.Command16->isVisible());
    QVERIFY(form.Master->isChecked());

    QTest::mouseClick(form.Command16, Qt::LeftButton);
    for (QWidget* p : panels)
        QVERIFY(p->isVisible());
    QVERIFY(form.Master->isChecked());
}

void Form1WindowTest::closingMainWindowClosesHelpAndAbout() {
    Window w = shownWindow();
    w.form->helptext->trigger();
    w.form->about->trigger();
    // QPointer turns null when its object is deleted, so the final check demands that the windows
    // are destroyed and not merely hidden. It is retried because deletion may wait for the event
    // loop.
    QPointer<QWidget> help = w.form->helpWindow();
    QPointer<QWidget> about = w.form->aboutWindow();
    QVERIFY(help && help->isVisible() && about && about->isVisible());
    QVERIFY(w.form->close());
    QTRY_VERIFY(!help && !about);
}

// Supplies main() with a QApplication and runs the slots. The moc output is included below because
// a Q_OBJECT class defined in a source file needs its generated code in the same translation unit.
QTEST_MAIN(Form1WindowTest)
#include "tst_form1_window.moc"
