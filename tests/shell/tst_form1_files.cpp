// SPDX-License-Identifier: MIT
// Open, New, Save and Exit through the main window, with the file dialogs and
// message boxes answered from a script.

#include "form1.h"
#include "psdl_writer.h"
#include "shell_test_support.h"
#include "terrain_generator.h"
#include "user_dialogs.h"
#include "vertex_list_model.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <sys/stat.h>

#include <span>

using namespace quenmarsh;
using namespace quenmarsh::shell;
using namespace quenmarsh::shell::testing;

namespace {

// The tags and the bare ampersand would vanish or change if a list or tooltip took the name as
// rich text, so comparing the exact string shows that it was treated as plain text.
const QString kMarkupName = QStringLiteral("<b>curb</b> & <i>x</i>");

// Three vertices, two heights, two textures (one with markup in its name) and
// two polygons.
QByteArray smallTown() {
    // A vertex is given as x, height, y, so {-4, 0, 7} loads with vertexY[3] equal to 7. The two
    // sections of a polygon give its two counts in List6: 3 and 4 for the first polygon, 2 and 0
    // for the second, whose empty section covers the zero case.
    return TerrainBytes::build({{10.5f, 2.25f, -3}, {1, 2, 3}, {-4, 0, 7}}, 2,
                               {"asphalt", kMarkupName.toStdString()},
                               {{{0, 1, 2}, {5, 1, 0, 2}}, {{2, 1}, {}}});
}

// The returned array holds its own copy of the bytes, because the generator's buffer ends with
// this function.
QByteArray generated(std::int32_t vertices, std::int32_t polygons, std::int32_t textures) {
    const auto bytes = generateTerrain({vertices, polygons, textures, 7, false});
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// One main window with the script that answers its dialogs and a record of its progress bar. The
// raw dialogs pointer refers to the object handed over to the form, so use it only while the form
// lives.
struct Window {
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<Form1> form;
    QList<int> progress;    // every value the progress bar took
    QList<bool> waitCursor; // whether the wait cursor showed at each value
};

// The Window is made on the heap because the progress lambda keeps its address, which must stay
// the same after the return. The script's address is taken before the move, since the unique_ptr
// is empty afterwards.
std::unique_ptr<Window> shownWindow() {
    auto w = std::make_unique<Window>();
    auto scripted = std::make_unique<ScriptedDialogs>();
    w->dialogs = scripted.get();
    w->form = std::make_unique<Form1>(std::move(scripted));
    // valueChanged fires only when the value differs from the last one, so the record holds
    // changes, not calls. The two lists grow together, which lets a test match each value with the
    // cursor at that moment.
    QObject::connect(w->form->ProgressBar1, &QProgressBar::valueChanged, [raw = w.get()](int v) {
        raw->progress << v;
        raw->waitCursor << (QApplication::overrideCursor() != nullptr);
    });
    w->form->show();
    // QVERIFY returns without a value and so can't be used in a function that returns one; a
    // window that stays inactive gives a warning and the test goes on.
    if (!QTest::qWaitForWindowActive(w->form.get()))
        qWarning("main window did not become active");
    return w;
}

// Queues the answer before the command asks for it and empties the records, so they describe this
// load alone. The result tells whether a document is loaded afterwards, which is also true after a
// cancelled dialog that keeps the old one; tests of cancelling therefore call openCommand()
// themselves.
bool open(Window& w, const QString& path) {
    w.dialogs->openAnswers.push_back(path);
    w.progress.clear();
    w.waitCursor.clear();
    w.form->openCommand();
    return w.form->documentLoaded();
}

// Joined with + instead of arg(), so the path goes in unchanged whatever characters it has. The
// blank after the closing bracket is part of the caption.
QString loadedCaption(const QString& path) {
    return QStringLiteral("Quenmarsh [ ") + path + QStringLiteral(" ] ");
}

// Takes the rows through the model, so these lists and the model behind List9 are read by the same
// helper.
QStringList listRows(const QListWidget* l) {
    return rows(l->model());
}

// Every list the window fills or clears, as one picture of its state.
QStringList allRows(const Form1& f) {
    // Each list's name goes in before its rows, so a row that wandered from one list to the next
    // changes the result even if the order of all rows stays the same. The text fields are not
    // included and need checks of their own.
    QStringList out;
    for (const QListWidget* l : {f.List1, f.List2, f.List5, f.List6, f.List7, f.List8})
        out << l->objectName() << listRows(l);
    out << QStringLiteral("List9") << rows(f.List9->model());
    out << QStringLiteral("Combo1") << rows(f.Combo1->model());
    return out;
}

// Shared by the tests of New and Exit. A failing check returns from this helper only: the test is
// marked as failed, but the caller carries on with its next line.
void verifyCleared(const Form1& f) {
    for (const QListWidget* l : {f.List1, f.List2, f.List5, f.List6, f.List7, f.List8})
        QVERIFY2(l->count() == 0, qPrintable(l->objectName()));
    QCOMPARE(f.List9->model()->rowCount(), 0);
    QCOMPARE(f.Combo1->count(), 0);
    QVERIFY(!f.documentLoaded());
    QVERIFY(!f.sourceOpen());
    QCOMPARE(f.caption(), QStringLiteral("Quenmarsh"));
}

// Copies the bytes because an offset in the file need not be aligned for a float. The caller must
// leave at least four bytes from the offset to the end.
float floatAt(const QByteArray& bytes, qsizetype offset) {
    float v = 0;
    std::memcpy(&v, bytes.constData() + offset, sizeof v);
    return v;
}

// Hidden entries are listed too, so a temporary file with a leading dot, left behind by a save,
// would show up in the counts and comparisons.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// Each test builds its own window, but dir_ is shared by them all, so files in it need names of
// their own. The save tests make a fresh directory instead, because they look at everything in it.
class Form1FilesTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other tests, so no window is built before the settings are isolated.
    void initTestCase() { isolateSettings(settingsDir_); }

    void openFillsEveryList();
    void openGeneratedTown();
    void openFailure_data();
    void openFailure();
    void cancelledOpenKeepsDocument();
    void newClearsWindowKeepsTables();
    void save_data();
    void save();
    void failedSave_data();
    void failedSave();
    void saveAfterSourceChanged_data();
    void saveAfterSourceChanged();
    void pathsAndNamesShownLiterally();
    void exitClosesSourceAndWindows();

private:
    QTemporaryDir settingsDir_;
    QTemporaryDir dir_;
};

void Form1FilesTest::openFillsEveryList() {
    const QString path = dir_.filePath(QStringLiteral("small.psdl"));
    QVERIFY(writeFile(path, smallTown()));
    auto w = shownWindow();
    Form1& f = *w->form;

    QVERIFY(open(*w, path));
    QCOMPARE(w->dialogs->openAsked, 1);
    QVERIFY(w->dialogs->messages.isEmpty());
    QCOMPARE(listRows(f.List2), (QStringList{"VertexTotal = 3", "Vertex2Total = 2",
                                             "TexturesTotal= 2", "PolygonerTotal : 2"}));
    QCOMPARE(rows(f.List9->model()), (QStringList{"000001", "000002", "000003"}));
    QCOMPARE(listRows(f.List7), (QStringList{"1 : asphalt", "2 : " + kMarkupName}));
    QCOMPARE(rows(f.Combo1->model()), (QStringList{"1", "2"}));
    // The selector has two rows but shows none: loading picks no polygon, which is also why List5
    // is still empty below.
    QCOMPARE(f.Combo1->currentText(), QString());
    QCOMPARE(listRows(f.List6),
             (QStringList{"______________", "Polygone 1", "1.data : 3", "2.data : 4",
                          "______________", "Polygone 2", "1.data : 2", "2.data : 0"}));
    QCOMPARE(listRows(f.List8), (QStringList{"_____ 1 _______", "_____ 2 _______"}));
    QCOMPARE(f.List1->count(), 0);
    QCOMPARE(f.List5->count(), 0);

    QCOMPARE(f.caption(), loadedCaption(path));
    QVERIFY(f.documentLoaded());
    QVERIFY(f.sourceOpen());
    QCOMPARE(f.sourcePath(), path);
    QCOMPARE(f.viewExtent(), 10000);
    QCOMPARE(f.document().vertexCount, 3);
    QCOMPARE(f.document().vertexX[1], 10); // 10.5 to even
    QCOMPARE(f.document().textureNames[2], kMarkupName.toStdString());

    // The bar moved through the load's values under the wait cursor and ended at 0.
    QCOMPARE(w->progress, (QList<int>{10, 20, 30, 40, 80, 100, 0}));
    // The cursor still shows at the seventh value, the reset to 0, so the bar must be reset before
    // the cursor is restored. The check after the next one sees that it is then gone.
    QCOMPARE(w->waitCursor, (QList<bool>{true, true, true, true, true, true, true}));
    QCOMPARE(f.ProgressBar1->value(), 0);
    QVERIFY(!QApplication::overrideCursor());
    // Opening never writes the source.
    QCOMPARE(readFile(path), smallTown());
}

void Form1FilesTest::openGeneratedTown() {
    const QString path = dir_.filePath(QStringLiteral("generated.psdl"));
    QVERIFY(writeFile(path, generated(5000, 300, 25)));
    auto w = shownWindow();
    Form1& f = *w->form;

    // A second file replaces every row of the first.
    const QString small = dir_.filePath(QStringLiteral("first.psdl"));
    QVERIFY(writeFile(small, smallTown()));
    // The small file goes first, so rows left over from it would make the counts below too high.
    QVERIFY(open(*w, small));
    QVERIFY(open(*w, path));
    QCOMPARE(f.document().vertexCount, 5000);
    QCOMPARE(f.List9->model()->rowCount(), 5000);
    // Rows count from 0 and vertices from 1: row 4999 is vertex 5000, padded to six digits.
    QCOMPARE(f.List9->model()->index(4999, 0).data().toString(), QStringLiteral("005000"));
    QCOMPARE(f.List7->count(), 25);
    QCOMPARE(f.Combo1->count(), 300);
    // Each polygon takes four rows here: a divider, a title and its two counts.
    QCOMPARE(f.List6->count(), 4 * 300);
    QCOMPARE(f.List8->count(), 300);
    QCOMPARE(f.List2->count(), 4);
    QCOMPARE(f.List2->item(0)->text(), QStringLiteral("VertexTotal = 5000"));
    QCOMPARE(f.caption(), loadedCaption(path));
}

// A file refused for its signature leaves an error row and its name in the caption. One that
// passes the signature but ends early, or can't be opened, leaves List2 empty and the plain title.
// The reason is only a part of the message.
void Form1FilesTest::openFailure_data() {
    QTest::addColumn<QByteArray>("bytes"); // null: no such file
    QTest::addColumn<QStringList>("list2");
    QTest::addColumn<bool>("captionNamesFile");
    QTest::addColumn<QString>("reason");

    const QByteArray good = smallTown();
    // Only the second byte of the signature differs; the length and the rest are those of a good
    // file, so nothing else can cause the refusal.
    QTest::newRow("wrong signature")
        << QByteArray("PX").append(good.mid(2)) << QStringList{"Error: Wrong file format"} << true
        << QStringLiteral("is not a terrain file");
    QTest::newRow("one byte") << QByteArray("P") << QStringList{"Error: Wrong file format"} << true
                              << QStringLiteral("is not a terrain file");
    // The byte named in the message is the length of the shortened file, so the expected text is
    // worked out from the fixture instead of written as a number.
    QTest::newRow("ends inside the polygons")
        << good.left(good.size() - 3) << QStringList{} << false
        << QStringLiteral("file ends at byte %1").arg(good.size() - 3);
    QTest::newRow("ends inside the header")
        << good.left(9) << QStringList{} << false << QStringLiteral("file ends at byte 9");
    QTest::newRow("no such file") << QByteArray() << QStringList{} << false
                                  << QStringLiteral("Could not open");
    // QByteArray("") is empty but not null, so a file of zero bytes is written, unlike the row
    // above, whose null array leaves the path without a file.
    QTest::newRow("empty file") << QByteArray("") << QStringList{"Error: Wrong file format"} << true
                                << QStringLiteral("is empty");
}

void Form1FilesTest::openFailure() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, list2);
    QFETCH(bool, captionNamesFile);
    QFETCH(QString, reason);

    const QString good = dir_.filePath(QStringLiteral("good.psdl"));
    QVERIFY(writeFile(good, smallTown()));
    // The row's tag is part of the name, so no row finds the file of another in the shared
    // directory.
    const QString bad = dir_.filePath(QStringLiteral("bad %1.psdl").arg(QTest::currentDataTag()));
    QFile::remove(bad);
    if (!bytes.isNull())
        QVERIFY(writeFile(bad, bytes));

    auto w = shownWindow();
    Form1& f = *w->form;
    // A good document is loaded first; without it the checks for empty lists would pass even if a
    // failed load cleared nothing.
    QVERIFY(open(*w, good));
    QVERIFY(!open(*w, bad));

    // The user is told, naming the file, with the normal cursor.
    QCOMPARE(w->dialogs->messages.size(), 1);
    QVERIFY2(w->dialogs->messages[0].contains(bad), qPrintable(w->dialogs->messages[0]));
    QVERIFY2(w->dialogs->messages[0].contains(reason), qPrintable(w->dialogs->messages[0]));
    QCOMPARE(w->dialogs->waitCursorAtMessage, std::vector<bool>{false});
    QVERIFY(!QApplication::overrideCursor());

    // Nothing of either file stays loaded.
    QCOMPARE(listRows(f.List2), list2);
    for (const QListWidget* l : {f.List1, f.List5, f.List6, f.List7, f.List8})
        QCOMPARE(l->count(), 0);
    QCOMPARE(f.List9->model()->rowCount(), 0);
    QCOMPARE(f.Combo1->count(), 0);
    QVERIFY(!f.documentLoaded());
    QVERIFY(!f.sourceOpen());
    // The caption can name the refused file although no source is open, so it can't be used to
    // tell whether a document is loaded.
    QCOMPARE(f.caption(), captionNamesFile ? loadedCaption(bad) : QStringLiteral("Quenmarsh"));
    QCOMPARE(f.ProgressBar1->value(), 0);

    // With no document, Save does not even ask.
    f.saveCommand();
    QCOMPARE(w->dialogs->saveAsked, 0);
}

