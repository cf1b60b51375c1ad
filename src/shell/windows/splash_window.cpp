// SPDX-License-Identifier: MIT
#include "splash_window.h"

#include "program_identity.h"
#include "quenmarsh_version.h"
#include "twips.h"
#include "window_pictures.h"
#include "window_placement.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace quenmarsh::shell {

namespace {

// The dialog edge drawn around the inner area, in pixels per side.
constexpr int kEdge = 2;

QLabel* makeLabel(QWidget* parent, const char* name, const QFont& font) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    return label;
}

} // namespace

frmSplash::frmSplash(QWidget* parent)
    // A tool window stays out of the task bar; without a frame it has no
    // title bar and no buttons.
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmSplash"));
    // No title bar shows it, but window managers and accessibility tools name
    // the window by its title.
    setWindowTitle(QString::fromUtf8(kProgramTitle));
    setAttribute(Qt::WA_DeleteOnClose);
    // Qt leaves tool windows out of the last-window rule; the splash is the
    // program's only window until the click, so it must count.
    setAttribute(Qt::WA_QuitOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setBackground(this, kWindowGrey);
    setFont(uiFont());

    const QSize inner = twipsSize(5880, 3405);
    setFixedSize(inner + QSize(2 * kEdge, 2 * kEdge));
    auto* client = new QWidget(this);
    client->setGeometry(QRect(QPoint(kEdge, kEdge), inner));

    Frame1 = new QFrame(client);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    placeTwips(Frame1, 150, 60, 5625, 3195);

    imgLogo = makeLabel(Frame1, "imgLogo", uiFont());
    placeTwips(imgLogo, 240, 360, 2445, 1590);
    imgLogo->setPixmap(splashLogo(imgLogo->size(), devicePixelRatioF()));

    lblProductName = makeLabel(Frame1, "lblProductName", uiFont(12, true));
    lblProductName->move(twipsPoint(2880, 360));

    lblVersion = makeLabel(Frame1, "lblVersion", uiFont(12, true));
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lblVersion->move(twipsPoint(3840, 960));

    lblCopyright = makeLabel(Frame1, "lblCopyright", uiFont());
    placeTwips(lblCopyright, 2760, 1920, 2415, 255);
    lblCopyright->setText(QString::fromUtf8(kCopyrightNotice));

    lblCompany = makeLabel(Frame1, "lblCompany", uiFont());
    placeTwips(lblCompany, 2760, 2160, 2415, 255);
    lblCompany->setText(QString::fromUtf8(kMakerName));

    lblWarning = makeLabel(Frame1, "lblWarning", uiFont());
    placeTwips(lblWarning, 120, 2640, 4935, 195);
    lblWarning->setText(QStringLiteral("Click to proceed"));

    // The window sees every key before its controls, and every element
    // answers a click.
    client->installEventFilter(this);
    for (QWidget* element :
         {static_cast<QWidget*>(Frame1), static_cast<QWidget*>(imgLogo),
          static_cast<QWidget*>(lblProductName), static_cast<QWidget*>(lblVersion),
          static_cast<QWidget*>(lblCopyright), static_cast<QWidget*>(lblCompany),
          static_cast<QWidget*>(lblWarning)}) {
        element->installEventFilter(this);
    }

    load();
    centreOnScreen(this);
}

void frmSplash::load() {
    lblVersion->setText(QStringLiteral("Version %1.%2.%3")
                            .arg(kVersionMajor)
                            .arg(kVersionMinor)
                            .arg(kVersionRevision));
    lblVersion->adjustSize();
    // The line is anchored at its place, but a wider font than the one the
    // layout was drawn with must not push its end out of the frame.
    const int rightLimit = Frame1->width() - twips(240);
    if (lblVersion->geometry().right() > rightLimit) {
        lblVersion->move(rightLimit - lblVersion->width(), lblVersion->y());
    }
    lblProductName->setText(QString::fromUtf8(kProgramTitle));
    lblProductName->adjustSize();
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        return takeKey(static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The inner area itself is watched for keys only; it is not one of the elements.
        if (watched != Frame1->parentWidget() &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            pressedOn_ = watched;
            return true;
        }
        break;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && watched == pressedOn_ && mouse->button() == Qt::LeftButton) {
            pressedOn_ = nullptr;
            // As with any button, letting go elsewhere takes the click back.
            if (widget->rect().contains(mouse->position().toPoint())) {
                clickThrough();
            }
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void frmSplash::keyPressEvent(QKeyEvent* event) {
    if (!takeKey(event)) {
        QWidget::keyPressEvent(event);
    }
}

void frmSplash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionFrame edge;
    edge.initFrom(this);
    edge.rect = rect();
    edge.lineWidth = kEdge;
    edge.midLineWidth = 0;
    edge.state |= QStyle::State_Raised;
    edge.frameShape = QFrame::WinPanel;
    style()->drawControl(QStyle::CE_ShapedFrame, &edge, &painter, this);
}

void frmSplash::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void frmSplash::clickThrough() {
    if (finished_) {
        return;
    }
    finished_ = true;
    // The main window is about to take over; closing the only window must not
    // end the program on the way.
    setAttribute(Qt::WA_QuitOnClose, false);
    close();
    emit proceed();
}

bool frmSplash::takeKey(QKeyEvent* event) {
    // Only keys that type a character count, as with any key-press handler;
    // a lone Shift or an arrow leaves the splash up.
    if (event->text().isEmpty()) {
        return false;
    }
    if (!finished_) {
        finished_ = true;
        // Closing the last window ends the program (WA_QuitOnClose stays set).
        close();
    }
    event->accept();
    return true;
}

} // namespace quenmarsh::shell
