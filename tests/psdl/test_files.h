// SPDX-License-Identifier: MIT
#pragma once

// Whole files in and out, for the tests that compare bytes.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace psdltest {

// The file's bytes; empty when it cannot be read.
inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void putFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace psdltest
