// SPDX-License-Identifier: MIT
#pragma once

// The Help window: one tall page of explanations and pictures, seen through a
// viewport and moved with a vertical scroll bar. "Close" only hides it (the
// page stays where it was scrolled to); the frame's close button destroys it.
// Create it through SecondaryWindows.

#include "help_pictures.h"

#include <QFrame>

class QProgressBar;
class QPushButton;

namespace quenmarsh::shell {

class SignedScrollBar;

// The help viewport (OuterPict): a sunken box whose inner area has its own
// scale, 8.595 units across and 6.795001 down, origin at its top-left corner.
class HelpViewport : public QFrame {
    Q_OBJECT
public:
    static constexpr double kScaleWidth = 8.595;
    static constexpr double kScaleHeight = 6.795001;

    explicit HelpViewport(QWidget* parent = nullptr);

    // The inner area; the page lives here, so it is clipped at the border.
    QWidget* inner() const { return inner_; }

    int unitsToPixelsY(double units) const;
    double pixelsToUnitsY(int pixels) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* inner_ = nullptr;
};

class Form2 : public QWidget {
    Q_OBJECT
public:
    // Pictures the provider leaves out (or all, without one) are drawn
    // likenesses. With an owner the window stays above it and goes when it goes.
    explicit Form2(const HelpPictureProvider& pictures = {}, QWidget* owner = nullptr);

    // Sets the scroll bar to the page's height: the bar runs from 0 (page at
    // the top) to a negative end (page at the bottom), in viewport units.
    void helpscrollsetup();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPage(const HelpPictureProvider& pictures);
    void Vbar_Change(int position);

    HelpViewport* OuterPict = nullptr;
    QWidget* InnerPict = nullptr;
    QProgressBar* PBar1 = nullptr;
    SignedScrollBar* Vbar = nullptr;
    QPushButton* Command1 = nullptr;
};

} // namespace quenmarsh::shell