void Form1FilesTest::cancelledOpenKeepsDocument() {
    const QString path = dir_.filePath(QStringLiteral("kept.psdl"));
    QVERIFY(writeFile(path, smallTown()));
    auto w = shownWindow();
    Form1& f = *w->form;
    QVERIFY(open(*w, path));
    // A value no load would put there by itself, so a cancelled Open that reset the fields would
    // be noticed.
    f.Text1->setText(QStringLiteral("12"));
    const QStringList before = allRows(f);

    // An empty answer stands for a dialog closed without a choice.
    w->dialogs->openAnswers.push_back(QString());
    f.openCommand();

    QCOMPARE(w->dialogs->openAsked, 2);
    QCOMPARE(allRows(f), before);
    QVERIFY(f.documentLoaded());
    QVERIFY(f.sourceOpen());
    QCOMPARE(f.caption(), loadedCaption(path));
    QCOMPARE(f.Text1->text(), QStringLiteral("12"));
    QVERIFY(w->dialogs->messages.isEmpty());
}

void Form1FilesTest::newClearsWindowKeepsTables() {
    const QString path = dir_.filePath(QStringLiteral("new.psdl"));
    QVERIFY(writeFile(path, smallTown()));
    auto w = shownWindow();
    Form1& f = *w->form;
    QVERIFY(open(*w, path));
    // All three fields start at 7, so the checks below can tell a field that New resets to 0 from
    // one it leaves alone.
    for (QLineEdit* t : {f.Text1, f.Text2, f.Text3})
        t->setText(QStringLiteral("7"));
    // No polygon was picked, so List5 would be empty anyway; the row added by hand gives New
    // something to clear.
    f.List5->addItem(QStringLiteral("1"));

    f.new_->trigger();

    verifyCleared(f);
    QCOMPARE(f.Text1->text(), QStringLiteral("0"));
    QCOMPARE(f.Text2->text(), QStringLiteral("0"));
    QCOMPARE(f.Text3->text(), QStringLiteral("7"));
    QCOMPARE(f.Combo1->currentText(), QString());
    // The tables and the view's extent stay.
    QCOMPARE(f.document().vertexCount, 3);
    QCOMPARE(f.document().vertexY[3], 7);
    QCOMPARE(f.viewExtent(), 10000);

    // The tables still hold three vertices, yet Save must not ask for a name: what counts is
    // documentLoaded(), not whether the tables have content.
    f.savefilemenu->trigger();
    QCOMPARE(w->dialogs->saveAsked, 0);
}

