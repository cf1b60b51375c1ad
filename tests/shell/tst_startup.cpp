// SPDX-License-Identifier: MIT
// The program's start-up: the splash first, the main window on a click; and
// the help page's pictures made from the real widgets, only when asked.

#include "form1.h"
#include "help_window.h"
#include "live_help_pictures.h"
#include "shell_test_support.h"
#include "splash_window.h"
#include "startup.h"
#include "terrain_generator.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProcess>
#include <QtTest>

using namespace quenmarsh;
using namespace quenmarsh::shell;
using namespace quenmarsh::shell::testing;

// Drives the program's start-up through Qt Test, from splash to main window, along with the
// command line and the live help pictures. Most tests build a Form1 around a ScriptedDialogs,
// which answers and records dialogs, and then let the event loop run until the expected state
// appears. One test runs the built program as a child process instead. Slots ending in _data
// supply rows to the slot of the same name. The temporary directory is the only state the tests
// share: initTestCase hands it over before any test runs, and the file tests write into it.
class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { isolateSettings(settingsDir_); }
    void splashClickOpensMainWindow();
    void helpPicturesFromTheRealWidgets();
    void commandLine_data();
    void commandLine();
    void helpAndVersionWithoutADisplay_data();
    void helpAndVersionWithoutADisplay();
    void fileOnTheCommandLineOpensAfterTheSplash();
    void fileThatDoesNotLoadSaysSoAsOpenDoes();

private:
    // Removed with its contents when the test object is destroyed. Tests that write here use
    // different file names, so none depends on another's leftovers.
    QTemporaryDir settingsDir_;
};

void StartupTest::splashClickOpensMainWindow() {
    Form1 form(std::make_unique<ScriptedDialogs>());
    // QPointer turns null once the splash is deleted, which is how the wait after the click can
    // tell that it is gone without touching a dead widget.
    QPointer<frmSplash> splash = showSplashFirst(&form);
    QVERIFY(splash && splash->isVisible());
    QVERIFY(!form.isVisible());

    auto* label = splash->findChild<QLabel*>(QStringLiteral("lblWarning"));
    QVERIFY(label);
    QTest::mouseClick(label, Qt::LeftButton);
    QTRY_VERIFY(!splash);
    QVERIFY(form.isVisible());
    // The main window's first activation ran.
    QTRY_COMPARE(form.Combo1->currentText(), QStringLiteral("1"));
    QCOMPARE(form.Text1->text(), QStringLiteral("0"));
    // 3000 is the extent with no document open; the test that loads a town expects 10000 instead.
    QCOMPARE(form.viewExtent(), 3000);
}

void StartupTest::helpPicturesFromTheRealWidgets() {
    // Making the provider builds nothing yet.
    const auto before = QApplication::allWidgets().size();
    const HelpPictureProvider pictures = liveHelpPictures();
    // Equal widget counts before and after show that the provider puts off building its widgets
    // until a picture is asked for.
    QCOMPARE(QApplication::allWidgets().size(), before);

    const QSize box(60, 40);
    for (const HelpPicture p :
         {HelpPicture::PolygonPointsButton, HelpPicture::PolygonPointsView,
          HelpPicture::PolygonOutlines, HelpPicture::ShowPolygonsButton,
          HelpPicture::PolygonSelector, HelpPicture::PolygonDataList, HelpPicture::Marker,
          HelpPicture::MarkerDrag, HelpPicture::ToolBox}) {
        const QPixmap pixmap = pictures(p, box);
        QVERIFY2(!pixmap.isNull(), qPrintable(QString::number(static_cast<int>(p))));
        // Not the drawn likeness.
        QVERIFY(pixmap.toImage() != drawHelpPicture(p, box).toImage());
    }
    // The canvas pictures hold the town's points in the drawing's dark blue.
    const QImage points = pictures(HelpPicture::PolygonPointsView, QSize(174, 98)).toImage();
    // Each comparison adds 0 or 1, so this counts exact colour matches; blended pixels at a
    // softened edge would not count.
    int blue = 0;
    for (int y = 0; y < points.height(); ++y)
        for (int x = 0; x < points.width(); ++x)
            blue += points.pixel(x, y) == qRgb(0, 0, 128);
    QVERIFY(blue > 50);

    // The Help window takes them.
    Form1 form(std::make_unique<ScriptedDialogs>());
    form.setHelpPictureProvider(pictures);
    form.helptext->trigger();
    QVERIFY(form.helpWindow());
    auto* marker = form.helpWindow()->findChild<QLabel*>(QStringLiteral("imgMarker"));
    QVERIFY(marker);
    // Asked for again at the label's own contents size, since image equality needs the same
    // dimensions as well as the same pixels.
    QCOMPARE(marker->pixmap().toImage(),
             pictures(HelpPicture::Marker, marker->contentsRect().size()).toImage());
}

