// SPDX-License-Identifier: MIT
#include "about_window.h"

#include "program_identity.h"
#include "quenmarsh_version.h"
#include "twips.h"
#include "window_pictures.h"
#include "window_placement.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace quenmarsh::shell {

namespace {

// Builds the About window from fixed positions in twips: a banner, title lines, the version, a
// credits box and the Ok button, all owned by the window through Qt's parent links. The
// constructor places everything once, then load() fills in the version and the window is centred.
// The separator is no widget but is drawn anew at each repaint.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text = {}) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(uiFont());
    return label;
}

} // namespace

frmAbout::frmAbout(QWidget* owner) : QWidget(owner, kCloseOnlyToolWindow) {
    setUpCloseOnlyWindow(this, QStringLiteral("frmAbout"), QStringLiteral("About..."),
                         twipsSize(5580, 3495));

    lpAppImage = makeLabel(this, "lpAppImage");
    placeTwips(lpAppImage, 120, 120, 5415, 735);
    lpAppImage->setScaledContents(true);
    // The label must have its final size by now, because the banner is requested for that size and
    // for the screen's pixel ratio.
    lpAppImage->setPixmap(aboutBanner(lpAppImage->size(), devicePixelRatioF()));

    lbAppTitle = makeLabel(this, "lbAppTitle", QString::fromUtf8(kProgramTitle));
    lbAppTitle->move(twipsPoint(600, 960));
    lbAppTitle->adjustSize();

    Label2 = makeLabel(this, "Label2", QStringLiteral("for Track Development"));
    Label2->move(twipsPoint(600, 1200));
    Label2->adjustSize();

    // Created empty and only moved into place; load() supplies the text and the size.
    lbAppVersion = makeLabel(this, "lbAppVersion");
    lbAppVersion->move(twipsPoint(600, 1560));

    lpTemp = new QFrame(this);
    lpTemp->setObjectName(QStringLiteral("lpTemp"));
    placeTwips(lpTemp, 600, 2040, 3900, 855);
    setBackground(lpTemp, palette().color(QPalette::HighlightedText));
    lpTemp->setToolTip(QStringLiteral("hello"));
    const char* const credits[] = {kCopyrightLine, kAuthorLine, kWebAddress};
    for (int row = 0; row < 3; ++row) {
        QLabel* line = makeLabel(lpTemp, "", QString::fromUtf8(credits[row]));
        // The rows start at 60, 315 and 570 twips, so the last ends at 825, inside the frame's
        // height of 855.
        placeTwips(line, 60, 60 + row * 255, 3780, 255);
        setBackground(line, Qt::white);
        // Row 2 is the web address. It only looks like a link, as no click on it is handled here.
        if (row == 2) {
            QPalette blue = line->palette();
            blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
            line->setPalette(blue);
        }
    }

    blCommand = new QPushButton(QStringLiteral("Ok"), this);
    blCommand->setObjectName(QStringLiteral("blCommand"));
    placeTwips(blCommand, 4560, 2520, 900, 330);
    connect(blCommand, &QPushButton::clicked, this, &QWidget::hide);

    load();
    centreOnScreen(this);
}

void frmAbout::load() {
    lbAppVersion->setText(QStringLiteral("Version ") + AppVersion());
    // No layout manages this label, so it has to be resized after each change of text or the new
    // text could be cut off.
    lbAppVersion->adjustSize();
}

void frmAbout::paintEvent(QPaintEvent*) {
    // The separator: a grey line with a white one just below, as an etched rule.
    QPainter painter(this);
    const QPoint from = twipsPoint(210, 3045);
    const QPoint to = twipsPoint(5355, 3045);
    painter.setPen(QColor(128, 128, 128));
    painter.drawLine(from, to);
    painter.setPen(Qt::white);
    // At 96 pixels to the inch 15 twips make one pixel, which puts the white line directly under
    // the grey one.
    painter.drawLine(from + twipsPoint(0, 15), to + twipsPoint(0, 15));
}

} // namespace quenmarsh::shell
