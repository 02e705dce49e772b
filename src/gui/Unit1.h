#pragma once

// The main window: the strip being edited, its zoomed view and every command.

#include <QImage>
#include <QMainWindow>
#include <QString>

#include "engine/Document.h"
#include "engine/Identity.h"
#include "engine/Image.h"
#include "gui/FileChooser.h"

#include <functional>

class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QScrollBar;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace mirolan::gui {

class FontDialog;
class KeyBrush;
class ImageBox;
class LargeView;
class StatusPanel;
class TForm3;

// A dialog made on its first use and kept for the rest of the run, so that it
// remembers what it showed last (the font dialog its font) and shows as the
// same window each time; used like the pointer it holds. Made at start-up,
// the font dialog (and the font database behind it) would cost several times
// as much as the whole rest of the window.
template <typename Dialog>
class LazyDialog
{
public:
    explicit LazyDialog(std::function<Dialog *()> make) : mMake(std::move(make)) {}

    Dialog *get() const
    {
        if (!mDialog)
            mDialog = mMake();
        return mDialog;
    }
    Dialog *operator->() const { return get(); }
    operator Dialog *() const { return get(); }

private:
    std::function<Dialog *()> mMake;
    mutable Dialog *mDialog = nullptr;  // a child of the window, which deletes it
};

class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // How far a wheel notch, a click in the scroll bar's trough and PageUp or
    // PageDown move the zoomed view: one digit, in zoom pixels.
    static constexpr int GlyphStep = 72;

    // The undo steps kept; older ones are forgotten.
    static constexpr int UndoSteps = engine::Document::UndoSteps;

    // "Mirolan v1.0": the window's caption and the title of the error box.
    static QString applicationTitle();

    // The About box `Form3`, a child of the window, made after it as the
    // program starts.
    void setAboutBox(TForm3 *about) { mAbout = about; }
    TForm3 *aboutBox() const { return mAbout; }

    // The document the window shows and edits: the strip, the scratch image,
    // the nudge offsets, the current file and the history. Another view of
    // the glyphs may edit it too; the window follows every change.
    engine::Document &document() { return mDocument; }
    const engine::Document &document() const { return mDocument; }

    // The pixels of the moment, as images of their own.
    QImage strip() const { return mStripView.copy(); }
    QImage scratch() const { return mScratchView.copy(); }
    QImage zoomImage() const;
    int shiftX() const { return mDocument.shiftX(); }
    int shiftY() const { return mDocument.shiftY(); }
    // The firmware file Save writes: the last one that opened successfully.
    QString currentFile() const { return QString::fromStdString(mDocument.currentFile()); }
    // Whether Save would change the glyph bytes of the current file: the block
    // encoded from the strip differs from the one last read from or written to it.
    bool hasUnsavedChanges() const { return mDocument.hasUnsavedChanges(); }

    // Whether the grid and the brush are on, for every view of the strip.
    bool gridShown() const;
    bool brushOn() const;
    // The brush in any view of the strip, at strip cells: a press paints the
    // cell, or with Shift starts a stroke that the moves continue and the
    // release of its button ends. With the brush off, nothing.
    void brushPress(Qt::MouseButton button, QPoint cell, Qt::KeyboardModifiers modifiers);
    void brushMove(QPoint cell);
    void brushRelease(Qt::MouseButton button);
    // The brush by keyboard and its cursor, in every view of the strip.
    KeyBrush *keyBrush() const { return mKeys; }
    // «Крупный вид», made on its first showing.
    LargeView *largeWindow() const { return mLargeView; }

    // Opens `name` as a firmware, as Open does after its dialog (unsaved
    // changes asked about first), once the event loop runs again: for a file
    // named on the command line or dropped on the window.
    void openLater(const QString &name);
    // Whether the window manager has had its word on the window: exposed and
    // framed, or focused where there are no frames.
    bool placedByWindowManager() const;

    // Working methods.
    void Clear();          // blank strip and scratch image, one step of the document
    void Enable();         // switch into the editing state, for good: the table's editing commands
    void RefrechImage();   // redraw the actual-size strip and the zoomed view
    void FindTextBMP(const QString &name);  // load the glyphs of a firmware file
    void SaveFile(const QString &name);     // write the glyphs into a firmware file
    // The first status panel: «Только для прошивки C2», or in short why the
    // file open does not look like that firmware, in full in its tip.
    void showIdentity(const engine::FirmwareIdentity &identity);

public slots:
    // File and help commands.
    void N4Click();   // Открыть
    void N5Click();   // Сохранить
    void N6Click();   // Сохранить как ...
    void N8Click();   // Выход
    void N9Click();   // Справка
    void N10Click();  // О программе ...

