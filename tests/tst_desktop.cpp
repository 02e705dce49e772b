// The window on a real desktop: an X server with a window manager, which
// frames, places and focuses the windows as a user's does. Run through
// tests/support/on-desktop; the faults here do not show offscreen.

#include "core/GlyphStrip.h"
#include "gui/Application.h"
#include "gui/FontDialog.h"
#include "gui/KeyBrush.h"
#include "gui/LargeView.h"
#include "gui/Unit1.h"
#include "gui/Unit3.h"
#include "support/Fixtures.h"
#include "support/ModalAnswers.h"

#include <QtTest>

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QWheelEvent>

#include <memory>

using namespace Qt::StringLiterals;
using namespace mirolan::gui;

namespace {

// The property `name` of `window` as xprop shows it.
QString property(const QWidget *window, const QString &name)
{
    QProcess xprop;
    xprop.start(u"xprop"_s, {u"-id"_s, QString::number(window->winId()), name});
    if (!xprop.waitForFinished(10000))
        return {};
    return QString::fromLatin1(xprop.readAllStandardOutput()).trimmed();
}

// The decorations a window asks for in its Motif hints (flags, functions,
// decorations, …), or -1 when it asks for none in particular.
int motifDecorations(const QWidget *window)
{
    const QStringList fields = property(window, u"_MOTIF_WM_HINTS"_s).section(u'=', 1).split(u',');
    bool ok = false;
    const int flags = fields.value(0).trimmed().toInt(&ok, 16);
    if (!ok || !(flags & 0x2))
        return -1;
    return fields.value(2).trimmed().toInt(nullptr, 16);
}

// Where the X server has the inside of `window` on the screen: what the user
// sees, which Qt's own idea of the window's geometry follows only as the
// window manager's notices come in. Empty when it cannot tell.
QRect serverGeometry(const QWidget *window)
{
    QProcess xwininfo;
    xwininfo.start(u"xwininfo"_s, {u"-id"_s, QString::number(window->winId())});
    if (!xwininfo.waitForFinished(10000))
        return {};
    QMap<QString, int> values;
    for (const QString &line : QString::fromLatin1(xwininfo.readAllStandardOutput()).split(u'\n')) {
        const QString name = line.section(u':', 0, 0).trimmed();
        bool ok = false;
        const int value = line.section(u':', 1).trimmed().toInt(&ok);
        if (ok)
            values.insert(name, value);
    }
    const QStringList fields = {u"Absolute upper-left X"_s, u"Absolute upper-left Y"_s, u"Width"_s,
                                u"Height"_s};
    for (const QString &field : fields)
        if (!values.contains(field))
            return {};
    return {values[fields[0]], values[fields[1]], values[fields[2]], values[fields[3]]};
}

// The frame the window manager drew around `window`, from the extents it
// announces, where the X server has it; empty until it has framed it.
QRect frameOf(const QWidget *window)
{
    const QStringList sides = property(window, u"_NET_FRAME_EXTENTS"_s).section(u'=', 1).split(u',');
    if (sides.size() != 4)
        return {};
    QList<int> extents;
    for (const QString &side : sides)
        extents << side.trimmed().toInt();
    const QRect inside = serverGeometry(window);
    if (inside.isEmpty())
        return {};
    return inside.adjusted(-extents[0], -extents[2], extents[1], extents[3]);
}

// Whether the frames of `box` and `owner` have one centre, give or take
// rounding, as the screen shows them; says where each is in `where`.
bool centredOn(const QWidget *box, const QWidget *owner, QString &where)
{
    const QRect boxFrame = frameOf(box), ownerFrame = frameOf(owner);
    const QPoint centre = boxFrame.center(), expected = ownerFrame.center();
    where = u"box centred at %1,%2, window at %3,%4"_s.arg(centre.x())
                .arg(centre.y())
                .arg(expected.x())
                .arg(expected.y());
    return !boxFrame.isEmpty() && !ownerFrame.isEmpty() && (centre - expected).manhattanLength() <= 2;
}

// The longest wait for the window manager: a slow one on a busy machine.
constexpr int Patience = 20000;

// What `widget` shows, in the strip's pixel format.
QImage shown(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Whether the large view shows strip pixel `cell` in `colour` on the screen:
// what it has drawn there, not what it would draw if asked.
bool showsCell(StripView *view, QPoint cell, QRgb colour)
{
    const QPoint at = view->mapToGlobal(view->cellRect(cell).center());
    const QImage pixel = view->screen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
    return !pixel.isNull() && QColor(pixel.pixel(0, 0)).rgb() == QColor::fromRgb(colour).rgb();
}

// A mouse event sent to `widget` at `at`, with the buttons it holds.
void mouse(QWidget *widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
           Qt::KeyboardModifiers modifiers = {})
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, modifiers);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void typedNameLeavesNoSuggestions_data();
    void typedNameLeavesNoSuggestions();
    void typedFolderLeavesNoSuggestions_data();
    void typedFolderLeavesNoSuggestions();
    void aboutBoxCentredFirstTime();
    void errorBoxCentred();
    void typeColumnWhole_data();
    void typeColumnWhole();
    void fontDialogKeepsItsPlace();
    void largeView();
    void largeViewGridAndEdges_data();
    void largeViewGridAndEdges();
    void sampleLine();
    void largeViewKeepsItsPlace();
    void largeViewFirstPlace();
    void gettingAround_data();
    void gettingAround();
    void keyboardPainting();
    void accessibleNames_data();
    void accessibleNames();
    void viewDescriptions();
    void focusAfterNudgesHide_data();
    void focusAfterNudgesHide();
    void focusAfterAbout();

private:
    std::unique_ptr<TForm1> mForm;
    std::optional<QTemporaryDir> mDir;
};

void TestDesktop::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
    setUpApplication(*qApp);
}

void TestDesktop::init()
{
    mDir.emplace();
    QVERIFY(mDir->isValid());
    mForm = makeForms();
    mForm->show();
    QVERIFY(QTest::qWaitForWindowActive(mForm.get()));
}

void TestDesktop::cleanup()
{
    mForm.reset();
    mDir.reset();
}

