// SPDX-License-Identifier: MIT
// A long seeded random walk through the whole main window: every button and
// enabled menu item, picks, drops, keys, zooms, bars, good and bad files.
// After every step a few things that must always hold are checked.
//
//   QUENMARSH_SOAK_ACTIONS  number of steps (default 1500)
//   QUENMARSH_SOAK_SEED     seed (default: a fixed one); printed on failure

#include "robust_support.h"

#include "canvas_widget.h"
#include "form1.h"
#include "psdl_reader.h"
#include "shell_test_support.h"
#include "terrain_generator.h"
#include "viewport_widget.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>

using namespace robust;
using quenmarsh::shell::Form1;
using quenmarsh::shell::testing::ScriptedDialogs;

namespace {

// Gives the variable's value as a whole number. When it is unset, empty, not a number or too
// large, toULongLong reports failure and the fallback is used, so "abc" for the steps runs 1500 of
// them, while "0" is a valid number and runs none.
std::uint64_t envNumber(const char* name, std::uint64_t fallback) {
    bool ok = false;
    const auto value = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? value : fallback;
}

// Drives one window and keeps its own record of what the window should hold. The caller alternates
// step() and check(): step() performs one weighted random action, and check() compares the window
// and the temporary folder with the record. Actions that see trouble themselves add it to
// savedProblem_, which the next check() reports and empties.
class Walk {
public:
    // Lays out the test files first, then opens the window. The seed feeds both the generator of
    // steps and the two generated terrains, so the same seed on the same build gives the same
    // files and choices.
    explicit Walk(std::uint64_t seed) : random_(seed) {
        // goodFiles_ is addressed by position later: 0 is small, 1 is medium, 2 is the one with
        // markup in its name. known_ takes the bare name, because entries() lists bare names.
        const auto put = [this](const char* name, const QByteArray& bytes) {
            const QString path = dir_.filePath(QString::fromLatin1(name));
            writeAll(path, bytes);
            goodFiles_.push_back(path);
            known_.insert(QString::fromLatin1(name));
        };
        put("small.psdl", toBytes(quenmarsh::generateTerrain({40, 6, 3, seed, false})));
        put("medium.psdl", toBytes(quenmarsh::generateTerrain({1200, 60, 9, seed + 1, false})));
        // Names a person reads must come out as they are, markup and all.
        put("<b>bold</b> &amp; x.psdl", quenmarsh::shell::testing::TerrainBytes::build(
                                            {{1, 2, 3}, {4, 5, 6}, {-7, 0, 9}}, 1,
                                            {"<img src=x>", "&amp;"}, {{{0, 1, 2}, {3, 1}}}));
        // Whole bytes of the medium file, kept in memory. Each damaged file is made afresh from
        // these, so damage does not pile up from one open to the next, even after a save over the
        // medium file.
        damagedFrom_ = readAll(goodFiles_[1]);
        damaged_ = dir_.filePath(QStringLiteral("damaged.psdl"));
        notTerrain_ = dir_.filePath(QStringLiteral("notes.txt"));
        writeAll(notTerrain_, "PK not a terrain file");
        folder_ = dir_.filePath(QStringLiteral("a folder.psdl"));
        QDir().mkpath(folder_);
        saved_ = dir_.filePath(QStringLiteral("saved.psdl"));
        // These names are allowed from the start, although damaged.psdl and saved.psdl appear only
        // when a step writes them. "missing" and "no such file.psdl" are left out, so check()
        // reports either one if it ever comes into being.
        for (const char* name : {"damaged.psdl", "notes.txt", "a folder.psdl", "saved.psdl"})
            known_.insert(QString::fromLatin1(name));
        makeWindow();
    }

