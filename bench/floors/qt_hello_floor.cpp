// SPDX-License-Identifier: MIT
// The start-up every Qt command-line program pays: a QCoreApplication that
// prints one line. psdl's start-up is measured against this.

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::printf("%s: ok\n", qPrintable(QCoreApplication::applicationName()));
    return 0;
}
