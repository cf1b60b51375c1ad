// SPDX-License-Identifier: MIT
#pragma once

// The About window: name, version and credits. "Ok" only hides it, so showing
// it again finds it as it was; the frame's close button destroys it, and the
// next one is built (and loaded) afresh. Create it through SecondaryWindows.

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace quenmarsh::shell {

class frmAbout : public QWidget {
    Q_OBJECT
public:
    // With an owner the window stays above it and goes when it goes.
    explicit frmAbout(QWidget* owner = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void load();

    QLabel* lpAppImage = nullptr;
    QLabel* lbAppTitle = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lbAppVersion = nullptr;
    QFrame* lpTemp = nullptr;
    QPushButton* blCommand = nullptr;
};

} // namespace quenmarsh::shell
