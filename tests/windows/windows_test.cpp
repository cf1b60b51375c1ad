// SPDX-License-Identifier: MIT
// The splash, About and Help windows driven through their real widgets on the
// offscreen platform.

#include "about_window.h"
#include "help_window.h"
#include "program_identity.h"
#include "secondary_windows.h"
#include "signed_scroll_bar.h"
#include "splash_window.h"
#include "twips.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace quenmarsh::shell;

namespace {

// Searches the window's descendants by object name and type. A miss is recorded without ending the
// test, and null is returned, so a caller that needs the pointer to go on must check it itself.
// The name goes into the message to tell which widget was absent.
template <class T> T* child(const QWidget* window, const char* name) {
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// deleteLater() only posts an event, and these tests mostly run without an event loop that would
// deliver it. Passing nullptr delivers the pending deletions of every object, so any raw pointer
// to a window that asked for deletion dangles afterwards.
void runDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the event loop around an action that ends with `closing` destroyed and
// reports whether the program ended: 0 when it quit, 42 when it was still
// running afterwards. Qt decides on quitting as the last window is destroyed.
int exitCodeAfter(QObject* closing, const std::function<void()>& action) {
    // The exit is queued rather than called here, so a quit already requested while the window was
    // being destroyed takes its turn first and exec() returns 0. With no such request, exit(42) is
    // what ends the loop.
    QObject::connect(closing, &QObject::destroyed, [] {
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(42); }, Qt::QueuedConnection);
    });
    // Queued because the loop has not started yet: the action must run inside exec(), where the
    // closing, the deferred deletion and the decision to quit happen as in the real program.
    QMetaObject::invokeMethod(qApp, action, Qt::QueuedConnection);
    const int code = QCoreApplication::exec();
    QCoreApplication::sendPostedEvents(); // a leftover exit(42) outside a loop does nothing
    return code;
}

// Where the page's top belongs for a bar value, in pixels of the viewport.
int pageTopFor(const Form2* help, int units) {
    const auto* viewport = child<HelpViewport>(help, "OuterPict");
    // Bar values run from 0 downwards, so the result is 0 or negative and the page slides up. A
    // value of minus kScaleHeight would move it by exactly one viewport height.
    return static_cast<int>(
        std::lround(units * viewport->contentsRect().height() / HelpViewport::kScaleHeight));
}

// Fills in the style option by hand, since QScrollBar keeps its own initStyleOption protected. The
// style works out the thumb from range, page step and slider position, so the rectangle, in the
// bar's coordinates, holds only until one of these changes.
QRect thumbOf(QScrollBar* bar) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                        bar);
}

// Delivers the event synchronously to this very widget, even when the point lies outside it, as a
// drag needs. The button is the left one throughout; `held` is the state after the event, so a
// release passes NoButton.
void sendMouse(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(to->mapToGlobal(at)), Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

} // namespace

TEST(ProgramIdentity, VersionLinesAndNamesComeFromTheBuild) {
    EXPECT_EQ(AppVersion(), "2.0.0");

    const QPointer<frmSplash> splash = new frmSplash;
    EXPECT_EQ(child<QLabel>(splash, "lblVersion")->text(), "Version 2.0.0");
    EXPECT_EQ(child<QLabel>(splash, "lblProductName")->text(), "Quenmarsh");
    delete splash;

    const frmAbout about;
    EXPECT_EQ(child<QLabel>(&about, "lbAppVersion")->text(), "Version 2.0.0");

    // The labels were checked before this call, so they have to be right without it.
    applyProgramIdentity();
    EXPECT_EQ(QCoreApplication::applicationName(), "Quenmarsh");
    EXPECT_EQ(QCoreApplication::applicationVersion(), "2.0.0");
}