    // One random step; the log names it.
    void step() {
        // The first number is a weight, not a count. The weights add up to 81, so open is picked
        // in 6 of 81 steps and exitAndAgain in 1 of 81.
        static const std::vector<std::pair<int, void (Walk::*)()>> kinds = {
            {6, &Walk::open},      {5, &Walk::save},       {1, &Walk::newDocument},
            {10, &Walk::button},   {3, &Walk::menuItem},   {2, &Walk::helpOrAbout},
            {8, &Walk::pickCombo}, {10, &Walk::pickList5}, {8, &Walk::pickList9},
            {8, &Walk::drop},      {6, &Walk::keys},       {5, &Walk::wheel},
            {5, &Walk::bars},      {3, &Walk::master},     {1, &Walk::exitAndAgain},
        };
        int total = 0;
        for (const auto& k : kinds)
            total += k.first;
        // Walks down the weights until the number falls inside one. A pick of 12 loses 6 for open,
        // 5 for save and 1 for newDocument, reaches 0, and lands on button, which therefore owns
        // 12 to 21.
        int pick = uniform(0, total - 1);
        for (const auto& k : kinds) {
            if (pick < k.first) {
                (this->*k.second)();
                break;
            }
            pick -= k.first;
        }
        // Lets posted events and repaints run, so that check() sees the window after the action
        // has settled.
        QCoreApplication::processEvents();
    }

    // Empty when all holds; otherwise what does not.
    std::string check() {
        // Gathers every broken rule into one text instead of stopping at the first, so a failure
        // shows all that went wrong in the same step.
        Form1& f = *form_;
        std::ostringstream problem;
        const bool loaded = f.documentLoaded();
        loadedSteps += loaded;
        if (!loaded && !f.InnerPict->model().displayList().empty())
            problem << "something was drawn with no document loaded; ";
        // Combo1 must have one row for each polygon, and none once the document is gone.
        const int rows = loaded ? f.document().polygonCount : 0;
        if (f.Combo1->count() != rows)
            problem << "Combo1 has " << f.Combo1->count() << " rows, not " << rows << "; ";
        const QString caption = f.caption();
        // Only the shape is tested: the bare name, or the name with something between "[ " and " ]
        // ", trailing space included. The path in between is not compared.
        if (caption != QLatin1String("Quenmarsh") &&
            !(caption.startsWith(QLatin1String("Quenmarsh [ ")) &&
              caption.endsWith(QLatin1String(" ] "))))
            problem << "caption \"" << caption.toStdString() << "\"; ";
        for (const QScrollBar* bar : {f.Vbar, f.Hbar})
            if (bar->value() < bar->minimum() || bar->value() > bar->maximum())
                problem << bar->objectName().toStdString() << " at " << bar->value() << " outside "
                        << bar->minimum() << ".." << bar->maximum() << "; ";
        const QProgressBar* progress = f.ProgressBar1;
        // QProgressBar::reset() puts the value one below the minimum, so that single value outside
        // the range is the idle state and is allowed.
        if (progress->value() != progress->minimum() - 1 &&
            (progress->value() < progress->minimum() || progress->value() > progress->maximum()))
            problem << "progress bar at " << progress->value() << "; ";
        // Qt keeps override cursors on a stack. One still there between steps means a set without
        // its matching restore, for instance on an early return after a failed load.
        if (QApplication::overrideCursor())
            problem << "the wait cursor stayed on; ";
        // Hidden files are listed too, so a temporary file left behind by a failed or finished
        // save is found here whatever it is called.
        for (const QString& name : entries(dir_.path()))
            if (!known_.contains(name))
                problem << "stray file \"" << name.toStdString() << "\"; ";
        // Emptied after reading, so a problem found inside an action is reported for the step that
        // caused it and not again later.
        problem << savedProblem_;
        savedProblem_.clear();
        return problem.str();
    }