void Form1FilesTest::save_data() {
    QTest::addColumn<QString>("destination"); // "source": the opened file itself
    QTest::newRow("new file") << QStringLiteral("out.psdl");
    QTest::newRow("over a longer file") << QStringLiteral("longer.psdl");
    QTest::newRow("over the source itself") << QStringLiteral("source");
}

void Form1FilesTest::save() {
    QFETCH(QString, destination);

    QTemporaryDir dir;
    const QByteArray sourceBytes = generated(40, 6, 3);
    const QString source = dir.filePath(QStringLiteral("town.psdl"));
    QVERIFY(writeFile(source, sourceBytes));
    const QString dest =
        destination == QLatin1String("source") ? source : dir.filePath(destination);
    // Twice the length of the source, so a save that wrote over the start without cutting the file
    // would leave a run of z after the title.
    if (destination == QLatin1String("longer.psdl"))
        QVERIFY(writeFile(dest, QByteArray(sourceBytes.size() * 2, 'z')));

    auto w = shownWindow();
    Form1& f = *w->form;
    QVERIFY(open(*w, source));
    const QStringList rowsBefore = allRows(f);
    // An edit in the tables, as dragging the marker makes.
    const std::int32_t x2 = f.document().vertexX[2];
    f.document().vertexX[2] = x2 + 5;
    // The expected bytes are composed from the source as read and the edited tables, before the
    // window saves. The span only points into sourceBytes, which must stay unchanged during the
    // call.
    const ComposeResult expected =
        composeSave(std::span(reinterpret_cast<const std::uint8_t*>(sourceBytes.constData()),
                              static_cast<std::size_t>(sourceBytes.size())),
                    f.document());
    QVERIFY(expected.ok());

    w->dialogs->saveAnswers.push_back(dest);
    w->progress.clear();
    w->waitCursor.clear();
    f.savebutton->click();

    const QByteArray saved = readFile(dest);
    QCOMPARE(saved, QByteArray(reinterpret_cast<const char*>(expected.bytes.data()),
                               static_cast<qsizetype>(expected.bytes.size())));
    // The source with vertex 2's X moved and the title appended.
    QCOMPARE(saved.size(), sourceBytes.size() + 9);
    QVERIFY(saved.endsWith("Quenmarsh"));
    // The vertices start at byte 12 and take 12 bytes each, three floats of four. Vertex 1 fills
    // bytes 12 to 23, so the X of vertex 2 is at 24 to 27; the next two checks compare what lies
    // before and after those four bytes.
    QCOMPARE(floatAt(saved, 12 + 12), static_cast<float>(x2 + 5));
    QCOMPARE(saved.left(24), sourceBytes.left(24));
    QCOMPARE(saved.mid(28, sourceBytes.size() - 28), sourceBytes.mid(28));

    QVERIFY(w->dialogs->messages.isEmpty());
    QCOMPARE(f.caption(), loadedCaption(dest));
    QCOMPARE(w->progress, (QList<int>{10, 0}));
    QCOMPARE(w->waitCursor, (QList<bool>{true, true}));
    QVERIFY(!QApplication::overrideCursor());
    // One file when the source was saved over itself, otherwise source and destination; one more
    // would be a leftover temporary file.
    QCOMPARE(entries(dir.path()).size(), destination == QLatin1String("source") ? 1 : 2);
    // The document and channel 1 stay as they were.
    QVERIFY(f.documentLoaded());
    QCOMPARE(allRows(f), rowsBefore);
    // The caption now names the destination, but the source stays the file that was opened, since
    // later saves are still built from it.
    QCOMPARE(f.sourcePath(), source);

    // A second save reads the source as the load found it, even when the
    // first one replaced the file on disk.
    const QString again = dir.filePath(QStringLiteral("again.psdl"));
    w->dialogs->saveAnswers.push_back(again);
    f.saveCommand();
    // Equal bytes also mean that the title is there once. Had the second save started from the
    // file the first one wrote over the source, it would have added another nine bytes.
    QCOMPARE(readFile(again), saved);
}