void StartupTest::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("early");
    QTest::addColumn<int>("status");     // -1: the program goes on
    QTest::addColumn<QString>("starts"); // what it prints begins so
    QTest::addColumn<QString>("file");
    const QString version = QStringLiteral("quenmarsh 2.0.0\n");
    QTest::newRow("nothing") << QStringList{} << false << -1 << QString() << QString();
    QTest::newRow("a file") << QStringList{"town.psdl"} << false << -1 << QString()
                            << QStringLiteral("town.psdl");
    // After "--" a leading dash no longer marks an option, so "-odd.psdl" comes back as the file.
    QTest::newRow("a file after --") << QStringList{"--", "-odd.psdl"} << false << -1 << QString()
                                     << QStringLiteral("-odd.psdl");
    QTest::newRow("--help") << QStringList{"--help"} << false << 0
                            << QStringLiteral("Usage: quenmarsh [FILE]") << QString();
    QTest::newRow("-h early") << QStringList{"-h"} << true << 0
                              << QStringLiteral("Usage: quenmarsh [FILE]") << QString();
    QTest::newRow("--version early")
        << QStringList{"--version"} << true << 0 << version << QString();
    // The version request wins over the file: the status is 0 and no file is reported.
    QTest::newRow("-v with a file")
        << QStringList{"town.psdl", "-v"} << false << 0 << version << QString();
    // Before the toolkit has taken its own options, others go by.
    QTest::newRow("toolkit option early")
        << QStringList{"-platform", "xcb", "town.psdl"} << true << -1 << QString() << QString();
    // Only the program name is pinned here, which leaves the rest of the message free to change.
    QTest::newRow("unknown option")
        << QStringList{"--frobnicate"} << false << 2 << QStringLiteral("quenmarsh: ") << QString();
    QTest::newRow("two files") << QStringList{"a.psdl", "b.psdl"} << false << 2
                               << QStringLiteral("quenmarsh: one terrain file at a time")
                               << QString();
}

void StartupTest::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, early);
    QFETCH(int, status);
    QFETCH(QString, starts);
    QFETCH(QString, file);
    const CommandLine line = readCommandLine(arguments, early);
    // An empty exitStatus means the program carries on; value_or turns it into the -1 used in the
    // rows.
    QCOMPARE(line.exitStatus.value_or(-1), status);
    QVERIFY2(line.text.startsWith(starts), qPrintable(line.text));
    QCOMPARE(line.file, file);
}

void StartupTest::helpAndVersionWithoutADisplay_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("starts");
    QTest::newRow("--help") << QStringLiteral("--help") << QStringLiteral("Usage: quenmarsh");
    QTest::newRow("--version") << QStringLiteral("--version")
                               << QStringLiteral("quenmarsh 2.0.0\n");
}