    const std::deque<std::string>& log() const { return log_; }
    int messages() const { return dialogs_->messages.size(); }
    // Each new window brings a new ScriptedDialogs whose count starts again, so the counts of
    // closed windows are kept in earlierMessages_ and added here.
    int allMessages() const { return earlierMessages_ + messages(); }

private:
    // Both ends are included, and low must not exceed high. Callers that pick from a list that may
    // be empty start at -1 or return first. The mapping from random bits to numbers belongs to the
    // standard library, so a seed may give another walk on another library.
    int uniform(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }
    bool chance(int percent) { return uniform(0, 99) < percent; }
    // Counts the action under its first word and keeps the last 25 lines for the failure message.
    // "click zoomplus" counts as "click"; a text without a space, such as "new", counts whole.
    void note(const std::string& what) {
        ++tally_[what.substr(0, what.find(' '))];
        log_.push_back(what);
        if (log_.size() > 25)
            log_.pop_front();
    }

    // The raw pointer is taken before the dialogs are moved into the window, since scripted is
    // empty afterwards. dialogs_ does not own them and has to be replaced together with form_.
    void makeWindow() {
        auto scripted = std::make_unique<ScriptedDialogs>();
        dialogs_ = scripted.get();
        form_ = std::make_unique<Form1>(std::move(scripted));
        form_->show();
        QCoreApplication::processEvents();
        loadedFrom_.clear();
    }

    // --- Files -----------------------------------------------------------------

    void open() {
        QString path;
        // Nine equally likely values: five open a good file, and one each gives a damaged file, a
        // missing one, something that is no terrain file, and a cancel.
        switch (uniform(-3, 5)) {
        case -3:
        case -2:
        case -1:
        case 0:
        case 1:
            path = goodFiles_[static_cast<std::size_t>(uniform(0, 2))];
            break;
        case 2:
            path = damaged_;
            writeAll(damaged_, damage(damagedFrom_));
            break;
        case 3:
            path = dir_.filePath(QStringLiteral("no such file.psdl"));
            break;
        case 4:
            path = chance(50) ? notTerrain_ : folder_;
            break;
        default:
            path = QString(); // cancel
        }
        note("open " + (path.isNull() ? std::string("(cancel)") : path.toStdString()));
        // The answer is queued before the click because the dialog is asked for while the click is
        // being handled. What is left over is cleared afterwards, so no later open can pick it up.
        dialogs_->openAnswers.push_back(path);
        (chance(50) ? form_->Command9->click() : form_->loadfile->trigger());
        dialogs_->openAnswers.clear();
        // A cancel leaves the record as it was. After any other answer the window decides: with a
        // document loaded the path is kept, otherwise the record becomes null.
        if (!path.isNull())
            loadedFrom_ = form_->documentLoaded() ? path : QString();
    }

    // Works on its own copy, so the caller's bytes stay whole. The bytes must not be empty and
    // must reach past offset 12, or the flips and the count below would fall outside them.
    QByteArray damage(QByteArray bytes) {
        switch (uniform(0, 3)) {
        case 0: // cut short anywhere
            bytes.truncate(uniform(0, static_cast<int>(bytes.size())));
            break;
        case 1: // a few bytes flipped
            // XOR with a value from 1 to 255 changes the byte each time; a zero would leave it
            // alone. Two hits on the same byte may still cancel out.
            for (int n = uniform(1, 8); n > 0; --n)
                bytes[uniform(0, static_cast<int>(bytes.size()) - 1)] ^=
                    static_cast<char>(uniform(1, 255));
            break;
        case 2: { // the vertex count made absurd
            static const std::int32_t counts[] = {0, -1, 1 << 30, 50001, 32767};
            const std::int32_t c = counts[uniform(0, 4)];
            // Overwrites four bytes at offset 8 in the machine's own byte order. data() detaches
            // the array first, so damagedFrom_ does not change with it.
            std::memcpy(bytes.data() + 8, &c, 4);
            break;
        }
        default: // a tail of garbage
            bytes.append(QByteArray(uniform(1, 64), static_cast<char>(uniform(0, 255))));
        }
        return bytes;
    }