    // Editing tools.
    void imp2Click();
    void exp2Click();
    void brachClick();
    void RehotClick();
    void clearallClick();
    void font2Click();
    void YupClick();
    void YdownClick();
    void XliftClick();
    void XrigtClick();
    void largeViewClick();  // Крупный вид

    // Undo and redo of the document's steps, at the end of «Правка».
    void undoClick();
    void redoClick();

    void ScrollChange(int position);
    void ZoomMouseDown(Qt::MouseButton button, int X, int Y);
    void ZoomMouseMove(int X, int Y);
    // The wheel over the zoomed view moves Scroll one digit a notch: by
    // `steps` zoom pixels, to the left where positive.
    void ZoomMouseWheel(int steps);

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createComponents();
    void createActions();
    void createToolBars();
    // Narrows the readout's font, if need be, so that the widest readout shows
    // whole in its 50-pixel panel in whatever font stands in for the designed
    // one. Done on entering the editing state, when the readout first matters:
    // resolving a narrowed font is a good part of start-up otherwise.
    void fitReadout();
    // Gives the nudge arrows their pictures on entering the editing state, the
    // first time they can be seen.
    void drawNudges();

    // Moves the nudge offsets by (dx, dy) and copies the window at them.
    void nudge(int dx, int dy);
    // Loads a picture into the scratch image and its corner into the strip.
    void importPicture(const QString &name);
    // Follows a change of the document: redraws what it touched.
    void documentChanged(const engine::Changes &changes);
    // Follows the keyboard's cursor: ringed in the zoomed view while it has
    // the focus, scrolled into sight, named by the readout.
    void keyCursorMoved(QPoint cell);
    // The zoomed view's description for assistive technology: what it shows
    // and the cell the keyboard's cursor is on, as the readout names it.
    void describeZoom(QPoint cell);
    // Undo and redo available as the history allows, named after their steps.
    void showHistory();

    // With unsaved changes, asks whether to save them before they would be
    // lost; true when the caller may go on.
    bool saveChangesFirst();
    // Opens `name` once the window manager has placed the window.
    void openWhenPlaced(const QString &name);
    // The file a drop would open or import, or an empty string when the drop
    // is refused.
    QString droppedFile(const QDropEvent &event) const;

    // The one error path of every command: a mirolan::Error (or any other
    // exception) stops the command and shows the application's error box.
    // True when the command ran to its end.
    bool guarded(const std::function<void()> &command);
    // Shows the help file's text in a read-only window of the program's own,
    // for a desktop that has no viewer to open it with.
    void showHelpText(const QString &path);
    void showError(const QString &message);

    // Menu items; each toolbar twin shares its QAction.
    QAction *N4 = nullptr, *N5 = nullptr, *N6 = nullptr, *N8 = nullptr;
    QAction *imp2 = nullptr, *exp2 = nullptr, *brach = nullptr, *Rehot = nullptr;
    QAction *clearall = nullptr, *font2 = nullptr, *N9 = nullptr, *N10 = nullptr;
    QAction *undo = nullptr, *redo = nullptr, *largeView = nullptr;

    QToolBar *ToolBar1 = nullptr;
    QToolBar *pt = nullptr;
    QStatusBar *sp = nullptr;
    StatusPanel *spPanel0 = nullptr;
    QLabel *spPanel1 = nullptr;  // cursor readout

    QFrame *Bevel2 = nullptr;  // the line above the status bar
    QWidget *Ed = nullptr;
    QFrame *Bevel1 = nullptr;  // frame around the actual-size strip
    ImageBox *OrFont = nullptr;
    ImageBox *fontimag = nullptr;
    QWidget *Panel1 = nullptr;
    QScrollBar *Scroll = nullptr;
    QFrame *PS = nullptr;
    ImageBox *Zoom = nullptr;
    QWidget *driv = nullptr;
    QToolButton *Yup = nullptr, *Ydown = nullptr, *Xrigt = nullptr, *Xlift = nullptr;

    FileChooser OD;     // open a firmware file
    FileChooser sd;     // Save As; keeps its own last name
    FileChooser odBMP;  // import a picture, with a preview
    FileChooser SDBMP;  // export the strip
    LazyDialog<FontDialog> fd;     // keeps the last font, colour and layout chosen

    TForm3 *mAbout = nullptr;
    QPlainTextEdit *mHelpText = nullptr;  // made on the first Help that needs it

    engine::Document mDocument;
    LargeView *mLargeView = nullptr;
    KeyBrush *mKeys = nullptr;
    // Views on the document's pixels and on the zoom drawn from them, for the
    // image components; the scratch view follows the image the document holds.
    QImage mStripView;
    QImage mScratchView;
    engine::Image mZoomImage;  // 720 x 128 view of the strip, once the editor panel shows
    QImage mZoom;
};

} // namespace mirolan::gui
