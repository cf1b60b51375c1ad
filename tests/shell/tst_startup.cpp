// The program's start-up: the splash first, the main window on a click; and
// the help page's pictures made from the real widgets, only when asked.

#include "form1.h"
#include "help_window.h"
#include "live_help_pictures.h"
#include "shell_test_support.h"
#include "splash_window.h"
#include "startup.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

using namespace quenmarsh::shell;
using namespace quenmarsh::shell::testing;

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { isolateSettings(settingsDir_); }
    void splashClickOpensMainWindow();
    void helpPicturesFromTheRealWidgets();

private:
    QTemporaryDir settingsDir_;
};

void StartupTest::splashClickOpensMainWindow() {
    Form1 form(std::make_unique<ScriptedDialogs>());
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
    QCOMPARE(form.viewExtent(), 3000);
}

void StartupTest::helpPicturesFromTheRealWidgets() {
    // Making the provider builds nothing yet.
    const auto before = QApplication::allWidgets().size();
    const HelpPictureProvider pictures = liveHelpPictures();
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
    QCOMPARE(marker->pixmap().toImage(),
             pictures(HelpPicture::Marker, marker->contentsRect().size()).toImage());
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
