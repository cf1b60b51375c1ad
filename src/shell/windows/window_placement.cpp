// SPDX-License-Identifier: MIT
#include "window_placement.h"

#include "twips.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace quenmarsh::shell {

// Sets up the geometry, close behaviour and colours of top-level windows. Centring uses the
// window's current size, so it belongs after the size is fixed.
void centreOnScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    // The available area leaves out task bars and the like. A 400 x 300 window in a 1920 x 1040
    // area starting at 0,0 lands at 760,370.
    window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(),
                                            screen->availableGeometry()));
}

void setUpCloseOnlyWindow(QWidget* window, const QString& name, const QString& caption,
                          QSize innerSize) {
    window->setObjectName(name);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(caption);
    window->setFixedSize(innerSize);
    setBackground(window, kWindowGrey);
    window->setFont(uiFont());
}

void setBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // Without this flag a child widget would not paint its palette's Window colour.
    widget->setAutoFillBackground(true);
}

} // namespace quenmarsh::shell