TEST(Splash, ClickOnAnyElementClosesItAndAsksForTheMainWindow) {
    for (const char* name : {"Frame1", "imgLogo", "lblProductName", "lblVersion", "lblCopyright",
                             "lblCompany", "lblWarning"}) {
        SCOPED_TRACE(name);
        // A fresh splash for each element, because the click ends its life. QPointer turns null on
        // destruction, which lets the test tell hidden from destroyed.
        QPointer<frmSplash> splash = new frmSplash;
        int proceeded = 0;
        QObject::connect(splash, &frmSplash::proceed, [&] { ++proceeded; });
        splash->show();
        auto* target = child<QWidget>(splash, name);
        // The frame's own face shows only in its margin; its middle is the logo.
        const QPoint at =
            QString::fromLatin1(name) == "Frame1" ? QPoint(4, 4) : target->rect().center();
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        EXPECT_EQ(proceeded, 1);
        // The deletion must be deferred: the splash is still alive inside its own click handling
        // and goes only when the posted event is delivered. ASSERT, because the next line
        // dereferences it.
        ASSERT_FALSE(splash.isNull());
        EXPECT_FALSE(splash->isVisible());
        runDeferredDeletes();
        EXPECT_TRUE(splash.isNull());
    }
}

TEST(Splash, CharacterKeyAnywhereClosesItWithoutTheMainWindow) {
    for (const char* name : {"frmSplash", "lblWarning"}) {
        SCOPED_TRACE(name);
        QPointer<frmSplash> splash = new frmSplash;
        int proceeded = 0;
        QObject::connect(splash, &frmSplash::proceed, [&] { ++proceeded; });
        splash->show();
        // findChild looks at descendants only, so the window itself has to be picked by comparing
        // its own name.
        QWidget* target = splash->objectName() == name ? splash : child<QWidget>(splash, name);

        QTest::keyClick(target, Qt::Key_Shift); // types nothing
        EXPECT_TRUE(splash->isVisible());

        QTest::keyClick(target, Qt::Key_A);
        EXPECT_EQ(proceeded, 0);
        ASSERT_FALSE(splash.isNull());
        EXPECT_FALSE(splash->isVisible());
        runDeferredDeletes();
        EXPECT_TRUE(splash.isNull());
    }
}

TEST(Splash, ProgramEndsOnlyWhenTheKeyClosedItsLastWindow) {
    struct Case {
        const char* what;
        bool otherWindowOpen;
        bool click;
        Qt::ConnectionType showMain;
        int exitCode;
    };
    // With the key, the exit code depends on whether another window is still open. With the click,
    // the program must go on either way; in the queued case the splash is already hidden before
    // the main window appears, so that gap must not end the program.
    const Case cases[] = {
        {"key, splash alone", false, false, Qt::DirectConnection, 0},
        {"key, another window open", true, false, Qt::DirectConnection, 42},
        {"click, main window shown at once", false, true, Qt::DirectConnection, 42},
        {"click, main window shown from the event loop", false, true, Qt::QueuedConnection, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Created anew for each case and hidden at first, so a window shown in one case cannot
        // keep the program running in the next.
        QWidget mainWindow;
        QWidget other;
        if (c.otherWindowOpen) {
            other.show();
        }
        auto* splash = new frmSplash;
        QObject::connect(
            splash, &frmSplash::proceed, &mainWindow, [&] { mainWindow.show(); }, c.showMain);
        splash->show();
        // The splash is destroyed during this call, so the pointer must not be used after it.
        const int code = exitCodeAfter(splash, [&] {
            if (c.click) {
                QTest::mouseClick(child<QWidget>(splash, "lblWarning"), Qt::LeftButton);
            } else {
                QTest::keyClick(splash, Qt::Key_Escape);
            }
        });
        EXPECT_EQ(code, c.exitCode);
        EXPECT_EQ(mainWindow.isVisible(), c.click);
        runDeferredDeletes();
    }
}

TEST(About, OkHidesItAndTheNextShowFindsItAsItWas) {
    QWidget owner;
    SecondaryWindows windows(&owner);
    frmAbout* about = windows.showAbout();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowTitle(), "About...");
    EXPECT_TRUE(windows.isOwnWindow(about));
    EXPECT_TRUE(windows.isOwnWindow(child<QWidget>(about, "blCommand")));
    EXPECT_FALSE(windows.isOwnWindow(&owner));

    // A load step that ran again would write the version line over this.
    auto* version = child<QLabel>(about, "lbAppVersion");
    version->setText(QStringLiteral("as it was"));
    QTest::mouseClick(child<QPushButton>(about, "blCommand"), Qt::LeftButton);
    EXPECT_FALSE(about->isVisible());
    // Had OK asked for deletion, it would happen here; the window must survive for the comparison
    // below.
    runDeferredDeletes();
    ASSERT_EQ(windows.aboutWindow(), about);

    EXPECT_EQ(windows.showAbout(), about);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(version->text(), "as it was");
}