    // Saves to a random place and judges the result from outside: whether a place was asked for,
    // whether a new message appeared, and what the destination holds afterwards. mustWork marks
    // saves where a failure is an error; for the others a failure is allowed, but it must leave
    // the destination unchanged.
    void save() {
        QString dest;
        bool mustWork = false;
        switch (uniform(0, 4)) {
        case 0:
        case 1:
            dest = saved_;
            mustWork = true;
            break;
        case 2: // over the source itself
            dest = loadedFrom_.isEmpty() ? saved_ : loadedFrom_;
            mustWork = true;
            break;
        case 3:
            // Neither can take the file: one is an existing folder, the other lies in a folder
            // that does not exist.
            dest = chance(50) ? folder_ : dir_.filePath(QStringLiteral("missing/out.psdl"));
            break;
        default:
            dest = QString(); // cancel
        }
        // A source that was damaged on purpose may well refuse to be saved.
        mustWork = mustWork && form_->documentLoaded() && loadedFrom_ != damaged_;
        note("save to " + (dest.isNull() ? std::string("(cancel)") : dest.toStdString()));
        // Taken before the save for comparison afterwards. readAll() gives empty bytes for a path
        // it cannot open, so a missing file and an empty one look alike here.
        const QByteArray before = dest.isNull() ? QByteArray() : readAll(dest);
        const int told = messages();
        const int asked = dialogs_->saveAsked;
        dialogs_->saveAnswers.push_back(dest);
        (chance(50) ? form_->savebutton->click() : form_->savefilemenu->trigger());
        // With nothing loaded Save asks nothing; the answer must not linger.
        const bool wasAsked = dialogs_->saveAsked > asked;
        dialogs_->saveAnswers.clear();
        if (!wasAsked) {
            if (form_->documentLoaded())
                savedProblem_ += "Save with a document loaded asked for no place; ";
            if (!dest.isNull() && readAll(dest) != before)
                savedProblem_ += "a save with nothing loaded wrote a file; ";
            return;
        }
        // A message added during the save is what counts as a failure; without one the save is
        // taken as done and the file is checked.
        const bool failed = messages() > told;
        if (mustWork && failed)
            savedProblem_ +=
                "a save to a good place failed: " + dialogs_->messages.last().toStdString() + "; ";
        if (failed && !dest.isNull() && readAll(dest) != before)
            savedProblem_ += "a failed save changed the destination; ";
        // Saves of a document from a damaged file come here too: they may be refused, but once
        // accepted the result must load again and match.
        if (!failed && form_->documentLoaded() && !dest.isNull()) {
            ++goodSaves;
            checkSavedFile(dest);
        }
    }

    // What was just saved loads again with the vertex tables the window has.
    void checkSavedFile(const QString& path) {
        // Reads the file back from disk rather than trusting the window. Rows are not built, since
        // only the vertex tables are compared.
        const QByteArray bytes = readAll(path);
        quenmarsh::TerrainDocument reread;
        quenmarsh::LoadOptions options;
        options.buildRows = false;
        const auto result = quenmarsh::readTerrain(spanOf(bytes), reread, options);
        if (!result.ok()) {
            savedProblem_ += "the saved file does not load: " + result.error->message + "; ";
            return;
        }
        const quenmarsh::TerrainDocument& doc = form_->document();
        // The counts have to agree before the loop, which uses the window's count to index both
        // documents.
        if (reread.vertexCount != doc.vertexCount) {
            savedProblem_ += "the saved file has another vertex count; ";
            return;
        }
        // Vertices are numbered from 1 and the count itself is included: with a count of 3,
        // vertices 1, 2 and 3 are compared. The first difference ends the check, which keeps the
        // message short.
        for (std::int32_t v = 1; v <= doc.vertexCount; ++v)
            if (reread.x(v) != doc.x(v) || reread.y(v) != doc.y(v) || reread.z(v) != doc.z(v)) {
                savedProblem_ += "vertex " + std::to_string(v) + " differs in the saved file; ";
                return;
            }
        ++comparedSaves;
    }