void TestDesktop::typedNameLeavesNoSuggestions_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name");  // an existing file, so that it is suggested
    QTest::addColumn<bool>("click");    // the dialog's button clicked, not Return

    for (const bool click : {false, true}) {
        const char *how = click ? "click" : "Return";
        QTest::addRow("Открыть, %s", how) << u"N4"_s << u"fw.bin"_s << click;
        QTest::addRow("Сохранить как, %s", how) << u"N6"_s << u"copy.bin"_s << click;
        QTest::addRow("Импорт BMP, %s", how) << u"imp2"_s << u"glyphs.bmp"_s << click;
        QTest::addRow("Экспорт BMP, %s", how) << u"exp2"_s << u"glyphs.bmp"_s << click;
    }
}

// A name typed key by key through the window system, the way the keyboard
// sends it, then Return or one click on the dialog's Открыть or Сохранить
// while the suggestions show: the dialog takes the name at once, the list of
// suggestions goes with it, and the next click reaches the window.
void TestDesktop::typedNameLeavesNoSuggestions()
{
    QFETCH(QString, command);
    QFETCH(QString, name);
    QFETCH(bool, click);
    for (const QString &file : {u"fw.bin"_s, u"copy.bin"_s})
        QVERIFY(fixtures::writeFile(mDir->filePath(file), fixtures::savedFirmware(1)));
    QVERIFY(fixtures::writeBmp(mDir->filePath(u"glyphs.bmp"_s), fixtures::patternPicture(180, 32)));
    mForm->FindTextBMP(mDir->filePath(u"fw.bin"_s));

    QPointer<QWidget> suggestions;
    bool accepted = false;
    const QList<modal::Shown> shown =
        modal::run(mForm.get(), command, {modal::as<QFileDialog>([&](QFileDialog *dialog) {
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        auto *edit = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
        QVERIFY(edit && edit->completer());
        suggestions = edit->completer()->popup();
        QTRY_VERIFY(edit->hasFocus());
        edit->clear();
        QWindow *window = dialog->windowHandle();
        const QString typed = mDir->filePath(name);
        for (const QChar c : typed)
            QTest::keyClick(window, c.toLatin1());
        QTRY_VERIFY2(suggestions && suggestions->isVisible(), "no suggestions came for a typed name");
        if (click) {
            auto *buttons = dialog->findChild<QDialogButtonBox *>(u"buttonBox"_s);
            QVERIFY(buttons);
            QPushButton *accept = buttons->button(dialog->acceptMode() == QFileDialog::AcceptOpen
                                                      ? QDialogButtonBox::Open
                                                      : QDialogButtonBox::Save);
            QVERIFY(accept && accept->isEnabled());
            // Pressed and released apart, as a hand does.
            const QPoint on = accept->mapTo(dialog, accept->rect().center());
            QTest::mousePress(window, Qt::LeftButton, {}, on);
            QTest::qWait(100);
            QTest::mouseRelease(window, Qt::LeftButton, {}, on);
        } else {
            QTest::keyClick(window, Qt::Key_Return);
        }
        QTRY_VERIFY2(!dialog->isVisible(), "the dialog did not take the name");
        accepted = dialog->result() == QDialog::Accepted;
    })});
    QCOMPARE(shown.size(), 1);
    QVERIFY(accepted);

    QCoreApplication::processEvents();
    QVERIFY2(!suggestions || !suggestions->isVisible(), "the suggestions stayed on screen");
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    // The brush button takes the next click.
    auto *brush = mForm->findChild<QToolButton *>(u"t1"_s);
    QVERIFY(brush);
    QTest::mouseClick(brush, Qt::LeftButton);
    QVERIFY(brush->isChecked());
}

void TestDesktop::typedFolderLeavesNoSuggestions_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Открыть") << u"N4"_s;
    QTest::newRow("Импорт BMP") << u"imp2"_s;
    QTest::newRow("Экспорт BMP") << u"exp2"_s;
}

// A folder's name typed while the suggestions show, then Return: the dialog
// moves into the folder, and the list of suggestions goes, instead of staying
// over the dialog's «Типы файлов».
void TestDesktop::typedFolderLeavesNoSuggestions()
{
    QFETCH(QString, command);
    QVERIFY(fixtures::writeFile(mDir->filePath(u"fw.bin"_s), fixtures::savedFirmware(1)));
    QVERIFY(QDir(mDir->path()).mkdir(u"pictures"_s));
    QVERIFY(fixtures::writeBmp(mDir->filePath(u"pictures/glyphs.bmp"_s), fixtures::patternPicture(180, 32)));
    QVERIFY(fixtures::writeFile(mDir->filePath(u"pictures/glyphs.bin"_s), fixtures::savedFirmware(2)));
    mForm->FindTextBMP(mDir->filePath(u"fw.bin"_s));

    QPointer<QWidget> suggestions;
    QString entered;
    bool left = false;
    modal::run(mForm.get(), command, {modal::as<QFileDialog>([&](QFileDialog *dialog) {
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        auto *edit = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
        QVERIFY(edit && edit->completer());
        suggestions = edit->completer()->popup();
        QTRY_VERIFY(edit->hasFocus());
        edit->clear();
        QWindow *window = dialog->windowHandle();
        for (const QChar c : mDir->filePath(u"pictures"_s))
            QTest::keyClick(window, c.toLatin1());
        QTRY_VERIFY2(suggestions && suggestions->isVisible(), "no suggestions came for a typed folder");
        QTest::keyClick(window, Qt::Key_Return);
        const QString folder = mDir->filePath(u"pictures"_s);
        QTRY_COMPARE(dialog->directory().absolutePath(), folder);
        entered = dialog->directory().absolutePath();
        QVERIFY(dialog->isVisible());
        // Hidden once the folder's listing has come, which is when Qt's
        // completer would show the list again.
        auto *files = dialog->findChild<QFileSystemModel *>();
        QVERIFY(files);
        QTRY_VERIFY(files->rowCount(files->index(folder)) > 0);
        left = QTest::qWaitFor([&] { return !suggestions || !suggestions->isVisible(); }, 3000);
        QCoreApplication::processEvents();
        left = left && suggestions && !suggestions->isVisible();
        // The next name typed is suggested as before.
        edit->selectAll();
        QTest::keyClick(window, 'g');
        QTRY_VERIFY2(suggestions && suggestions->isVisible(), "no suggestions came after the folder");
        dialog->reject();
    })});
    QCOMPARE(entered, mDir->filePath(u"pictures"_s));
    QVERIFY2(left, "the suggestions stayed over the dialog in the folder");
}

