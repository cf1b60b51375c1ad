// SPDX-License-Identifier: MIT
#pragma once

// The window's dialogs for a benchmark: Open always answers one path, Save
// is always cancelled, and a message means the run went wrong. By default it
// ends the run; a whole-process timing may prefer to print it and go on.

#include "user_dialogs.h"

#include <QString>

#include <cstdio>
#include <optional>
#include <utility>

namespace quenmarsh::shell::bench {

class FixedDialogs final : public UserDialogs {
public:
    enum class OnMessage { Fail, Print };

    explicit FixedDialogs(QString path, OnMessage onMessage = OnMessage::Fail)
        : path_(std::move(path)), onMessage_(onMessage) {}
    std::optional<QString> chooseOpenPath(QWidget*) override { return path_; }
    std::optional<QString> chooseSavePath(QWidget*) override { return std::nullopt; }
    void tell(QWidget*, const QString&, const QString& text) override {
        if (onMessage_ == OnMessage::Fail)
            qFatal("unexpected message: %s", qPrintable(text));
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }

private:
    QString path_;
    OnMessage onMessage_;
};

} // namespace quenmarsh::shell::bench