    void newDocument() {
        note("new");
        form_->new_->trigger();
        loadedFrom_.clear();
    }

    // The order matters: messages are counted and visibility is read while the old window still
    // exists, then it is destroyed, and only then does makeWindow() replace both form_ and
    // dialogs_.
    void exitAndAgain() {
        note("exit, then a new window");
        form_->exit->trigger();
        earlierMessages_ += messages();
        if (form_->isVisible())
            savedProblem_ += "Exit left the window showing; ";
        form_.reset();
        makeWindow();
    }

    // --- Controls --------------------------------------------------------------

    void button() {
        // Picks only among buttons a user could press now, because click() on a disabled button
        // does nothing and the log would name an action that never happened. Open, Save and Master
        // have steps of their own and are not in the list.
        Form1& f = *form_;
        std::vector<QToolButton*> live;
        for (QToolButton* b : {f.Command16, f.Command15, f.Command8, f.zoomplus, f.zoomminus,
                               f.Command7, f.Command4, f.Command5, f.Command2, f.Command6})
            if (b->isVisible() && b->isEnabled())
                live.push_back(b);
        if (live.empty())
            return;
        QToolButton* b = live[static_cast<std::size_t>(uniform(0, int(live.size()) - 1))];
        note("click " + b->objectName().toStdString());
        b->click();
    }

    void menuItem() {
        std::vector<QAction*> live;
        // A std::function, so that it can call itself for submenus. A disabled or hidden submenu
        // is passed over with everything in it. Exit, Help and About are left out because their
        // own steps also check the outcome.
        std::function<void(const QList<QAction*>&)> collect = [&](const QList<QAction*>& list) {
            for (QAction* a : list) {
                if (!a->isEnabled() || !a->isVisible() || a->isSeparator() || a == form_->exit ||
                    a == form_->helptext || a == form_->about)
                    continue;
                if (QMenu* m = a->menu())
                    collect(m->actions());
                else
                    live.push_back(a);
            }
        };
        collect(form_->menuBar()->actions());
        if (live.empty())
            return;
        QAction* a = live[static_cast<std::size_t>(uniform(0, int(live.size()) - 1))];
        note("menu " + a->objectName().toStdString());
        // Open and Save need an answer; anything else ignores one.
        if (a == form_->loadfile) {
            // open() queues the answer and keeps loadedFrom_ right. It also logs itself and may
            // use the button instead of the menu, so this step leaves two lines in the log.
            open();
            return;
        }
        if (a == form_->savefilemenu) {
            save();
            return;
        }
        a->trigger();
        if (a == form_->new_)
            loadedFrom_.clear();
    }

    void helpOrAbout() {
        const bool help = chance(50);
        note(help ? "help" : "about");
        (help ? form_->helptext : form_->about)->trigger();
        QCoreApplication::processEvents();
        QWidget* shown = help ? form_->helpWindow() : form_->aboutWindow();
        if (!shown || !shown->isVisible()) {
            savedProblem_ += "Help or About did not show; ";
            return;
        }
        // One time in five the window stays open, so that later steps also run with Help or About
        // showing.
        if (chance(80))
            shown->close();
    }

    void pickCombo() {
        QComboBox* c = form_->Combo1;
        // Row -1 means no choice, and it is the only possible value when the list is empty.
        const int row = uniform(-1, c->count() - 1);
        note("Combo1 row " + std::to_string(row));
        c->setCurrentIndex(row);
        // Qt sends activated only for a choice made by the user, not for setCurrentIndex(), so it
        // is sent by hand to reach the window's handler.
        emit c->activated(row);
    }

    void pickList5() {
        QListWidget* l = form_->List5;
        const int row = uniform(-1, l->count() - 1);
        note("List5 row " + std::to_string(row));
        if (row < 0)
            l->clearSelection();
        else
            l->setCurrentRow(row);
        // Selecting a row from code does not send clicked, so it is sent here. For row -1 it
        // carries an invalid index, which the handler has to withstand.
        emit l->clicked(row < 0 ? QModelIndex() : l->model()->index(row, 0));
    }