// Centred over the main window's frame the first time it shows too, when the
// window manager has not framed it yet. It asks for a dialog's frame with no
// minimise button; a window manager that offers to minimise it anyway (openbox
// does) sees it come back at once, and the main window with it.
void TestDesktop::aboutBoxCentredFirstTime()
{
    TForm3 *about = mForm->aboutBox();
    QVERIFY(about);
    QString where;
    bool centred = false;
    int decorations = 0;
    bool back = false;
    modal::run(mForm.get(), u"N10"_s, {[&](QWidget *window) {
        QCOMPARE(window, about);
        QVERIFY(QTest::qWaitForWindowActive(window));
        centred = QTest::qWaitFor([&] { return centredOn(window, mForm.get(), where); }, Patience);
        decorations = motifDecorations(window);
        window->showMinimized();
        back = QTest::qWaitFor([&] {
            return !window->isMinimized() && window->isVisible() && !mForm->isMinimized()
                   && mForm->isVisible();
        });
        about->findChild<QPushButton *>(u"Button1"_s)->click();
    }});
    QVERIFY2(centred, qPrintable(where));
    const int title = 0x08, minimise = 0x20, maximise = 0x40;
    QVERIFY2(decorations != -1 && (decorations & title) && !(decorations & (minimise | maximise)),
             qPrintable(QString::number(decorations, 16)));
    QVERIFY(back);
}

// The box about a file named on the command line that cannot be opened comes
// before the window manager has placed the window; it is centred on the
// window all the same, as every box of the program is.
void TestDesktop::errorBoxCentred()
{
    mForm.reset();
    mForm = makeForms();
    QString text, where;
    bool centred = false;
    modal::Script script({[&](QWidget *window) {
        auto *box = qobject_cast<QMessageBox *>(window);
        QVERIFY(box);
        text = box->text();
        QVERIFY(QTest::qWaitForWindowActive(window));
        centred = QTest::qWaitFor([&] { return centredOn(window, mForm.get(), where); }, Patience);
        box->accept();
    }});
    mForm->show();
    mForm->openLater(mDir->filePath(u"missing.bin"_s));
    QTRY_COMPARE_WITH_TIMEOUT(script.shown().size(), 1, Patience);
    QVERIFY2(script.faults().isEmpty(), qPrintable(script.faults()));
    QVERIFY2(text.contains(u"missing.bin"_s), qPrintable(text));
    QVERIFY2(centred, qPrintable(where));
}

void TestDesktop::typeColumnWhole_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Импорт BMP") << u"imp2"_s;
    QTest::newRow("Экспорт BMP") << u"exp2"_s;
}

// The picture dialogs' Type column shows a picture's type whole, in the
// desktop's own font: «Изображение Windows BMP», the widest they list.
void TestDesktop::typeColumnWhole()
{
    QFETCH(QString, command);
    QVERIFY(fixtures::writeFile(mDir->filePath(u"fw.bin"_s), fixtures::firmwareImage()));
    QVERIFY(fixtures::writeBmp(mDir->filePath(u"glyphs.bmp"_s), fixtures::patternPicture(180, 32)));
    mForm->FindTextBMP(mDir->filePath(u"fw.bin"_s));
    int wanted = 0, given = 0;
    modal::run(mForm.get(), command, {modal::as<QFileDialog>([&](QFileDialog *dialog) {
        auto *tree = dialog->findChild<QTreeView *>(u"treeView"_s);
        QVERIFY(tree);
        QAbstractItemView *details = tree;
        dialog->setDirectory(mDir->path());
        QTRY_VERIFY(details->model()->rowCount(details->rootIndex()) > 0);
        QTRY_VERIFY(details->sizeHintForColumn(2) > 0);
        wanted = details->sizeHintForColumn(2);
        given = tree->header()->sectionSize(2);
        dialog->reject();
    })});
    QVERIFY2(wanted <= given, qPrintable(u"%1 wanted, %2 given"_s.arg(wanted).arg(given)));
}

void TestDesktop::gettingAround_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");

    QTest::newRow("a wheel notch down") << u"wheel down"_s << 0 << 72;
    QTest::newRow("a wheel notch up") << u"wheel up"_s << 200 << 128;
    QTest::newRow("a click in the trough, right") << u"trough right"_s << 0 << 72;
    QTest::newRow("a click in the trough, left") << u"trough left"_s << 300 << 228;
    QTest::newRow("PageDown") << u"PageDown"_s << 72 << 144;
    QTest::newRow("PageDown at the end") << u"PageDown"_s << 400 << 448;
    QTest::newRow("PageUp") << u"PageUp"_s << 144 << 72;
    QTest::newRow("Home") << u"Home"_s << 300 << 0;
    QTest::newRow("End") << u"End"_s << 10 << 448;
}