void Form1FilesTest::failedSave_data() {
    QTest::addColumn<QString>("destination");
    // The test never creates the folder, so the destination can't be opened for writing.
    QTest::newRow("no such folder") << QStringLiteral("missing/out.psdl");
}

void Form1FilesTest::failedSave() {
    QFETCH(QString, destination);

    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("town.psdl"));
    QVERIFY(writeFile(source, generated(40, 6, 3)));
    const QString existing = dir.filePath(QStringLiteral("existing.psdl"));
    const QByteArray existingBytes("what was there before");
    QVERIFY(writeFile(existing, existingBytes));
    const QString dest = dir.filePath(destination);

    auto w = shownWindow();
    Form1& f = *w->form;
    QVERIFY(open(*w, source));
    // Taken after the source and the existing file are in place, so any difference later comes
    // from the failed save.
    const QStringList dirBefore = entries(dir.path());

    w->dialogs->saveAnswers.push_back(dest);
    w->progress.clear();
    f.saveCommand();

    QCOMPARE(w->dialogs->messages.size(), 1);
    QVERIFY2(w->dialogs->messages[0].contains(dest), qPrintable(w->dialogs->messages[0]));
    QCOMPARE(w->dialogs->waitCursorAtMessage, std::vector<bool>{false});
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(f.ProgressBar1->value(), 0);
    QCOMPARE(w->progress, (QList<int>{10, 0}));
    // Nothing written: the old destination as it was, no temporary file.
    QCOMPARE(readFile(existing), existingBytes);
    QCOMPARE(entries(dir.path()), dirBefore);
    // The caption changes only with a save that succeeds; here it must still name the source.
    QCOMPARE(f.caption(), loadedCaption(source));
    QVERIFY(f.documentLoaded());
}