    void pickList9() {
        QListView* l = form_->List9;
        const int count = l->model()->rowCount();
        const int row = uniform(-1, count - 1);
        note("List9 row " + std::to_string(row));
        const QModelIndex index = row < 0 ? QModelIndex() : l->model()->index(row, 0);
        if (row < 0)
            l->clearSelection();
        else
            l->setCurrentIndex(index);
        // As with List5, the click is sent by hand and may carry an invalid index; the rows are
        // counted through the model because List9 is a plain view.
        emit l->clicked(index);
    }

    void drop() {
        auto* canvas = form_->InnerPict;
        // Reaches 20 pixels past each edge, so some drops land outside the canvas: on one 100
        // wide, x runs from -20 to 119.
        const QRect r = canvas->rect().adjusted(-20, -20, 20, 20);
        const QPointF at(uniform(r.left(), r.right()), uniform(r.top(), r.bottom()));
        note("drop at " + std::to_string(at.x()) + "," + std::to_string(at.y()));
        // The events only point to this data and do not own it, so it must outlive both of them.
        std::unique_ptr<QMimeData> data(quenmarsh::shell::MarkerWidget::createDragData());
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        // Sent first, as in a real drag, where a widget sees the drag enter before it gets the
        // drop.
        QCoreApplication::sendEvent(canvas, &enter);
        QDropEvent dropped(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &dropped);
    }

    void keys() {
        static const QString kTyped[] = {QStringLiteral("kt831"), QStringLiteral("kt8"),
                                         QStringLiteral("x"),     QStringLiteral("kk"),
                                         QStringLiteral("31"),    QStringLiteral("<&>")};
        QListWidget* l = form_->List5;
        if (chance(25)) {
            static const Qt::Key kKeys[] = {Qt::Key_Down,  Qt::Key_Up,       Qt::Key_End,
                                            Qt::Key_Home,  Qt::Key_PageDown, Qt::Key_Return,
                                            Qt::Key_Escape};
            // The upper bound is the last index of kKeys, as 5 is for kTyped below; both must
            // follow when an entry is added or removed.
            const Qt::Key key = kKeys[uniform(0, 6)];
            note("key " + std::to_string(int(key)) + " into List5");
            QTest::keyClick(l, key);
            return;
        }
        const QString& text = kTyped[uniform(0, 5)];
        note("typed \"" + text.toStdString() + "\" into List5");
        QTest::keyClicks(l, text);
    }

