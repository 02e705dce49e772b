#pragma once

// The main window: the strip being edited, its zoomed view and every command.

#include <QImage>
#include <QMainWindow>
#include <QString>

#include <functional>

class QAction;
class QFileDialog;
class QFontDialog;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QScrollBar;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace mirolan::gui {

class ImageBox;
class TForm3;

// A dialog made on its first use and kept for the rest of the run, so that it
// remembers its last file name or font; used like the pointer it holds. Made at
// start-up, the file and font dialogs (and the font database behind the latter)
// would cost several times as much as the whole rest of the window.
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

    // "Mirolan v1.0": the window's caption and the title of the error box.
    static QString applicationTitle();

    // The About box is made after the main window, as at start-up.
    void setAboutBox(TForm3 *about) { mAbout = about; }
    TForm3 *aboutBox() const { return mAbout; }

    const QImage &strip() const { return mStrip; }
    const QImage &scratch() const { return mScratch; }
    const QImage &zoomImage() const { return mZoom; }
    int shiftX() const { return ShiftX; }
    int shiftY() const { return ShiftY; }
    // The firmware file Save writes: the last one that opened successfully.
    const QString &currentFile() const { return mCurrentFile; }

    // Working methods.
    void Clear();          // blank strip and scratch image, then redraw
    void Enable();         // switch into the editing state, for good
    void RefrechImage();   // redraw the actual-size strip and the zoomed view
    void FindTextBMP(const QString &name);  // load the glyphs of a firmware file
    void SaveFile(const QString &name);     // write the glyphs into a firmware file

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

    void ScrollChange(int position);
    void ZoomMouseDown(Qt::MouseButton button, int X, int Y);
    void ZoomMouseMove(int X, int Y);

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

    // Copies the scratch window at the nudge offsets into the strip and redraws.
    void copyScratchToStrip();

    // The one error path of every command: a mirolan::Error (or any other
    // exception) stops the command and shows the application's error box.
    void guarded(const std::function<void()> &command);
    // Shows the help file's text in a read-only window of the program's own,
    // for a desktop that has no viewer to open it with.
    void showHelpText(const QString &path);
    void showError(const QString &message);

    // Menu items; each toolbar twin shares its QAction.
    QAction *N4 = nullptr, *N5 = nullptr, *N6 = nullptr, *N8 = nullptr;
    QAction *imp2 = nullptr, *exp2 = nullptr, *brach = nullptr, *Rehot = nullptr;
    QAction *clearall = nullptr, *font2 = nullptr, *N9 = nullptr, *N10 = nullptr;

    QToolBar *ToolBar1 = nullptr;
    QToolBar *pt = nullptr;
    QStatusBar *sp = nullptr;
    QLabel *spPanel0 = nullptr;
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

    LazyDialog<QFileDialog> OD;    // open a firmware file
    LazyDialog<QFileDialog> sd;    // Save As; keeps its own last name
    LazyDialog<QFileDialog> odBMP; // import a picture, with a preview
    LazyDialog<QFileDialog> SDBMP; // export the strip
    LazyDialog<QFontDialog> fd;    // keeps the last font chosen

    TForm3 *mAbout = nullptr;
    QPlainTextEdit *mHelpText = nullptr;  // made on the first Help that needs it

    QImage mStrip;    // the document: 180 x 32
    QImage mScratch;  // source of font rendering and picture import
    QImage mZoom;     // 720 x 128 view of the strip
    QString mCurrentFile;

    int ShiftX = 0;   // scratch position copied into the strip
    int ShiftY = 0;
};

} // namespace mirolan::gui
