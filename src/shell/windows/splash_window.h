// SPDX-License-Identifier: MIT
#pragma once

// The splash window shown at start-up. A click on any of its seven elements
// closes it and asks for the main window; a character key closes it without
// the main window, so the program ends unless another window is open.
//
//     auto* splash = new frmSplash;            // deletes itself when closed
//     QObject::connect(splash, &frmSplash::proceed, &form1, [&] { form1.show(); });
//     splash->show();

#include <QWidget>

class QFrame;
class QLabel;

namespace quenmarsh::shell {

class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);

signals:
    // Emitted once, after a click has closed the splash: show the main window.
    void proceed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void clickThrough();
    bool takeKey(QKeyEvent* event);

    QFrame* Frame1 = nullptr;
    QLabel* imgLogo = nullptr;
    QLabel* lblProductName = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblCopyright = nullptr;
    QLabel* lblCompany = nullptr;
    QLabel* lblWarning = nullptr;

    QObject* pressedOn_ = nullptr;
    bool finished_ = false;
};

} // namespace quenmarsh::shell
