// SPDX-License-Identifier: MIT
#pragma once

// The main window. It owns everything the editor knows for as long as it runs:
// the terrain document and the selection, the view's extent, the drawing mode
// flags, the caption's base text and the developer access-code buffer.
//
// Controls keep the names of the window design: each is an objectName and a
// member of the same name (Command9, savebutton, List5, Toolbox1, Master, ...),
// so tests and later parts of the program find them by those names. Places and
// sizes are written in twips and turned into pixels by the twips helpers.

#include "drawing.h"
#include "file_io.h"
#include "help_pictures.h"
#include "navigation.h"
#include "secondary_windows.h"
#include "terrain_document.h"
#include "user_dialogs.h"

#include <QByteArray>
#include <QFile>
#include <QMainWindow>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QMenu;
class QProgressBar;
class QScrollBar;
class QToolButton;
class QUndoStack;
class QWindow;

namespace quenmarsh::editing {
struct PickResult;
struct VertexChange;
struct VertexValues;
} // namespace quenmarsh::editing

namespace quenmarsh::shell {

class CanvasHost;
class CanvasWidget;
class VertexListModel;
class ViewportWidget;

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    // `dialogs` answers the file choosers and message boxes; the real Qt ones
    // when none is given.
    explicit Form1(std::unique_ptr<UserDialogs> dialogs = nullptr, QWidget* parent = nullptr);
    ~Form1() override;

    // --- State -------------------------------------------------------------
    const TerrainDocument& document() const { return document_; }
    TerrainDocument& document() { return document_; }
    const Selection& selection() const { return selection_; }
    bool documentLoaded() const { return selection_.documentLoaded; }
    // viewExtent and the drawing mode flags, in one place for the view code.
    const view::ViewState& viewState() const { return viewState_; }
    int viewExtent() const { return viewState_.viewExtent; }
    bool vertexPointsMode() const { return viewState_.modes.vertexPointsMode; }
    bool polygonPointsMode() const { return viewState_.modes.polygonPointsMode; }
    bool polygonsMode() const { return viewState_.modes.polygonsMode; }
    const QString& titleText() const { return titleText_; }
    const QString& keyBuffer() const { return keyBuffer_; }
    // The caption as the title bar shows it (windowTitle() holds it escaped).
    const QString& caption() const { return caption_; }
    // Canvas size in viewport units, as the last activation set it.
    double canvasWidth() const;
    double canvasHeight() const;
    // Channel 1: the source file of the loaded document, open read-only from a
    // successful load until the window is next cleared.
    bool sourceOpen() const { return channel1_.isOpen(); }
    QString sourcePath() const { return channel1_.fileName(); }

    // The Help and About windows while they exist (null otherwise).
    QWidget* helpWindow() const;
    QWidget* aboutWindow() const;
    // Where the help page's pictures come from; used when the Help window is
    // next created. Without one it shows drawn likenesses.
    void setHelpPictureProvider(HelpPictureProvider pictures);

    // --- Commands ----------------------------------------------------------
    void openCommand(); // Command9, menu "Open"
    // savebutton, menu "Save". True when the document was written.
    bool saveCommand();
    void newCommand();      // menu "New"
    void exitCommand();     // menu "Exit"
    void clearall();        // empties the window; Open, New and Exit run it first
    void developerToggle(); // Command16 and a complete access code
    void showHelpWindow();  // menu bar "Help"
    void showAboutWindow(); // menu bar "About"
    // Open with `path` already chosen: a file named on the command line.
    void openFile(const QString& path);

    // Inspection and editing, as the controls' events run them.
    void polygonPick();          // a row of Combo1 picked
    void rowPick();              // click on List5
    void vertexPick();           // click on List9
    void heightStep(int step);   // Command2 (+1), Command6 (-1)
    void drop(float x, float y); // picture2 released over the canvas (canvas units)

    // Undo and redo. Every change to the vertex tables (a drop, a height step,
    // typed coordinates) is one step; the history ends at clearall, and its
    // clean state marks the last successful save.
    QUndoStack* undoStack() const { return undoStack_; }
    QAction* undoAction() const { return undoAction_; }
    QAction* redoAction() const { return redoAction_; }
    // Edits to the loaded document that no successful save holds.
    bool hasUnsavedEdits() const;
    // F2 or Enter on the viewport, a double-click on the marker: the
    // coordinates dialog for the picked vertex of the loaded document.
    void editCoordinates();

    // Finding one's way around (form1_navigation.cpp).
    void zoomNotch(bool in, QPointF at); // Ctrl + wheel, + and -; `at` in viewport units
    void centreOnMarker();               // a double-click on a row of List5 or List9
    void showWholeTerrain();             // Home

    // --- Controls ----------------------------------------------------------
    // Toolbar
    QToolButton* Command9 = nullptr;
    QToolButton* savebutton = nullptr;
    QToolButton* Command16 = nullptr;
    QToolButton* Command15 = nullptr;
    QToolButton* Command8 = nullptr;
    QToolButton* zoomplus = nullptr;
    QToolButton* zoomminus = nullptr;
    QToolButton* Command7 = nullptr;
    QToolButton* Command4 = nullptr;
    QToolButton* Command5 = nullptr;
    QLabel* Label5 = nullptr;
    QComboBox* Combo1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QCheckBox* Master = nullptr;
    // View area
    ViewportWidget* OuterPict = nullptr;
    CanvasWidget* InnerPict = nullptr;
    QScrollBar* Vbar = nullptr;
    QScrollBar* Hbar = nullptr;
    // Right-hand frames
    QGroupBox* Toolbox1 = nullptr;
    QGroupBox* Toolbox2 = nullptr;
    QGroupBox* Toolbox3 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLineEdit* Text3 = nullptr;
    QToolButton* Command2 = nullptr;
    QToolButton* Command6 = nullptr;
    QListWidget* List5 = nullptr;
    QListView* List9 = nullptr;
    QListWidget* List7 = nullptr;
    QListWidget* List1 = nullptr;
    // Developer lists
    QListWidget* List2 = nullptr;
    QListWidget* List6 = nullptr;
    QListWidget* List8 = nullptr;
    QLabel* makerLabel = nullptr;

