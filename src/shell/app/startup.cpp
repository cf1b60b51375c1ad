#include "startup.h"

#include "splash_window.h"

#include <QPointer>

namespace quenmarsh::shell {

frmSplash* showSplashFirst(QWidget* mainWindow) {
    auto* splash = new frmSplash;
    QObject::connect(splash, &frmSplash::proceed, [target = QPointer<QWidget>(mainWindow)] {
        if (target)
            target->show();
    });
    splash->show();
    return splash;
}

} // namespace quenmarsh::shell