// Every save is made from the source as loaded; the user hears when the file
// at the source's path is no longer what the window left there.
void Form1FilesTest::saveAfterSourceChanged_data() {
    // The text is matched by its beginning and its end, so "ownSave replace" runs two steps: the
    // window's own save first, then the replacement. A new row must keep to these words or it
    // changes nothing.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("told");
    QTest::addColumn<bool>("large"); // a source of several of the pieces it is compared in
    QTest::newRow("unchanged") << QStringLiteral("none") << false << false;
    // Writing the same bytes again may change the file's times but not its content, and the user
    // must not be told.
    QTest::newRow("the same bytes written again") << QStringLiteral("same") << false << false;
    QTest::newRow("replaced by another file") << QStringLiteral("replace") << true << false;
    QTest::newRow("removed") << QStringLiteral("remove") << true << false;
    QTest::newRow("our own save onto it") << QStringLiteral("ownSave") << false << false;
    QTest::newRow("replaced after our own save onto it")
        << QStringLiteral("ownSave replace") << true << false;
    QTest::newRow("unchanged, larger than a piece") << QStringLiteral("none") << false << true;
    QTest::newRow("a vertex moved in place, same length")
        << QStringLiteral("vertex in place") << true << false;
    QTest::newRow("a byte past the first piece rewritten in place")
        << QStringLiteral("tail in place") << true << true;
    QTest::newRow("replaced by a FIFO") << QStringLiteral("fifo") << true << false;
}