// The program itself, with no display to be had: it prints and ends well,
// rather than opening a window or aborting for want of one.
void StartupTest::helpAndVersionWithoutADisplay() {
    QFETCH(QString, option);
    QFETCH(QString, starts);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too, because a value such as "offscreen" inherited from the test run
    // would let the child start a GUI without any display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUENMARSH_PROGRAM), {option});
    // False if the child fails to start or is still running after 20 seconds.
    QVERIFY(p.waitForFinished(20000));
    // Checked before the exit code, which means nothing after a crash; an abort for want of a
    // display would show up here.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    QVERIFY2(out.startsWith(starts), qPrintable(out));
}

void StartupTest::fileOnTheCommandLineOpensAfterTheSplash() {
    const QString path = settingsDir_.filePath(QStringLiteral("town.psdl"));
    // The 40 vertices and 6 polygons come back below as the row count of List9 and the entry count
    // of Combo1.
    const auto bytes = generateTerrain({.vertices = 40, .polygons = 6, .textures = 3, .seed = 2});
    QVERIFY(writeFile(path, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                       static_cast<qsizetype>(bytes.size()))));
    auto scripted = std::make_unique<ScriptedDialogs>();
    // Taken before the move, which empties scripted. The form owns the dialogs from then on, so
    // this pointer is used only while the form lives.
    ScriptedDialogs* dialogs = scripted.get();
    Form1 form(std::move(scripted));
    openOnceShown(&form, path);
    QPointer<frmSplash> splash = showSplashFirst(&form);
    // Runs the event loop for a moment, so that a file opened too early would have its chance to
    // show.
    QTest::qWait(50);
    QVERIFY(!form.documentLoaded()); // nothing before the main window shows

    QTest::mouseClick(splash->findChild<QLabel*>(QStringLiteral("lblWarning")), Qt::LeftButton);
    QTRY_VERIFY(form.documentLoaded());
    // After the first activation, which would otherwise put back the caption
    // and the extent of an empty window.
    QVERIFY2(form.caption().contains(QStringLiteral("town.psdl")), qPrintable(form.caption()));
    QCOMPARE(form.viewExtent(), 10000);
    QCOMPARE(form.List9->model()->rowCount(), 40);
    QCOMPARE(form.Combo1->count(), 6);
    QCOMPARE(dialogs->openAsked, 0);
    QVERIFY(dialogs->messages.isEmpty());

    // Later activations open nothing again.
    form.clearall();
    form.helptext->trigger();
    form.activateWindow();
    QTest::qWait(50);
    QVERIFY(!form.documentLoaded());
}

// Sends an unreadable file and a missing one through the Open command and then through the command
// line, and requires the same messages and captions from both.
void StartupTest::fileThatDoesNotLoadSaysSoAsOpenDoes() {
    const QString path = settingsDir_.filePath(QStringLiteral("not-a-town.psdl"));
    QVERIFY(writeFile(path, QByteArray("XY and more")));
    const QString missing = settingsDir_.filePath(QStringLiteral("missing.psdl"));
    QStringList viaOpen;
    for (const QString& p : {path, missing}) {
        ScriptedWindow w = shownScriptedWindow();
        w.dialogs->openAnswers.push_back(p);
        w.form->openCommand();
        viaOpen << w.dialogs->messages << w.form->caption();
    }
    // Two files with one message and one caption each make four entries; a silent failure or a
    // doubled message would change the count.
    QCOMPARE(viaOpen.size(), 4);

    QStringList viaCommandLine;
    // Same order as above, because the two lists are compared entry by entry.
    for (const QString& p : {path, missing}) {
        auto scripted = std::make_unique<ScriptedDialogs>();
        ScriptedDialogs* dialogs = scripted.get();
        Form1 form(std::move(scripted));
        // Registered while the form is still hidden; the show that follows sets off the opening.
        openOnceShown(&form, p);
        form.show();
        QTRY_COMPARE(dialogs->messages.size(), 1);
        viaCommandLine << dialogs->messages << form.caption();
        QVERIFY(!form.documentLoaded());
    }
    QCOMPARE(viaCommandLine, viaOpen);
}

// Supplies main with a QApplication and runs the slots. The moc include below is needed because a
// class with Q_OBJECT is defined in this source file.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