TEST(About, FrameCloseDestroysItAndTheNextShowBuildsItAnew) {
    QWidget owner;
    SecondaryWindows windows(&owner);
    frmAbout* about = windows.showAbout();
    child<QLabel>(about, "lbAppVersion")->setText(QStringLiteral("stale"));
    // Closing the window takes another path than the OK button, which only hides it. After the
    // deferred deletion `about` dangles.
    about->close();
    runDeferredDeletes();
    EXPECT_EQ(windows.aboutWindow(), nullptr);

    // The pointers are not compared, since a new window may get the old address. The label's text,
    // no longer "stale", is what shows the rebuild.
    frmAbout* fresh = windows.showAbout();
    EXPECT_TRUE(fresh->isVisible());
    EXPECT_EQ(child<QLabel>(fresh, "lbAppVersion")->text(), "Version 2.0.0");
}

TEST(Help, FirstShowFillsThePageBarAndSetsUpTheScrollBar) {
    QWidget owner;
    SecondaryWindows windows(&owner);
    Form2* help = windows.showHelp();
    EXPECT_EQ(help->windowTitle(), "Help");

    auto* bar = child<SignedScrollBar>(help, "Vbar");
    EXPECT_EQ(bar->startValue(), 0);
    // The end lies below the start: the further down the page, the more negative the position,
    // while the steps stay positive.
    EXPECT_EQ(bar->endValue(), -11);
    EXPECT_EQ(bar->position(), 0);
    EXPECT_EQ(bar->pageStep(), 7);
    EXPECT_EQ(bar->singleStep(), 1);
    EXPECT_EQ(child<QWidget>(help, "InnerPict")->y(), 0);

    auto* progress = child<QProgressBar>(help, "PBar1");
    EXPECT_EQ(progress->minimum(), 0);
    EXPECT_EQ(progress->maximum(), 1);
    EXPECT_EQ(progress->value(), 1);
}

TEST(Help, PageFollowsTheCommittedBarValueAndNotTheDraggedThumb) {
    QWidget owner;
    SecondaryWindows windows(&owner);
    Form2* help = windows.showHelp();
    auto* bar = child<SignedScrollBar>(help, "Vbar");
    auto* page = child<QWidget>(help, "InnerPict");

    // Drag the thumb past the bottom of the bar: nothing moves until it is let go.
    const QPoint grip = thumbOf(bar).center();
    sendMouse(bar, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    sendMouse(bar, QEvent::MouseMove, QPoint(grip.x(), bar->height() + 40), Qt::LeftButton);
    // Proves that the press caught the thumb and not the groove; otherwise the page staying put
    // would prove nothing.
    EXPECT_TRUE(bar->isSliderDown());
    EXPECT_EQ(page->y(), 0);
    sendMouse(bar, QEvent::MouseButtonRelease, QPoint(grip.x(), bar->height() + 40), Qt::NoButton);
    EXPECT_EQ(bar->position(), -11);
    EXPECT_EQ(page->y(), pageTopFor(help, -11));
    // Guards the check above, which would also hold with both sides 0 if the viewport had no
    // height.
    EXPECT_LT(page->y(), 0);

    // Set by the program, and one arrow step down: one unit more negative.
    bar->setPosition(-3);
    EXPECT_EQ(page->y(), pageTopFor(help, -3));
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar->position(), -4);
    EXPECT_EQ(page->y(), pageTopFor(help, -4));
}