    void wheel() {
        // Qt reports one notch of a common wheel as 120, so this is one to three notches either
        // way, for example -240 for two notches back.
        const int delta = (chance(50) ? 1 : -1) * 120 * uniform(1, 3);
        const bool sideways = chance(30);
        note("wheel " + std::to_string(delta) + (sideways ? " sideways" : ""));
        const QPointF at(10, 10);
        QWheelEvent event(at, form_->OuterPict->mapToGlobal(at), QPoint(),
                          sideways ? QPoint(delta, 0) : QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(form_->OuterPict, &event);
    }

    void bars() {
        QScrollBar* bar = chance(50) ? form_->Vbar : form_->Hbar;
        if (chance(50)) {
            // Aims up to 50 beyond either end on purpose. QScrollBar clamps the value to its
            // range, and check() confirms that it ended up inside.
            const int to = uniform(bar->minimum() - 50, bar->maximum() + 50);
            note(bar->objectName().toStdString() + " to " + std::to_string(to));
            bar->setValue(to);
        } else {
            static const QAbstractSlider::SliderAction kSteps[] = {
                QAbstractSlider::SliderSingleStepAdd, QAbstractSlider::SliderSingleStepSub,
                QAbstractSlider::SliderPageStepAdd,   QAbstractSlider::SliderPageStepSub,
                QAbstractSlider::SliderToMinimum,     QAbstractSlider::SliderToMaximum};
            const auto action = kSteps[uniform(0, 5)];
            note(bar->objectName().toStdString() + " step " + std::to_string(int(action)));
            bar->triggerAction(action);
        }
    }

    void master() {
        note("Master");
        form_->Master->click();
    }

    // Declared before form_, so it is destroyed after it: the folder stays in place until the
    // window is gone.
    QTemporaryDir dir_;
    std::mt19937_64 random_;
    std::vector<QString> goodFiles_;
    QByteArray damagedFrom_;
    // loadedFrom_ is the path of the loaded document, or null. save() uses it to write over the
    // source and to tell whether that source was damaged.
    QString damaged_, notTerrain_, folder_, saved_, loadedFrom_;
    std::set<QString> known_;
    ScriptedDialogs* dialogs_ = nullptr;
    std::unique_ptr<Form1> form_;
    std::deque<std::string> log_;
    std::string savedProblem_;
    int earlierMessages_ = 0;

public:
    std::map<std::string, int> tally_;
    int loadedSteps = 0;
    int goodSaves = 0;
    int comparedSaves = 0; // saved files read back and found equal to the window's tables
};

// Stops at the first problem, since FAIL() leaves the test, and prints the seed, the step and the
// latest actions, which is what a repeat of the walk needs.
TEST(Soak, RandomWalkThroughTheWindow) {
    const std::uint64_t seed = envNumber("QUENMARSH_SOAK_SEED", 20240611);
    const std::uint64_t steps = envNumber("QUENMARSH_SOAK_ACTIONS", 1500);
    Walk walk(seed);
    for (std::uint64_t n = 0; n < steps; ++n) {
        walk.step();
        const std::string problem = walk.check();
        if (!problem.empty()) {
            std::string recent;
            for (const auto& line : walk.log())
                recent += "  " + line + "\n";
            FAIL() << "seed " << seed << " (QUENMARSH_SOAK_SEED), step " << n << ": " << problem
                   << "\nlast steps:\n"
                   << recent;
        }
    }
    std::cout << "seed " << seed << ": " << steps << " steps, " << walk.loadedSteps
              << " with a document loaded, " << walk.goodSaves << " files saved and checked, "
              << walk.allMessages() << " messages to the user\n";
    for (const auto& [kind, count] : walk.tally_)
        std::cout << "  " << kind << ": " << count << "\n";
    // A walk in which every Open failed, or no save was read back, would pass
    // the checks above without having tried anything. Over thirty seeds, 18 to
    // 37 % of 1500 steps ran loaded and 13 to 23 saves were compared; the
    // floors leave room for any seed. Shorter walks vary too much to say.
    if (steps >= 1000) {
        // Whole-number division: the default 1500 steps need at least 187 loaded steps and 6
        // compared saves.
        EXPECT_GE(walk.loadedSteps, static_cast<int>(steps / 8))
            << "too few steps ran with a document loaded";
        EXPECT_GE(walk.comparedSaves, static_cast<int>(steps / 250))
            << "too few saves were read back and compared";
    }
}

} // namespace

// The test has its own main because the platform name and the message handler must be in place
// before QApplication is built, which reads the first and may already print through the second.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // With the signal ignored, a write past the file size limit fails with an error the code can
    // report, instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // The offscreen platform says for every window it cannot raise or size.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context,
                              const QString& text) {
        if (type == QtWarningMsg && text.startsWith(QLatin1String("This plugin does not support")))
            return;
        std::cerr << qPrintable(qFormatLogMessage(type, context, text)) << '\n';
    });
    QApplication app(argc, argv);
    // Lives until RUN_ALL_TESTS() has returned, because the folder is deleted together with this
    // object.
    QTemporaryDir settings;
    quenmarsh::shell::testing::isolateSettings(settings);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
