// SPDX-License-Identifier: MIT
#include "program_identity.h"

#include "quenmarsh_version.h"

#include <QCoreApplication>

namespace quenmarsh::shell {

// Joins the build's three version numbers into dotted text and hands that, with the title, to the
// application object through one shared function.
QString AppVersion() {
    return QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
}

void applyProgramIdentity() {
    QCoreApplication::setApplicationName(QString::fromUtf8(kProgramTitle));
    QCoreApplication::setApplicationVersion(AppVersion());
}

} // namespace quenmarsh::shell
