// SPDX-License-Identifier: MIT
#pragma once

// What the window tests share: scripted answers for the file dialogs and the
// message box, small terrain files built byte by byte, and settings kept away
// from the user's own.

#include "canvas_widget.h"
#include "form1.h"
#include "user_dialogs.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quenmarsh::shell::testing {

// Answers the dialogs from queues and records every message. A null QString,
// or an empty queue, answers like a cancel.
class ScriptedDialogs final : public UserDialogs {
public:
    std::deque<QString> openAnswers;
    std::deque<QString> saveAnswers;
    int openAsked = 0;
    int saveAsked = 0;
    QStringList messages;
    // Whether the wait cursor showed while each message was up.
    std::vector<bool> waitCursorAtMessage;

    std::optional<QString> chooseOpenPath(QWidget*) override {
        ++openAsked;
        return take(openAnswers);
    }
    std::optional<QString> chooseSavePath(QWidget*) override {
        ++saveAsked;
        return take(saveAnswers);
    }
    void tell(QWidget*, const QString&, const QString& text) override {
        messages.append(text);
        waitCursorAtMessage.push_back(QApplication::overrideCursor() != nullptr);
    }

    // "Save changes to NAME?": the names asked about, answered from the queue;
    // an empty queue answers Discard, so that a test that does not expect the
    // question goes on as the command would without it.
    std::deque<SaveAnswer> saveChangesAnswers;
    QStringList saveChangesAsked;
    SaveAnswer askToSaveChanges(QWidget*, const QString&, const QString& name) override {
        saveChangesAsked.append(name);
        if (saveChangesAnswers.empty())
            return SaveAnswer::Discard;
        const SaveAnswer answer = saveChangesAnswers.front();
        saveChangesAnswers.pop_front();
        return answer;
    }

    // The coordinates dialog: what it was shown, and the typed answers (an
    // empty optional, or an empty queue, cancels).
    std::deque<std::optional<VertexCoordinates>> coordinateAnswers;
    std::vector<std::pair<std::int32_t, VertexCoordinates>> coordinatesAsked;
    std::optional<VertexCoordinates> askCoordinates(QWidget*, std::int32_t vertex,
                                                    const VertexCoordinates& present) override {
        coordinatesAsked.emplace_back(vertex, present);
        if (coordinateAnswers.empty())
            return std::nullopt;
        const auto answer = coordinateAnswers.front();
        coordinateAnswers.pop_front();
        return answer;
    }

private:
    static std::optional<QString> take(std::deque<QString>& q) {
        QString answer;
        if (!q.empty()) {
            answer = q.front();
            q.pop_front();
        }
        if (answer.isNull())
            return std::nullopt;
        return answer;
    }
};

// A main window that answers its dialogs from a script.
struct ScriptedWindow {
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<Form1> form;
};

// Shown and active: its first activation has run.
inline ScriptedWindow shownScriptedWindow() {
    auto scripted = std::make_unique<ScriptedDialogs>();
    ScriptedWindow w;
    w.dialogs = scripted.get();
    w.form = std::make_unique<Form1>(std::move(scripted));
    w.form->show();
    if (!QTest::qWaitForWindowActive(w.form.get()))
        qWarning("main window did not become active");
    return w;
}

// The same with `path` opened through the Open command.
inline ScriptedWindow openedScriptedWindow(const QString& path) {
    ScriptedWindow w = shownScriptedWindow();
    w.dialogs->openAnswers.push_back(path);
    w.form->openCommand();
    return w;
}

// Keeps QSettings away from the user's files for the whole test run.
inline void isolateSettings(const QTemporaryDir& dir) {
    QStandardPaths::setTestModeEnabled(true);
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, dir.filePath(QStringLiteral("user")));
        QSettings::setPath(format, QSettings::SystemScope, dir.filePath(QStringLiteral("system")));
    }
}

// A terrain file built field by field, in file order.
class TerrainBytes {
public:
    struct Vertex {
        float x, z, y; // as the record holds them
    };
    struct Polygon {
        std::vector<std::int16_t> outline;    // stored indices (vertex number - 1)
        std::vector<std::int16_t> attributes; // all attribute words
    };

    static QByteArray build(const std::vector<Vertex>& vertices, std::int32_t heightCount,
                            const std::vector<std::string>& textures,
                            const std::vector<Polygon>& polygons) {
        TerrainBytes b;
        b.raw("PS\x01\x02\x03\x04\x05\x06", 8);
        b.i32(static_cast<std::int32_t>(vertices.size()));
        for (const auto& v : vertices) {
            b.f32(v.x);
            b.f32(v.z);
            b.f32(v.y);
        }
        b.i32(heightCount);
        for (std::int32_t h = 0; h < heightCount; ++h)
            b.f32(static_cast<float>(h) * 0.5f);
        b.i32(static_cast<std::int32_t>(textures.size()) + 1);
        for (const auto& t : textures) {
            const char length = static_cast<char>(t.size());
            b.raw(&length, 1);
            b.raw(t.data(), t.size());
        }
        b.i32(static_cast<std::int32_t>(polygons.size()) + 1);
        b.i32(0);
        for (const auto& p : polygons) {
            b.i32(static_cast<std::int32_t>(p.outline.size()));
            b.i32(static_cast<std::int32_t>(p.attributes.size()));
            for (auto index : p.outline) {
                b.i16(index);
                b.i16(0);
            }
            for (auto word : p.attributes)
                b.i16(word);
        }
        return b.bytes_;
    }

private:
    void raw(const char* p, std::size_t n) { bytes_.append(p, static_cast<qsizetype>(n)); }
    template <typename T> void le(T value) {
        // Little-endian on every machine this runs on; spelled out anyway.
        std::uint64_t u = 0;
        std::memcpy(&u, &value, sizeof(T));
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bytes_.append(static_cast<char>((u >> (8 * i)) & 0xFF));
    }
    void i16(std::int16_t v) { le(v); }
    void i32(std::int32_t v) { le(v); }
    void f32(float v) { le(v); }

    QByteArray bytes_;
};

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The rows of a list, list view or combo box, through its model.
inline QStringList rows(const QAbstractItemModel* model) {
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out.append(model->index(r, 0).data().toString());
    return out;
}

// Picks polygon `number` as a user can: its number typed into the selector
// and Enter.
inline void pickPolygon(Form1& f, int number) {
    f.Combo1->setFocus();
    f.Combo1->lineEdit()->clear();
    QTest::keyClicks(f.Combo1->lineEdit(), QString::number(number));
    QTest::keyClick(f.Combo1->lineEdit(), Qt::Key_Return);
}

inline void clickRow(QAbstractItemView* list, int row) {
    const QRect r = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

// Releases the marker's drag on canvas pixel `at`, as the mouse reports it.
inline void dropMarkerOn(Form1& f, QPoint at) {
    std::unique_ptr<QMimeData> data(MarkerWidget::createDragData());
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(f.InnerPict, &enter);
    QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(f.InnerPict, &drop);
    QVERIFY(drop.isAccepted());
}

} // namespace quenmarsh::shell::testing