// A wheel notch, a click in the scroll bar's trough and PageUp or PageDown
// each move the zoomed view by one digit, Home and End to its ends; the
// readout then names the cell that came under the pointer, which did not move.
void TestDesktop::gettingAround()
{
    QFETCH(QString, step);
    QFETCH(int, from);
    QFETCH(int, to);
    QVERIFY(fixtures::writeFile(mDir->filePath(u"fw.bin"_s), fixtures::firmwareImage()));
    mForm->FindTextBMP(mDir->filePath(u"fw.bin"_s));
    auto *scroll = mForm->findChild<QScrollBar *>(u"Scroll"_s);
    auto *zoom = mForm->findChild<QWidget *>(u"Zoom"_s);
    auto *readout = mForm->findChild<QLabel *>(u"spPanel1"_s);
    QVERIFY(scroll && zoom && readout);
    scroll->setValue(from);

    // The pointer over the view, 101 zoom pixels right of what shows at the
    // viewport's left edge, and the readout not yet told.
    const QPoint at(from + 101, 50);
    QCursor::setPos(zoom->mapToGlobal(at));
    QTRY_VERIFY(QApplication::widgetAt(QCursor::pos()) == zoom);
    QCoreApplication::processEvents();
    readout->clear();

    if (step.startsWith(u"wheel"_s)) {
        const QPoint delta(0, step == u"wheel down"_s ? -120 : 120);
        QWheelEvent wheel(at, zoom->mapToGlobal(at), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(zoom, &wheel);
    } else if (step.startsWith(u"trough"_s)) {
        QStyleOptionSlider option;
        option.initFrom(scroll);
        option.orientation = Qt::Horizontal;
        option.minimum = scroll->minimum();
        option.maximum = scroll->maximum();
        option.sliderPosition = option.sliderValue = scroll->value();
        option.pageStep = scroll->pageStep();
        option.singleStep = scroll->singleStep();
        const auto part = step == u"trough right"_s ? QStyle::SC_ScrollBarAddPage
                                                    : QStyle::SC_ScrollBarSubPage;
        const QRect trough = scroll->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, scroll);
        QVERIFY(!trough.isEmpty());
        QTest::mouseClick(scroll, Qt::LeftButton, {}, trough.center());
    } else {
        const QMap<QString, Qt::Key> keys = {{u"PageDown"_s, Qt::Key_PageDown},
                                             {u"PageUp"_s, Qt::Key_PageUp},
                                             {u"Home"_s, Qt::Key_Home},
                                             {u"End"_s, Qt::Key_End}};
        QTest::keyClick(mForm->windowHandle(), keys.value(step));
    }
    QCOMPARE(scroll->value(), to);
    QCOMPARE(QCursor::pos(), zoom->mapToGlobal(QPoint(to + 101, 50)));
    QCOMPARE(readout->text(), mirolan::readoutText({to + 101, 50}));
}

// Painting without a mouse: Tab into the zoomed view, its cursor ringed on
// any glyph; the arrows move it a cell, End and PageDown a glyph to the
// right, Home and PageUp to the left, the view scrolling to keep it in sight;
// Space inks and Delete clears, one step each; Shift with the arrows inks the
// way, one step for the run. What is saved is what mirolan-cli shows.
void TestDesktop::keyboardPainting()
{
    const QString firmware = mDir->filePath(u"fw.bin"_s);
    QVERIFY(fixtures::writeFile(firmware, fixtures::savedFirmware(3)));
    mForm->FindTextBMP(firmware);
    mForm->Clear();
    auto *zoom = mForm->findChild<QWidget *>(u"Zoom"_s);
    auto *scroll = mForm->findChild<QScrollBar *>(u"Scroll"_s);
    auto *readout = mForm->findChild<QLabel *>(u"spPanel1"_s);
    QVERIFY(zoom && scroll && readout);
    QWindow *window = mForm->windowHandle();
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window, key, modifiers);
    };
    const auto ink = [&](int x, int y) { return mirolan::isInk(mForm->strip().pixel(x, y)); };

    for (int tab = 0; tab < 10 && !zoom->hasFocus(); ++tab)
        press(Qt::Key_Tab);
    QVERIFY(zoom->hasFocus());
    QCOMPARE(mForm->keyBrush()->cell(), QPoint(0, 0));
    QCOMPARE(readout->text(), mirolan::readoutText({0, 0}));

    // The brush off: the keys move the cursor and paint nothing.
    press(Qt::Key_Right);
    press(Qt::Key_Space);
    QVERIFY(!ink(1, 0));
    QCOMPARE(mForm->document().undoLabel(), "очистка");
    mForm->findChild<QAction *>(u"brach"_s)->trigger();

    // Three cells, three steps; the ring shows on ink and on background, the
    // grid on and off.
    const std::size_t start = mForm->document().stepIndex();
    press(Qt::Key_Right);
    press(Qt::Key_Space);
    press(Qt::Key_Down);
    press(Qt::Key_Space);
    press(Qt::Key_End);
    press(Qt::Key_Space);
    QVERIFY(ink(2, 0) && ink(2, 1) && ink(20, 1));
    QCOMPARE(mForm->document().stepIndex(), start + 3);
    QCOMPARE(mForm->keyBrush()->cell(), QPoint(20, 1));
    QCOMPARE(readout->text(), mirolan::readoutText({80, 4}));
    for (const bool grid : {false, true}) {
        if (mForm->gridShown() != grid)
            mForm->findChild<QAction *>(u"Rehot"_s)->trigger();
        const QImage picture = shown(zoom);
        const QPoint corner(20 * 4, 4);
        QCOMPARE(picture.pixel(corner + QPoint(-1, 1)), qRgb(255, 255, 255));
        QCOMPARE(picture.pixel(corner + QPoint(-2, 1)), qRgb(0, 0, 0));
        QCOMPARE(picture.pixel(corner + QPoint(4, 1)), qRgb(255, 255, 255));
        QCOMPARE(picture.pixel(corner + QPoint(5, 1)), qRgb(0, 0, 0));
    }

    // Delete clears, and undo brings the ink back.
    press(Qt::Key_Delete);
    QVERIFY(!ink(20, 1));
    press(Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(ink(20, 1));

    // A Shift stroke of three presses: four cells, one step once Shift is up.
    const std::size_t before = mForm->document().stepIndex();
    for (int step = 0; step < 3; ++step)
        QTest::keyPress(window, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyRelease(window, Qt::Key_Shift, {});
    for (int x = 20; x <= 23; ++x)
        QVERIFY2(ink(x, 1), qPrintable(QString::number(x)));
    QCOMPARE(mForm->document().stepIndex(), before + 1);

    // A glyph at a time to the right end, the view following; and back.
    for (int glyph = 0; glyph < 10; ++glyph)
        press(Qt::Key_PageDown);
    QCOMPARE(mForm->keyBrush()->cell(), QPoint(179, 1));
    QCOMPARE(scroll->value(), scroll->maximum());
    press(Qt::Key_Home);
    QCOMPARE(mForm->keyBrush()->cell(), QPoint(161, 1));
    for (int glyph = 0; glyph < 10; ++glyph)
        press(Qt::Key_PageUp);
    QCOMPARE(mForm->keyBrush()->cell(), QPoint(0, 1));
    QCOMPARE(scroll->value(), 0);

    // Saved, the bytes say what the window shows.
    const QImage strip = mForm->strip();
    mForm->SaveFile(firmware);
    QProcess cli;
    cli.start(QStringLiteral(MIROLAN_CLI), {u"show"_s, firmware});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);
    const QStringList rows = QString::fromUtf8(cli.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), mirolan::StripHeight);
    for (int y = 0; y < mirolan::StripHeight; ++y)
        for (int x = 0; x < mirolan::StripWidth; ++x)
            QCOMPARE(rows[y].at(x) == u'#', mirolan::isInk(strip.pixel(x, y)));
}