void Form1FilesTest::saveAfterSourceChanged() {
    QFETCH(QString, change);
    QFETCH(bool, told);
    QFETCH(bool, large);

    QTemporaryDir dir;
    QByteArray sourceBytes = generated(40, 6, 3);
    if (large) {
        // A tail of 3 MiB that repeats nowhere: no piece equals another.
        QByteArray tail(3 << 20, Qt::Uninitialized);
        std::uint32_t state = 12345;
        // Takes the top byte of each state because the low bits of such a generator repeat after
        // short periods. The unsigned arithmetic wraps at 32 bits, which is well defined.
        for (char& c : tail) {
            state = state * 1664525u + 1013904223u;
            c = static_cast<char>(state >> 24);
        }
        sourceBytes += tail;
    }
    const QString source = dir.filePath(QStringLiteral("town.psdl"));
    QVERIFY(writeFile(source, sourceBytes));
    auto w = shownWindow();
    Form1& f = *w->form;
    QVERIFY(open(*w, source));
    f.document().vertexX[2] += 5;
    const ComposeResult expected =
        composeSave(std::span(reinterpret_cast<const std::uint8_t*>(sourceBytes.constData()),
                              static_cast<std::size_t>(sourceBytes.size())),
                    f.document());
    QVERIFY(expected.ok());
    const QByteArray expectedBytes(reinterpret_cast<const char*>(expected.bytes.data()),
                                   static_cast<qsizetype>(expected.bytes.size()));

    // After this save the file on disk differs from what was opened, but it is what the window
    // itself left there, so it must not count as a change.
    if (change.startsWith(QLatin1String("ownSave"))) {
        w->dialogs->saveAnswers.push_back(source);
        f.saveCommand();
        QVERIFY2(w->dialogs->messages.isEmpty(), qPrintable(w->dialogs->messages.join('\n')));
        QCOMPARE(readFile(source), expectedBytes);
    }
    if (change == QLatin1String("same"))
        QVERIFY(writeFile(source, sourceBytes));
    if (change.endsWith(QLatin1String("replace"))) {
        // As editors save: a new file renamed over the old one.
        const QString fresh = dir.filePath(QStringLiteral("fresh.psdl"));
        // Other counts than the source has, so a save built from the file now on disk could not
        // match expectedBytes.
        QVERIFY(writeFile(fresh, generated(30, 4, 9)));
        // QFile::rename refuses to replace an existing file, so the old one has to go first.
        QVERIFY(QFile::remove(source));
        QVERIFY(QFile::rename(fresh, source));
    }
    if (change == QLatin1String("remove"))
        QVERIFY(QFile::remove(source));
    if (change.endsWith(QLatin1String("in place"))) {
        // As another program that moves a vertex does: the same file, the
        // same length, a few bytes new.
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // For the vertex row this is 12 + 36 = 48, the X of vertex 4. The other row lands 100
        // bytes before the end, deep in the 3 MiB tail, where a comparison that stopped after the
        // first piece would miss it.
        const qint64 at =
            change.startsWith(QLatin1String("vertex")) ? 12 + 12 * 3 : sourceBytes.size() - 100;
        QVERIFY(file.seek(at));
        // Flipping one bit makes the first byte differ from the old one whatever it was; the other
        // three might happen to match.
        const char moved[4] = {char(sourceBytes[at] ^ 0x40), 1, 2, 3};
        QCOMPARE(file.write(moved, 4), 4);
        file.close();
        // The length is the same as before, so a comparison of sizes alone could not notice this
        // change.
        QCOMPARE(QFileInfo(source).size(), sourceBytes.size());
    }
    if (change == QLatin1String("fifo")) {
        // Opening a FIFO with no writer would wait for one for ever.
        QVERIFY(QFile::remove(source));
        QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
    }

    const QString dest = dir.filePath(QStringLiteral("out.psdl"));
    w->dialogs->saveAnswers.push_back(dest);
    f.saveCommand();

    // The same bytes are expected in every row, even with the source removed or replaced: a change
    // on disk adds a message but neither stops the save nor alters its result.
    QCOMPARE(readFile(dest), expectedBytes);
    QCOMPARE(f.caption(), loadedCaption(dest));
    if (!told) {
        QVERIFY2(w->dialogs->messages.isEmpty(), qPrintable(w->dialogs->messages.join('\n')));
        return;
    }
    QCOMPARE(w->dialogs->messages.size(), 1);
    const QString message = w->dialogs->messages.first();
    QVERIFY2(message.contains(source) && message.contains(dest), qPrintable(message));
    QVERIFY2(message.contains(QLatin1String("changed on disk since it was opened")),
             qPrintable(message));
    QVERIFY2(message.contains(QLatin1String("made from the version you opened")),
             qPrintable(message));
}