    // Menu bar. "new" is a keyword, so its member carries a trailing underscore;
    // its objectName is "new" like the others.
    QMenu* file = nullptr;
    QAction* new_ = nullptr;
    QAction* loadfile = nullptr;
    QAction* savefilemenu = nullptr;
    QAction* Convert = nullptr;
    QAction* menubar2 = nullptr;
    QAction* exit = nullptr;
    QMenu* tool = nullptr;
    QAction* levelz = nullptr;
    QAction* texturemenu = nullptr;
    QMenu* polygonmenu = nullptr;
    QAction* clearpolygon = nullptr;
    QAction* polygon = nullptr;
    QAction* menubar = nullptr;
    QAction* polygonall = nullptr;
    QAction* polygon3 = nullptr;
    QMenu* vertexmenu = nullptr;
    QAction* drawvertex = nullptr;
    QAction* vercalmenu = nullptr;
    QAction* helptext = nullptr;
    QAction* about = nullptr;

    VertexListModel* vertexRows() const { return vertexRows_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildToolbar(QWidget* area);
    void buildViewArea(QWidget* area);
    void buildFrames(QWidget* area);
    void buildDeveloperPanels(QWidget* area);
    void buildMenus();
    void connectCommands();

    void activation();
    void onFocusWindowChanged(QWindow* window);
    void typedIntoPolygonList(const QString& text);
    void setCaption(const QString& caption);
    void setProgress(int value);

    // Open's steps after the user has chosen a path.
    void openPath(const QString& path);
    void loadFromChannel1(const QString& path);
    void failLoad(const QString& path, const QString& reason);
    // Whether the file at the source's path holds something other than what
    // this window last knew there: the bytes loaded, or its own save onto it.
    bool sourceChangedOnDisk() const;

    // --- View ----------------------------------------------------------------
    // What the drawing operations of src/view work on: this window's document,
    // selection, view state, canvas and host.
    view::View view();
    void setCanvasSize(double width, double height);
    void clearCanvas();
    void refreshCanvas();
    void scrollsetup();
    void afterLoad(); // applies the square and draws the polygon points

    // The text of List5's selected row, empty when none is selected.
    QString selectedPolygonRow() const;
    void setMarkerToolTip(const std::string& text);
    void setFields(const std::string& x, const std::string& y, const std::string& z);
    void showPick(const editing::PickResult& result);

    bool isSecondaryWindow(const QWindow* window) const;

    // Before New, Open, Exit and closing: true to go on, after the user saved
    // or chose to drop the edits; false leaves everything as it was.
    bool settleUnsavedEdits();
    // The name the question "Save changes to NAME?" gives the document.
    QString documentName() const;
    void pushStep(const QString& text, const editing::VertexChange& change);
    // An undo or a redo: writes the numbers, then shows the vertex as a pick
    // of it would.
    void writeStep(std::int32_t vertex, const editing::VertexValues& values);
    // A message once the event that asks for it is over (a drop ends a drag).
    void tellLater(const QString& text);
    void polygonPickTyped(); // a number typed into Combo1 and Enter
    bool isUndoOrRedoKey(const QKeyEvent* event) const;

    void connectNavigation();
    // The vertex the marker stands on, when it shows and stands on the selected one.
    std::optional<std::int32_t> markerVertex() const;
    void setBars(std::int32_t hbar, std::int32_t vbar);
    void placeCanvas(const view::EdgePlace& h, const view::EdgePlace& v);

    std::unique_ptr<UserDialogs> dialogs_;
    VertexListModel* vertexRows_ = nullptr;

    TerrainDocument document_;
    Selection selection_;
    view::ViewState viewState_;
    std::unique_ptr<CanvasHost> host_;
    QString titleText_;
    QString keyBuffer_;
    QString accessCode_;
    QString caption_;

    QFile channel1_;
    // The source's bytes as the load read them, kept until the next clearall:
    // every save is made from these and the tables, so a source that another
    // program changes after Open can never mix into a saved file.
    FileBytes loadedSource_;
    QString loadedPath_;
    // A digest of the file this window last saved onto the source's own path;
    // empty while that path should still hold the bytes loaded.
    QByteArray savedOntoSource_;

    SecondaryWindows secondary_{this};
    QPointer<QWidget> lastSecondary_;

    // Where the keyboard focus was before the main window got it: activation
    // runs only on the first showing and on a return from Help or About.
    enum class FocusOrigin { Nothing, Main, Secondary, Other };
    FocusOrigin lastFocus_ = FocusOrigin::Nothing;
    bool activatedOnce_ = false;

    // Whether the last row or vertex pick placed the marker.
    bool pickPlacedMarker_ = false;
    // Whether a pick has placed the marker since the window was last cleared:
    // the coordinates dialog edits only a vertex the user picked in this
    // document.
    bool pickedSinceClear_ = false;

    QUndoStack* undoStack_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    // The file the document was last loaded from or saved to.
    QString documentPath_;

    // The world point a pointer held still zooms at.
    view::PointerAnchor zoomAnchor_;
};

} // namespace quenmarsh::shell