void TestDesktop::accessibleNames_data()
{
    QTest::addColumn<QString>("window");  // main, large, font or about
    QTest::addColumn<QString>("control");  // an object name, or a kind and its place among its like
    QTest::addColumn<int>("role");
    const auto row = [](const char *window, const QString &control, QAccessible::Role role) {
        QTest::addRow("%s %s", window, qPrintable(control))
            << QString::fromLatin1(window) << control << int(role);
    };
    for (const QString &nudge : {u"Yup"_s, u"Ydown"_s, u"Xlift"_s, u"Xrigt"_s})
        row("main", nudge, QAccessible::Button);
    row("main", u"OrFont"_s, QAccessible::Graphic);
    row("main", u"Zoom"_s, QAccessible::Canvas);
    row("main", u"Scroll"_s, QAccessible::ScrollBar);
    row("large", u"largeStrip"_s, QAccessible::Canvas);
    row("large", u"largeWindow"_s, QAccessible::Window);
    row("large", u"sampleView"_s, QAccessible::Graphic);
    // The font dialog's fields: family, style, size; its lists in that order.
    for (int i = 0; i < 3; ++i) {
        row("font", u"edit %1"_s.arg(i), QAccessible::EditableText);
        row("font", u"list %1"_s.arg(i), QAccessible::List);
    }
    row("font", u"digitsPreview"_s, QAccessible::Graphic);
    row("font", u"colour"_s, QAccessible::ComboBox);
    row("font", u"ownCells"_s, QAccessible::CheckBox);
    row("font", u"fitSize"_s, QAccessible::Button);
    row("about", u"Memo1"_s, QAccessible::EditableText);
    row("about", u"Image1"_s, QAccessible::StaticText);
    row("about", u"SiteLabel"_s, QAccessible::Link);
    row("about", u"MailLabel"_s, QAccessible::Link);
}

// Every control a user reaches has a name and a role for assistive
// technology; the views of the strip are pictures, the zoomed ones surfaces
// to paint on, and they take the focus.
void TestDesktop::accessibleNames()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(int, role);
    QVERIFY(fixtures::writeFile(mDir->filePath(u"fw.bin"_s), fixtures::savedFirmware(2)));
    mForm->FindTextBMP(mDir->filePath(u"fw.bin"_s));
    QWidget *widget = nullptr;
    FontDialog font(mForm.get());
    if (window == u"main") {
        widget = mForm->findChild<QWidget *>(control);
    } else if (window == u"large") {
        mForm->findChild<QAction *>(u"largeView"_s)->trigger();
        QVERIFY(mForm->largeWindow());
        widget = control == u"largeWindow" ? mForm->largeWindow()
                                           : mForm->largeWindow()->findChild<QWidget *>(control);
    } else if (window == u"font") {
        const QList<QLineEdit *> edits = font.findChildren<QLineEdit *>();
        const QList<QListView *> lists = {font.findChild<QListView *>(u"familyList"_s),
                                          font.findChild<QListView *>(u"styleList"_s),
                                          font.findChild<QListView *>(u"sizeList"_s)};
        const int place = control.section(u' ', 1).toInt();
        if (control.startsWith(u"edit "))
            widget = edits.value(place);
        else if (control.startsWith(u"list "))
            widget = lists.value(place);
        else
            widget = font.findChild<QWidget *>(control);
    } else {
        widget = mForm->aboutBox()->findChild<QWidget *>(control);
    }
    QVERIFY(widget);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(),
             qPrintable(accessible->text(QAccessible::Value)));
    QCOMPARE(accessible->role(), QAccessible::Role(role));
    if (control == u"Zoom" || control == u"largeStrip") {
        QVERIFY(accessible->state().focusable);
        // The cursor's ring over it is part of the picture.
        QCOMPARE(accessible->childCount(), 0);
    }
}

// Each zoomed view describes what it shows and the cell of the keyboard's
// cursor, as the readout names it, as the cursor moves.
void TestDesktop::viewDescriptions()
{
    QVERIFY(fixtures::writeFile(mDir->filePath(u"fw.bin"_s), fixtures::savedFirmware(2)));
    mForm->FindTextBMP(mDir->filePath(u"fw.bin"_s));
    mForm->findChild<QAction *>(u"largeView"_s)->trigger();
    QVERIFY(mForm->largeWindow());
    QWidget *views[] = {mForm->findChild<QWidget *>(u"Zoom"_s), mForm->largeWindow()->stripView()};
    const auto described = [&](QWidget *view) {
        return QAccessible::queryAccessibleInterface(view)->text(QAccessible::Description);
    };
    for (QWidget *view : views)
        QVERIFY2(described(view).contains(u"X:1;Y:1"_s), qPrintable(described(view)));
    mForm->keyBrush()->setCell({17, 31});
    for (QWidget *view : views) {
        QVERIFY2(described(view).contains(u"X:18;Y:32"_s), qPrintable(described(view)));
        QVERIFY2(described(view).contains(u"цифр"_s, Qt::CaseInsensitive), qPrintable(described(view)));
    }
    // By keys, in the view with the focus.
    views[0]->activateWindow();
    views[0]->setFocus();
    QTRY_VERIFY(views[0]->hasFocus());
    QTest::keyClick(views[0], Qt::Key_Left);
    for (QWidget *view : views)
        QVERIFY2(described(view).contains(u"X:17;Y:32"_s), qPrintable(described(view)));
}

void TestDesktop::focusAfterNudgesHide_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("«Очистить все» from the menu") << u"menu"_s;
    QTest::newRow("«Очистить все» on the toolbar") << u"toolbar"_s;
    QTest::newRow("«Открыть»") << u"open"_s;
}