// The wheel over the page moves it as the wheel over the bar does, from
// whatever the wheel is over: the viewport, the page, a label or picture on it.
TEST(Help, WheelOverThePageTurnsTheBar) {
    QWidget owner;
    SecondaryWindows windows(&owner);
    Form2* help = windows.showHelp();
    auto* bar = child<SignedScrollBar>(help, "Vbar");
    auto* page = child<QWidget>(help, "InnerPict");
    // Sends one wheel event straight to the given widget. An angle delta of 120 is one notch of a
    // common wheel, and a negative one turns towards the user.
    const auto notch = [](QWidget* over, int delta) {
        QWheelEvent e(QPointF(5, 5), over->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &e);
    };
    notch(bar, -120);
    // How far one notch goes depends on the wheel settings, so it is measured on the bar and used
    // as the yardstick for the other widgets.
    const int oneNotch = bar->position();
    ASSERT_LT(oneNotch, 0); // towards the bottom
    QWidget* label = page->findChildren<QLabel*>().front();
    for (QWidget* over : {static_cast<QWidget*>(child<HelpViewport>(help, "OuterPict")), page,
                          label, static_cast<QWidget*>(child<QProgressBar>(help, "PBar1"))}) {
        // Each widget starts from the top, so its notch can be compared with the yardstick; the
        // opposite notch must then lead back to 0.
        bar->setPosition(0);
        notch(over, -120);
        EXPECT_EQ(bar->position(), oneNotch) << over->objectName().toStdString();
        EXPECT_EQ(page->y(), pageTopFor(help, oneNotch));
        notch(over, 120);
        EXPECT_EQ(bar->position(), 0);
    }
    // The Close button is no part of the page.
    notch(child<QPushButton>(help, "Command1"), -120);
    EXPECT_EQ(bar->position(), 0);
}

TEST(Help, CloseHidesItKeepingThePageAndFrameCloseDestroysIt) {
    QWidget owner;
    SecondaryWindows windows(&owner);
    Form2* help = windows.showHelp();
    // Any value but 0 would do, as a rebuilt window starts at 0 and could not be told from a kept
    // one.
    child<SignedScrollBar>(help, "Vbar")->setPosition(-5);
    QTest::mouseClick(child<QPushButton>(help, "Command1"), Qt::LeftButton);
    EXPECT_FALSE(help->isVisible());
    runDeferredDeletes();
    ASSERT_EQ(windows.showHelp(), help);
    EXPECT_EQ(child<SignedScrollBar>(help, "Vbar")->position(), -5);
    EXPECT_EQ(child<QWidget>(help, "InnerPict")->y(), pageTopFor(help, -5));

    help->close();
    runDeferredDeletes();
    EXPECT_EQ(windows.helpWindow(), nullptr);
    Form2* fresh = windows.showHelp();
    EXPECT_EQ(child<SignedScrollBar>(fresh, "Vbar")->position(), 0);
    EXPECT_EQ(child<SignedScrollBar>(fresh, "Vbar")->endValue(), -11);
    EXPECT_EQ(child<QWidget>(fresh, "InnerPict")->y(), 0);
}

TEST(Help, PicturesComeFromTheProviderWithDrawnOnesForTheRest) {
    QWidget owner;
    SecondaryWindows windows(&owner);
    QList<QSize> toolBoxSizes;
    // A null pixmap means the provider has no such picture, and the window then draws its own. The
    // provider is set before the first show, which is when the pictures are asked for.
    windows.setHelpPictureProvider([&](HelpPicture picture, QSize size) {
        if (picture != HelpPicture::ToolBox) {
            return QPixmap();
        }
        toolBoxSizes << size;
        QPixmap red(size);
        red.fill(Qt::red);
        return red;
    });
    Form2* help = windows.showHelp();
    // Asked for exactly once; ASSERT, as front() on an empty list is undefined.
    ASSERT_EQ(toolBoxSizes.size(), 1);
    EXPECT_EQ(toolBoxSizes.front(), twipsSize(1680, 3615));
    const QImage toolBox = child<QLabel>(help, "imgToolBox")->pixmap().toImage();
    EXPECT_EQ(toolBox.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_FALSE(child<QLabel>(help, "imgScreenShot")->pixmap().isNull());
}

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin on construction. A platform
    // already set in the environment is kept; an empty value counts as unset.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Widgets need a living application object, so it is built before the tests run and outlives
    // them all.
    QApplication app(argc, argv);
    installFontSubstitutes();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