void Form1FilesTest::pathsAndNamesShownLiterally() {
    // A file name holding markup and Qt's "modified" mark.
    const QString path = dir_.filePath(QStringLiteral("<b>bold<b> [*] &amp; x.psdl"));
    QVERIFY(writeFile(path, QByteArray("not a terrain file")));
    auto w = shownWindow();
    Form1& f = *w->form;
    QVERIFY(!open(*w, path));

    QCOMPARE(f.caption(), loadedCaption(path));
    // Qt takes "[*]" in a window title as the place for its modified mark and removes it, so the
    // title of the native window is checked as well as the caption.
    QCOMPARE(f.windowHandle()->title(), loadedCaption(path));
    // value(0) gives an empty string when there is no message, so the check fails instead of
    // reading past the end of the list.
    QVERIFY(w->dialogs->messages.value(0).contains(path));
    // The real message box shows its text as plain text.
    const auto box = makeMessageBox(&f, f.titleText(), w->dialogs->messages.value(0));
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->text(), w->dialogs->messages.value(0));

    // Texture names with markup are rows like any other.
    const QString good = dir_.filePath(QStringLiteral("names.psdl"));
    QVERIFY(writeFile(good, smallTown()));
    QVERIFY(open(*w, good));
    const QModelIndex row = f.List7->model()->index(1, 0);
    QCOMPARE(row.data().toString(), "2 : " + kMarkupName);
    // Qt shows a tooltip that looks like markup as rich text, so the row must not offer its name
    // as one.
    QVERIFY(row.data(Qt::ToolTipRole).isNull());
}

void Form1FilesTest::exitClosesSourceAndWindows() {
    const QString path = dir_.filePath(QStringLiteral("exit.psdl"));
    QVERIFY(writeFile(path, smallTown()));
    auto w = shownWindow();
    Form1& f = *w->form;
    QVERIFY(open(*w, path));
    f.helptext->trigger();
    // The QPointer turns null when the help window is destroyed, so it can be tested after Exit
    // without touching a deleted object.
    QPointer<QWidget> help = f.helpWindow();
    QVERIFY(help && help->isVisible());

    // No event loop started by exec() is running here, so Exit can't end the test run. The form
    // belongs to w and can still be read afterwards.
    f.exit->trigger();

    verifyCleared(f);
    QVERIFY(!f.isVisible());
    // Retries while handling events, because the help window may be deleted only after control is
    // back in event processing.
    QTRY_VERIFY(!help);
}

QTEST_MAIN(Form1FilesTest)
#include "tst_form1_files.moc"