// The nudges hidden while one of them has the focus, the focus goes to the
// zoomed view, where the brush paints, and not back to a hidden button once
// the menu or the dialog that hid them has closed.
void TestDesktop::focusAfterNudgesHide()
{
    QFETCH(QString, how);
    const QString firmware = mDir->filePath(u"fw.bin"_s);
    QVERIFY(fixtures::writeFile(firmware, fixtures::savedFirmware(2)));
    mForm->FindTextBMP(firmware);
    mForm->document().applyFont(mForm->document().fontCanvas());
    auto *driv = mForm->findChild<QWidget *>(u"driv"_s);
    auto *up = mForm->findChild<QWidget *>(u"Yup"_s);
    auto *zoom = mForm->findChild<QWidget *>(u"Zoom"_s);
    QVERIFY(driv && up && zoom);
    QVERIFY(driv->isVisible());
    up->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(up->hasFocus());
    if (how == u"menu") {
        auto *edit = mForm->findChild<QMenu *>(u"N2"_s);
        mForm->menuBar()->setActiveAction(edit->menuAction());
        QTRY_VERIFY(edit->isVisible());
        const QRect item = edit->actionGeometry(mForm->findChild<QAction *>(u"clearall"_s));
        QTest::mouseClick(edit, Qt::LeftButton, {}, item.center());
        QTRY_VERIFY(!edit->isVisible());
    } else if (how == u"toolbar") {
        QTest::mouseClick(mForm->findChild<QWidget *>(u"ToolButton6"_s), Qt::LeftButton);
    } else {
        modal::run(mForm.get(), u"N4"_s, {modal::press(QMessageBox::No), modal::chooseFile(firmware)});
    }
    QTRY_VERIFY(!driv->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), mForm.get(), Patience);
    QWidget *focus = QApplication::focusWidget();
    QVERIFY2(focus, "no control has the focus");
    QVERIFY2(focus->isVisible(), qPrintable(focus->objectName()));
    QCOMPARE(focus, zoom);
}

// Closed, the About box gives the main window back the keyboard, on the
// control that had it, here the nudge that is not the first in the chain.
void TestDesktop::focusAfterAbout()
{
    QVERIFY(fixtures::writeFile(mDir->filePath(u"fw.bin"_s), fixtures::savedFirmware(2)));
    mForm->FindTextBMP(mDir->filePath(u"fw.bin"_s));
    mForm->document().applyFont(mForm->document().fontCanvas());
    auto *right = mForm->findChild<QWidget *>(u"Xrigt"_s);
    QVERIFY(right && right->isVisible());
    right->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(right->hasFocus());
    modal::run(mForm.get(), u"N10"_s, {[&](QWidget *window) {
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        QTRY_VERIFY(!window->isVisible());
    }});
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), mForm.get(), Patience);
    QTRY_COMPARE(QApplication::focusWidget(), right);
}

// The font dialog, kept between showings, comes back where it was left, not
// a title bar lower each time.
void TestDesktop::fontDialogKeepsItsPlace()
{
    QVERIFY(fixtures::writeFile(mDir->filePath(u"fw.bin"_s), fixtures::firmwareImage()));
    mForm->FindTextBMP(mDir->filePath(u"fw.bin"_s));
    QList<QRect> frames;
    for (int showing = 0; showing < 3; ++showing) {
        modal::run(mForm.get(), u"font2"_s, {[&](QWidget *window) {
            QVERIFY(QTest::qWaitForWindowActive(window));
            if (frames.isEmpty()) {
                // Where the window manager put it first, once it has
                // framed it and the dialog knows where it is.
                const auto known = [&] {
                    return !frameOf(window).isEmpty() && serverGeometry(window) == window->geometry();
                };
                QTRY_VERIFY_WITH_TIMEOUT(known(), Patience);
                frames << frameOf(window);
            } else {
                QTRY_COMPARE_WITH_TIMEOUT(frameOf(window), frames[0], Patience);
                frames << frameOf(window);
            }
            qobject_cast<QDialog *>(window)->reject();
        }});
    }
    QCOMPARE(frames.size(), 3);
}

// «Крупный вид» (F3): the whole strip at the largest whole zoom its window
// allows, 8x once it is large enough, editing the same document as the main
// window: a change in either shows in both at once, and undo in either window
// takes back a change made in the other; a Shift stroke across it is one step,
// a plain drag paints one cell.
void TestDesktop::largeView()
{
    QVERIFY(fixtures::writeFile(mDir->filePath(u"fw.bin"_s), fixtures::glyphFirmware(7)));
    mForm->FindTextBMP(mDir->filePath(u"fw.bin"_s));
    mForm->findChild<QAction *>(u"brach"_s)->trigger();
    QTest::keyClick(mForm->windowHandle(), Qt::Key_F3);
    LargeView *large = mForm->largeWindow();
    QVERIFY(large);
    QVERIFY(QTest::qWaitForWindowExposed(large));
    StripView *view = large->stripView();

    large->resize(800, 400);
    QTRY_COMPARE(view->zoom(), 4);
    large->resize(1500, 500);
    QTRY_COMPARE(view->zoom(), 8);
    // Side by side, so that the screen shows both.
    large->move(0, 0);
    mForm->move(1550, 700);
    QTRY_VERIFY(!frameOf(large).isEmpty() && !frameOf(mForm.get()).isEmpty()
                && !frameOf(large).intersects(frameOf(mForm.get())));
    large->raise();
    QVERIFY(view->width() >= 1440 && view->height() >= 256);
    // Every pixel of the strip, 8 x 8.
    QImage strip = mForm->strip();
    const QImage picture = shown(view);
    for (int y = 0; y < mirolan::StripHeight; ++y)
        for (int x = 0; x < mirolan::StripWidth; ++x)
            QCOMPARE(picture.pixel(view->cellRect({x, y}).center()), strip.pixel(x, y));

    // Edited there, seen here, and the other way round.
    // Two cells without ink, one in the part of the strip the main window's
    // view shows at its left end.
    QList<QPoint> blank;
    for (int y = 0; y < mirolan::StripHeight && blank.size() < 2; ++y)
        for (int x = 0; x < 60 && blank.size() < 2; ++x)
            if (!mirolan::isInk(strip.pixel(x, y)))
                blank << QPoint(x, y);
    QCOMPARE(blank.size(), 2);
    const QPoint there = blank[0], here = blank[1];
    QTest::mouseClick(view, Qt::LeftButton, {}, view->cellRect(there).center());
    QVERIFY(mirolan::isInk(mForm->strip().pixel(there)));
    QCOMPARE(mForm->zoomImage().pixel(there * 4 + QPoint(1, 1)), mirolan::Ink);
    QTRY_VERIFY(showsCell(view, there, mirolan::Ink));
    QWidget *zoom = mForm->findChild<QWidget *>(u"Zoom"_s);
    QTest::mouseClick(zoom, Qt::LeftButton, {}, here * 4 + QPoint(1, 1));
    QTRY_VERIFY(showsCell(view, here, mirolan::Ink));

    // Undone from the large window, then from the main one: each takes the
    // newest step, whichever window made it.
    large->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(large));
    QTest::keyClick(large->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!mirolan::isInk(mForm->strip().pixel(here)));
    QTRY_VERIFY(showsCell(view, here, mirolan::Background));
    QVERIFY(mirolan::isInk(mForm->strip().pixel(there)));
    mForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mForm.get()));
    QTest::keyClick(mForm->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(mForm->strip(), strip);
    QTRY_VERIFY(showsCell(view, there, mirolan::Background));

    // A Shift stroke across the view in one fast move: every cell of the
    // row between, one step.
    const std::size_t done = mForm->document().stepIndex();
    const QPoint from = view->cellRect({20, 30}).center(), to = view->cellRect({60, 30}).center();
    mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    mouse(view, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    mouse(view, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    for (int x = 20; x <= 60; ++x)
        QVERIFY2(mirolan::isInk(mForm->strip().pixel(x, 30)), qPrintable(QString::number(x)));
    QCOMPARE(mForm->document().stepIndex(), done + 1);
    QVERIFY(!mForm->document().canRedo());
    QTRY_VERIFY(showsCell(view, {40, 30}, mirolan::Ink));
    QTest::keyClick(mForm->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(mForm->strip(), strip);

    // A plain drag paints the cell pressed, and nothing along the way.
    mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(view, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    strip.setPixel(20, 30, mirolan::Ink);
    QCOMPARE(mForm->strip(), strip);
}

// The large view's grid at a few zooms, on a cleared strip: grey on each
// pixel's last row and column, black on a glyph cell's last column but for
// the strip's own last one; beyond the strip nothing of it. A press just
// outside the strip paints nothing and makes no step.
void TestDesktop::largeViewGridAndEdges_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("zoom");

    QTest::newRow("4x") << QSize(800, 400) << 4;
    QTest::newRow("5x") << QSize(1000, 450) << 5;
    QTest::newRow("8x") << QSize(1500, 500) << 8;
}

void TestDesktop::largeViewGridAndEdges()
{
    QFETCH(QSize, window);
    QFETCH(int, zoom);
    QVERIFY(fixtures::writeFile(mDir->filePath(u"fw.bin"_s), fixtures::glyphFirmware(3)));
    mForm->FindTextBMP(mDir->filePath(u"fw.bin"_s));
    mForm->findChild<QAction *>(u"clearall"_s)->trigger();
    if (auto *grid = mForm->findChild<QAction *>(u"Rehot"_s); !grid->isChecked())
        grid->trigger();
    QVERIFY(mForm->gridShown());
    mForm->findChild<QAction *>(u"brach"_s)->trigger();
    mForm->findChild<QAction *>(u"largeView"_s)->trigger();
    LargeView *large = mForm->largeWindow();
    QVERIFY(QTest::qWaitForWindowExposed(large));
    StripView *view = large->stripView();
    large->resize(window);
    QTRY_COMPARE(view->zoom(), zoom);

    const QPoint origin = view->cellRect({0, 0}).topLeft();
    const QRgb background = QColor(Qt::white).rgb();
    const QRgb grey = QColor::fromRgb(mirolan::engine::GridLine).rgb();
    const QRgb black = QColor::fromRgb(mirolan::engine::CellBoundary).rgb();
    const QRgb outside = view->palette().window().color().rgb();
    const QImage picture = shown(view);
    const int z = zoom, row = 5 * z;  // on the first row of strip row 5: no row line
    struct Point
    {
        int x, y;
        QRgb colour;
        const char *what;
    };
    const Point points[] = {
        {0, row, background, "first column"},
        {z - 1, row, grey, "first pixel's last column"},
        {18 * z - 2, row, background, "before the first cell's boundary"},
        {18 * z - 1, row, black, "the first cell's boundary"},
        {18 * z, row, background, "the second cell's first column"},
        {162 * z - 1, row, black, "the last cell's left boundary"},
        {179 * z - 1, row, grey, "the last column but one"},
        {180 * z - 2, row, background, "inside the last column"},
        {180 * z - 1, row, grey, "the strip's last column, grey"},
        {180 * z, row, outside, "past the strip's right edge"},
        {3 * z, 32 * z - 1, grey, "the last row"},
        {3 * z, 32 * z - 2, background, "above the last row's line"},
        {3 * z, 32 * z, outside, "past the strip's bottom edge"},
        {18 * z - 1, 32 * z - 1, black, "a cell boundary over the last row"},
    };
    for (const Point &point : points) {
        const QPoint at = origin + QPoint(point.x, point.y);
        QVERIFY(view->rect().contains(at));
        QVERIFY2(picture.pixel(at) == point.colour,
                 qPrintable(u"%1 at %2,%3: %4"_s.arg(QLatin1StringView(point.what))
                                .arg(point.x)
                                .arg(point.y)
                                .arg(QColor(picture.pixel(at)).name())));
    }

    const QImage strip = mForm->strip();
    const std::size_t steps = mForm->document().stepIndex();
    for (const QPoint press : {QPoint(180 * z, 10 * z), QPoint(10 * z, 32 * z), QPoint(180 * z, 32 * z),
                               QPoint(-1, -1), QPoint(-1, 10 * z), QPoint(10 * z, -1)}) {
        for (const Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
            mouse(view, QEvent::MouseButtonPress, origin + press, Qt::LeftButton, Qt::LeftButton, modifiers);
            mouse(view, QEvent::MouseButtonRelease, origin + press, Qt::LeftButton, Qt::NoButton, modifiers);
            QVERIFY2(mForm->strip() == strip,
                     qPrintable(u"pressed at %1,%2"_s.arg(press.x()).arg(press.y())));
            QCOMPARE(mForm->document().stepIndex(), steps);
        }
    }
}

// The sample line below the strip: the digits, spaces and colons typed
// (nothing else is taken), drawn with the strip's glyphs at actual size and
// at twice that.
void TestDesktop::sampleLine()
{
    QVERIFY(fixtures::writeFile(mDir->filePath(u"fw.bin"_s), fixtures::glyphFirmware(11)));
    mForm->FindTextBMP(mDir->filePath(u"fw.bin"_s));
    mForm->findChild<QAction *>(u"largeView"_s)->trigger();
    LargeView *large = mForm->largeWindow();
    QVERIFY(QTest::qWaitForWindowActive(large));
    auto *text = large->findChild<QLineEdit *>(u"sample"_s);
    QVERIFY(text);
    QCOMPARE(text->text(), u"0123456789"_s);
    text->setFocus();
    text->selectAll();
    QTest::keyClicks(text, u"1x2:3 0"_s);
    QCOMPARE(text->text(), u"12:3 0"_s);

    const QImage strip = mForm->strip();
    const auto glyph = [&](int digit, int scale) {
        const QImage cell =
            strip.copy(digit * mirolan::CellWidth, 0, mirolan::CellWidth, mirolan::StripHeight);
        return cell.scaled(cell.size() * scale);
    };
    const QImage line = shown(large->sampleView());
    const int gap = SampleView::Gap, colon = 6;
    for (const int scale : {1, 2}) {
        const int top = scale == 1 ? gap : 2 * gap + mirolan::StripHeight;
        const int cell = mirolan::CellWidth * scale;
        const auto at = [&](int x, int width) {
            return line.copy(gap + x, top, width, mirolan::StripHeight * scale);
        };
        QCOMPARE(at(0, cell), glyph(1, scale));
        QCOMPARE(at(cell, cell), glyph(2, scale));
        // The colon: two dots in a narrow column.
        const QImage dots = at(2 * cell, colon * scale);
        int ink = 0;
        for (int y = 0; y < dots.height(); ++y)
            for (int x = 0; x < dots.width(); ++x)
                ink += mirolan::isInk(dots.pixel(x, y));
        QVERIFY2(ink >= 8 * scale * scale, qPrintable(QString::number(ink)));
        QCOMPARE(at(2 * cell + colon * scale, cell), glyph(3, scale));
        QImage blank(cell, mirolan::StripHeight * scale, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QCOMPARE(at(3 * cell + colon * scale, cell), blank);
        QCOMPARE(at(4 * cell + colon * scale, cell), glyph(0, scale));
    }
}

// Closed and shown again, the large view comes back as large and where it
// was left.
void TestDesktop::largeViewKeepsItsPlace()
{
    QVERIFY(fixtures::writeFile(mDir->filePath(u"fw.bin"_s), fixtures::firmwareImage()));
    mForm->FindTextBMP(mDir->filePath(u"fw.bin"_s));
    QAction *command = mForm->findChild<QAction *>(u"largeView"_s);
    command->trigger();
    LargeView *large = mForm->largeWindow();
    QVERIFY(QTest::qWaitForWindowActive(large));
    QTRY_VERIFY(large->frameGeometry().height() > large->height());
    large->resize(900, 420);
    large->move(150, 120);
    QTRY_COMPARE(large->frameGeometry().topLeft(), QPoint(150, 120));
    QTRY_COMPARE(large->size(), QSize(900, 420));
    const QRect left = large->frameGeometry();
    large->close();
    QTRY_VERIFY(!large->isVisible());
    command->trigger();
    QVERIFY(QTest::qWaitForWindowActive(large));
    QTRY_COMPARE(large->frameGeometry(), left);
    // Shown again, it comes to the front.
    QTRY_COMPARE(QApplication::activeWindow(), large);
}

// The first time, the large view comes beside, below or above the main
// window, whole on the screen, and hides none of it; Escape closes it. On a
// screen too small for that (the test desktop_scaled: 1920 x 1200 at 1.6
// times, the main window in its middle), it comes where it leaves the main
// window's menu bar and strip in sight, over its lower part.
void TestDesktop::largeViewFirstPlace()
{
    const bool small = !qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR");
    QVERIFY(fixtures::writeFile(mDir->filePath(u"fw.bin"_s), fixtures::savedFirmware(4)));
    mForm->FindTextBMP(mDir->filePath(u"fw.bin"_s));
    const QRect screen = mForm->screen()->availableGeometry();
    if (small) {
        QRect middle = mForm->frameGeometry();
        middle.moveCenter(screen.center());
        mForm->move(middle.topLeft());
        QTRY_COMPARE_WITH_TIMEOUT(mForm->frameGeometry().center(), middle.center(), Patience);
    }
    mForm->findChild<QAction *>(u"largeView"_s)->trigger();
    LargeView *large = mForm->largeWindow();
    QVERIFY(QTest::qWaitForWindowActive(large));
    if (!small) {
        const auto clear = [&] {
            const QRect frame = frameOf(large), main = frameOf(mForm.get());
            return !frame.isEmpty() && !main.isEmpty() && screen.contains(frame) && !frame.intersects(main);
        };
        QTRY_VERIFY_WITH_TIMEOUT(clear(), Patience);
    } else {
        // In Qt's own measure: the screen's scaled pixels, within one of
        // rounding.
        const QRect main = mForm->frameGeometry();
        const QWidget *strip = mForm->findChild<QWidget *>(u"OrFont"_s);
        QVERIFY(strip);
        const QRect keep(main.topLeft(),
                         QPoint(main.right(), strip->mapToGlobal(QPoint(0, strip->height())).y()));
        const auto spared = [&] {
            const QRect frame = large->frameGeometry();
            return frame.height() > large->height() && screen.adjusted(-1, -1, 1, 1).contains(frame)
                   && !frame.intersects(keep);
        };
        QTRY_VERIFY_WITH_TIMEOUT(spared(), Patience);
        const QRect frame = large->frameGeometry();
        QVERIFY2(frame.intersects(main),
                 "there was room beside the main window: no test of the small screen");
    }
    QTest::keyClick(large->windowHandle(), Qt::Key_Escape);
    QTRY_VERIFY(!large->isVisible());
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
