// The main window as built: its components and their places, the command table
// with its menus and toolbar twins, the two enabling states, the cursor readout,
// the scroll bar, Help, and the one error path every command runs through.

#include "gui/Application.h"
#include "gui/FitText.h"
#include "gui/FontDialog.h"
#include "gui/Placement.h"
#include "gui/Unit1.h"
#include "gui/Unit3.h"
#include "support/Fixtures.h"
#include "support/Glyphs.h"
#include "support/ModalAnswers.h"

#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

using namespace Qt::StringLiterals;
using namespace mirolan::gui;

class TestUnit1 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(*qApp); }
    void init();
    void cleanup();

    void window();
    void dialogs_data();
    void dialogs();
    void preview_data();
    void preview();
    void geometry_data();
    void geometry();
    void commands_data();
    void commands();
    void menus_data();
    void menus();
    void twins_data();
    void twins();
    void toolbarOrder();
    void enabling_data();
    void enabling();
    void nudgePictures();
    void readout_data();
    void readout();
    void scroll_data();
    void scroll();
    void wheel_data();
    void wheel();
    void help_data();
    void help();
    void toolWindowPlace_data();
    void toolWindowPlace();
    void guardShowsErrorAndGoesOn();
    void startUp();

private:
    template <typename T = QWidget>
    T *child(const QString &name) const
    {
        T *found = mForm->findChild<T *>(name);
        if (!found)
            qWarning("no child %s", qPrintable(name));
        return found;
    }
    QAction *action(const QString &name) const { return child<QAction>(name); }

    TForm1 *mForm = nullptr;
};

void TestUnit1::init()
{
    mForm = makeForms().release();
    mForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(mForm));
}

void TestUnit1::cleanup()
{
    delete mForm;
    mForm = nullptr;
}

void TestUnit1::window()
{
    QCOMPARE(mForm->objectName(), u"Form1"_s);
    QCOMPARE(mForm->windowTitle(), u"Mirolan v1.0"_s);

    // The client area is exactly 319 x 276 below the menu bar, and stays so.
    QWidget *client = mForm->centralWidget();
    const int menuHeight = mForm->menuBar()->height();
    QCOMPARE(client->geometry(), QRect(0, menuHeight, 319, 276));
    QCOMPARE(mForm->size(), QSize(319, menuHeight + 276));
    QCOMPARE(mForm->minimumSize(), mForm->maximumSize());
    mForm->resize(600, 500);
    QCOMPARE(mForm->size(), QSize(319, menuHeight + 276));

    const Qt::WindowFlags flags = mForm->windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);

    auto *sp = child<QStatusBar>(u"sp"_s);
    QCOMPARE(child<QLabel>(u"spPanel0"_s)->text(), u"Только для прошивки C2"_s);
    QCOMPARE(child<QLabel>(u"spPanel0"_s)->width(), 250);
    QCOMPARE(child<QLabel>(u"spPanel1"_s)->width(), 50);
    QVERIFY(child<QLabel>(u"spPanel1"_s)->alignment() & Qt::AlignHCenter);
    // In the editing state the widest readout shows whole, whatever font
    // stands in for the designed one.
    mForm->Enable();
    auto *readout = child<QLabel>(u"spPanel1"_s);
    QVERIFY(readout->fontMetrics().horizontalAdvance(u"X:180;Y:32"_s) <= readout->contentsRect().width());
    QVERIFY(!sp->isSizeGripEnabled());

    auto *scroll = child<QScrollBar>(u"Scroll"_s);
    QCOMPARE(scroll->orientation(), Qt::Horizontal);
    QCOMPARE(scroll->minimum(), 0);
    QCOMPARE(scroll->maximum(), 448);
    // One digit a click in the trough, where the original moved nothing.
    QCOMPARE(scroll->pageStep(), 72);

    // The views show the window's own images, and the zoom tracks the mouse.
    QVERIFY(child(u"Zoom"_s)->hasMouseTracking());
    QCOMPARE(mForm->strip().size(), QSize(180, 32));
    QCOMPARE(mForm->scratch().size(), QSize(640, 64));
    QCOMPARE(mForm->zoomImage().size(), QSize(720, 128));
}

void TestUnit1::dialogs_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("preview");

    QTest::newRow("OD") << u"N4"_s << u"Bin File (*.bin)"_s << false << false;
    QTest::newRow("sd") << u"N6"_s << u"Bin File (*.bin)"_s << true << false;
    QTest::newRow("odBMP") << u"imp2"_s << u"BMP File (*.bmp)"_s << false << true;
    QTest::newRow("SDBMP") << u"exp2"_s << u"BMP File (*.bmp)"_s << true << true;
    QTest::newRow("fd") << u"font2"_s << QString() << false << false;
}

void TestUnit1::dialogs()
{
    QFETCH(QString, command);
    QFETCH(QString, filter);
    QFETCH(bool, save);
    QFETCH(bool, preview);

    mForm->Enable();
    if (command == u"font2") {
        // Kept for the rest of the run, so that it offers the last font again.
        QList<QPointer<QWidget>> shown;
        for (int round = 0; round < 2; ++round) {
            for (const modal::Shown &window : modal::run(action(command), {modal::cancel()}))
                shown << window.window;
        }
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown[0] && shown[0] == shown[1]);
        QCOMPARE(shown[0]->objectName(), u"fd"_s);
        QCOMPARE(shown[0]->parentWidget(), mForm);
        // It opens on the installed font that stands in for "MS Sans Serif"
        // 8 pt, upright and regular, in black, the digits as one line.
        auto *font = qobject_cast<FontDialog *>(shown[0]);
        QVERIFY(font);
        const QFont offered = font->currentFittedFont();
        QCOMPARE(offered.family(), QFontInfo(QFont(u"MS Sans Serif"_s, 8)).family());
        QCOMPARE(offered.pointSize(), 8);
        const QFontInfo resolved(offered);
        QCOMPARE(resolved.style(), QFont::StyleNormal);
        QCOMPARE(resolved.weight(), int(QFont::Normal));
        QVERIFY(!offered.underline() && !offered.strikeOut());
        QCOMPARE(font->colour(), QColor(Qt::black));
        QCOMPARE(font->digitLayout(), mirolan::DigitLayout::Running);
        auto *colours = font->findChild<QComboBox *>(u"colour"_s);
        QVERIFY(colours);
        QCOMPARE(colours->count(), 16);
        QVERIFY(colours->isVisibleTo(font));
        QVERIFY(font->findChild<QCheckBox *>(u"ownCells"_s)->isVisibleTo(font));
        return;
    }

    // A file dialog is made for each showing and gone once it closes; the
    // next one opens where the last one was, offering the name chosen in it.
    QTemporaryDir dir;
    const QString chosen = dir.filePath(save ? u"written"_s : u"chosen"_s);
    if (command == u"N4")
        QVERIFY(fixtures::writeFile(chosen, fixtures::savedFirmware(1)));
    else if (command == u"imp2")
        QVERIFY(fixtures::writeBmp(chosen, fixtures::patternPicture(180, 32)));
    else if (command == u"N6")
        QVERIFY(fixtures::writeFile(chosen + u".bin"_s, fixtures::savedFirmware(1)));
    QPointer<QWidget> first;
    const auto look = [&](QFileDialog *files) {
        QCOMPARE(files->objectName(), QString::fromLatin1(QTest::currentDataTag()));
        QCOMPARE(files->parentWidget(), mForm);
        QCOMPARE(files->nameFilters(), QStringList{filter});
        QCOMPARE(files->acceptMode(), save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        QCOMPARE(files->fileMode(), save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // Save As and export write without asking.
        QCOMPARE(files->testOption(QFileDialog::DontConfirmOverwrite), save);
        QCOMPARE(files->findChild<QLabel *>(u"preview"_s) != nullptr, preview);
    };
    modal::run(action(command), {modal::as<QFileDialog>([&](QFileDialog *files) {
        first = files;
        look(files);
        modal::chooseFile(chosen)(files);
    })});
    QVERIFY(!first);
    QString folder, name;
    modal::run(action(command), {modal::as<QFileDialog>([&](QFileDialog *files) {
        look(files);
        folder = files->directory().absolutePath();
        name = files->findChild<QLineEdit *>(u"fileNameEdit"_s)->text();
        files->reject();
    })});
    QCOMPARE(folder, QDir(dir.path()).absolutePath());
    QCOMPARE(name, QFileInfo(chosen).fileName());
}

void TestUnit1::preview_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("shows");

    QTest::newRow("a picture") << QByteArray("BMP") << u"180 × 32"_s;
    QTest::newRow("not a picture") << QByteArray() << u"Нет изображения"_s;
}

void TestUnit1::preview()
{
    QFETCH(QByteArray, format);
    QFETCH(QString, shows);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"glyphs.bmp"_s);
    if (format.isEmpty()) {
        QVERIFY(fixtures::writeFile(path, "not a picture"));
    } else {
        QVERIFY(mForm->strip().save(path, format.constData()));
    }

    mForm->Enable();
    QString tip, text;
    bool pixmap = false;
    modal::run(action(u"imp2"_s), {modal::as<QFileDialog>([&](QFileDialog *dialog) {
        auto *label = dialog->findChild<QLabel *>(u"preview"_s);
        emit dialog->currentChanged(path);
        tip = label->toolTip();
        text = label->text();
        pixmap = !label->pixmap().isNull();
        dialog->reject();
    })});
    QCOMPARE(pixmap, !format.isEmpty());
    QCOMPARE(format.isEmpty() ? text : tip, shows);
}

void TestUnit1::geometry_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("rect");

    QTest::newRow("ToolBar1") << u"client"_s << QRect(0, 0, 319, 29);
    QTest::newRow("pt") << u"client"_s << QRect(0, 29, 27, 225);
    QTest::newRow("Bevel2") << u"client"_s << QRect(0, 254, 319, 3);
    QTest::newRow("sp") << u"client"_s << QRect(0, 257, 319, 19);
    QTest::newRow("Ed") << u"client"_s << QRect(32, 32, 281, 219);
    QTest::newRow("Bevel1") << u"Ed"_s << QRect(0, 4, 181, 33);
    QTest::newRow("OrFont") << u"Ed"_s << QRect(1, 5, 180, 32);
    QTest::newRow("fontimag") << u"Ed"_s << QRect(4, 224, 640, 64);
    QTest::newRow("Panel1") << u"Ed"_s << QRect(1, 56, 276, 161);
    QTest::newRow("Scroll") << u"Panel1"_s << QRect(0, 145, 276, 16);
    QTest::newRow("PS") << u"Panel1"_s << QRect(0, 0, 724, 132);
    QTest::newRow("Zoom") << u"PS"_s << QRect(2, 2, 720, 128);
    QTest::newRow("driv") << u"Ed"_s << QRect(196, 0, 78, 52);
    QTest::newRow("Yup") << u"driv"_s << QRect(26, 0, 26, 26);
    QTest::newRow("Ydown") << u"driv"_s << QRect(26, 26, 26, 26);
    QTest::newRow("Xrigt") << u"driv"_s << QRect(52, 13, 26, 26);
    QTest::newRow("Xlift") << u"driv"_s << QRect(0, 13, 26, 26);
}

void TestUnit1::geometry()
{
    QFETCH(QString, parent);
    QFETCH(QRect, rect);

    // Shown, so that every layout has had its say about the sizes.
    mForm->Enable();
    QWidget *widget = child(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->geometry(), rect);
}

void TestUnit1::commands_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<bool>("enabledAtStart");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<int>("picture");  // the number of its drawing in the resources

    QTest::newRow("N4") << u"Открыть"_s << QKeySequence(u"Ctrl+O"_s) << true << false << 0;
    QTest::newRow("N5") << u"Сохранить"_s << QKeySequence(u"Ctrl+S"_s) << false << false << 1;
    QTest::newRow("N6") << u"Сохранить как ..."_s << QKeySequence() << false << false << 2;
    QTest::newRow("N8") << u"Выход"_s << QKeySequence(u"Alt+F4"_s) << true << false << 3;
    QTest::newRow("imp2") << u"Импорт BMP"_s << QKeySequence() << false << false << 9;
    QTest::newRow("exp2") << u"Экспорт BMP"_s << QKeySequence() << false << false << 10;
    QTest::newRow("brach") << u"Кисть"_s << QKeySequence() << false << true << 6;
    QTest::newRow("Rehot") << u"Решетка"_s << QKeySequence() << false << true << 7;
    QTest::newRow("clearall") << u"Очистить все"_s << QKeySequence() << false << false << 8;
    QTest::newRow("font2") << u"Выбрать шрифт"_s << QKeySequence() << false << false << 11;
    QTest::newRow("N9") << u"Справка"_s << QKeySequence(u"F1"_s) << true << false << 5;
    QTest::newRow("N10") << u"О программе ..."_s << QKeySequence() << true << false << 4;
}

void TestUnit1::commands()
{
    QFETCH(QString, caption);
    QFETCH(QKeySequence, key);
    QFETCH(bool, enabledAtStart);
    QFETCH(bool, checkable);
    QFETCH(int, picture);

    QAction *command = action(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(command);
    QCOMPARE(command->text(), caption);
    QCOMPARE(command->shortcut(), key);
    QCOMPARE(command->isCheckable(), checkable);
    QCOMPARE(command->isChecked(), false);
    QCOMPARE(command->isEnabled(), enabledAtStart);
    // Its own picture, out of the resources.
    const QImage shown = command->icon().pixmap(16, 16).toImage();
    QVERIFY(!shown.isNull());
    QCOMPARE(shown, QIcon(u":/icons/%1.png"_s.arg(picture)).pixmap(16, 16).toImage());

    mForm->Enable();
    QVERIFY(command->isEnabled());
}

void TestUnit1::menus_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("N1") << u"Файл"_s << QStringList{u"N4"_s, u"N5"_s, u"N6"_s, u"N7"_s, u"N8"_s};
    // The large view, and undo and redo at the end, each after a line, where
    // the original had none.
    QTest::newRow("N2") << u"Правка"_s
                        << QStringList{u"imp2"_s,          u"exp2"_s,      u"N11"_s,           u"brach"_s,
                                       u"Rehot"_s,         u"clearall"_s,  u"N15"_s,           u"font2"_s,
                                       u"viewSeparator"_s, u"largeView"_s, u"undoSeparator"_s, u"undo"_s,
                                       u"redo"_s};
    QTest::newRow("N3") << u"Помощь"_s << QStringList{u"N9"_s, u"N10"_s};
}

void TestUnit1::menus()
{
    QFETCH(QString, title);
    QFETCH(QStringList, items);

    auto *menu = child<QMenu>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(menu);
    QCOMPARE(menu->title(), title);
    QVERIFY(mForm->menuBar()->actions().contains(menu->menuAction()));
    QStringList names;
    for (QAction *item : menu->actions()) {
        names << item->objectName();
        QCOMPARE(item->isSeparator(), item->text().isEmpty());
    }
    QCOMPARE(names, items);
}

void TestUnit1::twins_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("hint");

    QTest::newRow("ToolButton1") << u"N4"_s << u"ToolBar1"_s << u"Открыть"_s;
    QTest::newRow("savT") << u"N5"_s << u"ToolBar1"_s << u"Сохранить"_s;
    QTest::newRow("imp1") << u"imp2"_s << u"ToolBar1"_s << u"Импорт BMP"_s;
    QTest::newRow("exp1") << u"exp2"_s << u"ToolBar1"_s << u"Экспорт BMP"_s;
    QTest::newRow("font1") << u"font2"_s << u"ToolBar1"_s << u"Font"_s;
    QTest::newRow("t1") << u"brach"_s << u"pt"_s << u"Кисть"_s;
    QTest::newRow("t2") << u"Rehot"_s << u"pt"_s << u"Решетка"_s;
    QTest::newRow("ToolButton6") << u"clearall"_s << u"pt"_s << u"Очистеть все"_s;
}

void TestUnit1::twins()
{
    QFETCH(QString, command);
    QFETCH(QString, bar);
    QFETCH(QString, hint);

    auto *button = child<QToolButton>(QString::fromLatin1(QTest::currentDataTag()));
    QAction *shared = action(command);
    QVERIFY(button && shared);
    QCOMPARE(button->parentWidget()->objectName(), bar);
    QCOMPARE(button->defaultAction(), shared);
    QCOMPARE(button->toolTip(), hint);

    // The twin follows its command's enabling, and a click runs the command;
    // whatever dialog the command opens is turned down.
    QCOMPARE(button->isEnabled(), shared->isEnabled());
    mForm->Enable();
    QVERIFY(button->isEnabled());
    // Nothing lies over the button where a user clicks it.
    const QPoint middle = button->mapTo(mForm, button->rect().center());
    QWidget *hit = mForm->childAt(middle);
    QVERIFY2(hit == button, hit ? qPrintable(QString::fromLatin1(hit->metaObject()->className()) + u" "_s
                                             + hit->objectName())
                                : "nothing");
    QSignalSpy triggered(shared, &QAction::triggered);
    {
        modal::Script turnDown({}, modal::Script::Others::TurnedDown);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QCOMPARE(triggered.count(), 1);
    QVERIFY(!QApplication::activeModalWidget());

    // A toggle shows its state on the button, and a change of hint reaches it.
    QCOMPARE(button->isChecked(), shared->isCheckable());
    QCOMPARE(shared->isChecked(), shared->isCheckable());
    QCOMPARE(button->toolTip(), hint);
    // The grid is drawn from the moment it is switched on.
    const bool gridShown = mForm->zoomImage().pixel(3, 0) == mirolan::GridLine;
    QCOMPARE(gridShown, command == u"Rehot"_s);
}

void TestUnit1::toolbarOrder()
{
    const auto inOrder = [this](const QStringList &names, bool across) {
        int last = -1;
        for (const QString &name : names) {
            QWidget *widget = child(name);
            if (!widget)
                return false;
            const int at = across ? widget->x() : widget->y();
            if (at <= last)
                return false;
            last = at;
        }
        return true;
    };
    QVERIFY(inOrder(
        {u"ToolButton1"_s, u"savT"_s, u"ToolButton3"_s, u"imp1"_s, u"exp1"_s, u"ToolButton8"_s, u"font1"_s},
        true));
    QVERIFY(inOrder({u"t1"_s, u"t2"_s, u"ToolButton5"_s, u"ToolButton6"_s}, false));
    QCOMPARE(child(u"ToolButton3"_s)->width(), 8);
    QCOMPARE(child(u"ToolButton8"_s)->width(), 8);
    QCOMPARE(child(u"ToolButton5"_s)->height(), 8);
}

void TestUnit1::enabling_data()
{
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<bool>("afterEnable");

    // Buttons and panels: whether each can be used (pt and its twins) or is
    // shown (Ed, driv, fontimag).
    QTest::newRow("ToolButton1") << true << true;
    QTest::newRow("savT") << false << true;
    QTest::newRow("imp1") << false << true;
    QTest::newRow("exp1") << false << true;
    QTest::newRow("font1") << false << true;
    QTest::newRow("pt") << false << true;
    QTest::newRow("t1") << false << true;
    QTest::newRow("ToolButton6") << false << true;
    QTest::newRow("Ed") << false << true;
    QTest::newRow("driv") << false << false;
    QTest::newRow("fontimag") << false << false;
    // Commands without a button of their own; undo and redo follow the history.
    QTest::newRow("N6") << false << true;
    QTest::newRow("clearall") << false << true;
    QTest::newRow("largeView") << false << true;
    QTest::newRow("undo") << false << false;
    QTest::newRow("redo") << false << false;
}

void TestUnit1::enabling()
{
    QFETCH(bool, atStart);
    QFETCH(bool, afterEnable);

    const QString name = QString::fromLatin1(QTest::currentDataTag());
    auto *action = mForm->findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
    QWidget *widget = action ? nullptr : child(name);
    QVERIFY(action || widget);
    const bool panel = name == u"Ed"_s || name == u"driv"_s || name == u"fontimag"_s;
    const auto state = [&] {
        return action ? action->isEnabled() : panel ? widget->isVisible() : widget->isEnabled();
    };

    QCOMPARE(state(), atStart);
    mForm->Enable();
    QCOMPARE(state(), afterEnable);
    // Once editing, always editing.
    mForm->Enable();
    QCOMPARE(state(), afterEnable);
}

void TestUnit1::nudgePictures()
{
    // By the time the arrows can be seen, each shows its own picture.
    mForm->Enable();
    QList<QImage> pictures;
    for (const QString &name : {u"Yup"_s, u"Ydown"_s, u"Xrigt"_s, u"Xlift"_s}) {
        auto *button = qobject_cast<QToolButton *>(child(name));
        QVERIFY(button);
        const QImage picture = button->icon().pixmap(16, 16).toImage();
        QVERIFY2(!picture.isNull(), qPrintable(name));
        QVERIFY2(!pictures.contains(picture), qPrintable(name));
        pictures << picture;
    }
}

void TestUnit1::readout_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("text");

    QTest::newRow("top-left pixel") << QPoint(0, 0) << u"X:1;Y:1"_s;
    QTest::newRow("last pixel of the first cell") << QPoint(3, 3) << u"X:1;Y:1"_s;
    QTest::newRow("first pixel of the second cell") << QPoint(4, 8) << u"X:2;Y:3"_s;
    QTest::newRow("bottom-right pixel") << QPoint(719, 127) << u"X:180;Y:32"_s;
}

void TestUnit1::readout()
{
    QFETCH(QPoint, at);
    QFETCH(QString, text);

    mForm->Enable();
    QWidget *zoom = child(u"Zoom"_s);
    auto *readout = child<QLabel>(u"spPanel1"_s);
    QVERIFY(zoom && readout);
    QVERIFY(readout->text().isEmpty());

    // A move with a button held, brush off, reads out just the same.
    QMouseEvent move(QEvent::MouseMove, at, zoom->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(zoom, &move);
    QCOMPARE(readout->text(), text);

    // The text stays when the mouse leaves the view.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(zoom, &leave);
    QCOMPARE(readout->text(), text);
}

void TestUnit1::scroll_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QAbstractSlider::SliderAction>("move");
    QTest::addColumn<int>("left");

    QTest::newRow("left end") << 200 << QAbstractSlider::SliderToMinimum << 0;
    QTest::newRow("right end") << 200 << QAbstractSlider::SliderToMaximum << -448;
    QTest::newRow("one step") << 0 << QAbstractSlider::SliderSingleStepAdd << -1;
    QTest::newRow("one page, a digit") << 0 << QAbstractSlider::SliderPageStepAdd << -72;
    QTest::newRow("a page back") << 100 << QAbstractSlider::SliderPageStepSub << -28;
}

void TestUnit1::scroll()
{
    QFETCH(int, from);
    QFETCH(QAbstractSlider::SliderAction, move);
    QFETCH(int, left);

    mForm->Enable();
    auto *scroll = child<QScrollBar>(u"Scroll"_s);
    QWidget *ps = child(u"PS"_s);
    QWidget *viewport = child(u"Panel1"_s);
    scroll->setValue(from);
    QCOMPARE(ps->x(), -from);
    scroll->triggerAction(move);
    QCOMPARE(ps->geometry(), QRect(left, 0, 724, 132));
    if (left == -448)  // the right end of the zoom panel meets the viewport's
        QCOMPARE(ps->geometry().right(), viewport->width() - 1);
}

// The wheel over the zoomed view moves the scroll bar one digit (72 zoom
// pixels) a notch (120); finer wheels send parts of a notch, which move it by
// as much of a digit and add up.
void TestUnit1::wheel_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QList<QPoint>>("turns");  // angle deltas, one wheel event each
    QTest::addColumn<int>("to");

    const QPoint down(0, -120);
    const QPoint up(0, 120);
    QTest::newRow("a notch down moves right") << 0 << QList<QPoint>{down} << 72;
    QTest::newRow("a notch up moves left") << 100 << QList<QPoint>{up} << 28;
    QTest::newRow("three notches at once") << 100 << QList<QPoint>{{0, -360}} << 316;
    QTest::newRow("stops at the left end") << 2 << QList<QPoint>{up} << 0;
    QTest::newRow("stops at the right end") << 400 << QList<QPoint>{down, down} << 448;
    QTest::newRow("end to end in seven notches") << 0 << QList<QPoint>(7, down) << 448;
    QTest::newRow("eight eighths of a notch") << 40 << QList<QPoint>(8, {0, -15}) << 112;
    QTest::newRow("120 single steps of a fine wheel") << 40 << QList<QPoint>(120, {0, -1}) << 112;
    QTest::newRow("half a notch, half a digit") << 40 << QList<QPoint>{{0, -60}} << 76;
    // What was left of a turn one way does not hold up a notch the other way.
    QTest::newRow("a turn back moves at once") << 100 << QList<QPoint>{{0, -1}, {0, 120}} << 28;
    QTest::newRow("sideways to the left") << 100 << QList<QPoint>{{120, 10}} << 28;
    QTest::newRow("sideways to the right") << 40 << QList<QPoint>{{-240, 0}} << 184;
}

void TestUnit1::wheel()
{
    QFETCH(int, from);
    QFETCH(QList<QPoint>, turns);
    QFETCH(int, to);

    mForm->Enable();
    auto *scroll = child<QScrollBar>(u"Scroll"_s);
    QWidget *zoom = child(u"Zoom"_s);
    scroll->setValue(from);
    for (const QPoint &delta : turns) {
        const QPointF at(300, 60);
        QWheelEvent event(at, zoom->mapToGlobal(at), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(zoom, &event);
        QVERIFY(event.isAccepted());
    }
    QCOMPARE(scroll->value(), to);
    QCOMPARE(child(u"PS"_s)->x(), -to);
}

void TestUnit1::help_data()
{
    QTest::addColumn<bool>("present");
    // What xdg-open exits with, or -1 where there is none on PATH.
    QTest::addColumn<int>("opener");
    QTest::addColumn<QByteArray>("text");

    const QByteArray text = "Mirolan — справка\n\nОткрыть (Ctrl+O)\n    Выбрать файл прошивки.\n";
    QTest::newRow("Help.txt, viewer opens it") << true << 0 << text;
    QTest::newRow("Help.txt, xdg-open fails") << true << 3 << text;
    QTest::newRow("Help.txt, no xdg-open") << true << -1 << text;
    QTest::newRow("no Help.txt, viewer") << false << 0 << text;
    QTest::newRow("no Help.txt, no xdg-open") << false << -1 << text;
    QFile own(QStringLiteral(MIROLAN_HELP));
    QVERIFY(own.open(QIODevice::ReadOnly));
    QTest::newRow("the program's own Help.txt, xdg-open fails") << true << 3 << own.readAll();
    QTest::newRow("a line wider than the window was") << true << 3 << QByteArray(94, 'W');
}

void TestUnit1::help()
{
    QFETCH(bool, present);
    QFETCH(int, opener);
    QFETCH(QByteArray, text);

    const QString help = QDir(QCoreApplication::applicationDirPath()).filePath(u"Help.txt"_s);
    if (!present && QFileInfo::exists(QStringLiteral(MIROLAN_DATA_DIR "/Help.txt")))
        QSKIP("an installed Help.txt stands in for the missing one");
    // The program's folder is shared by every run of this test program: one
    // run at a time puts its Help.txt there.
    QLockFile helpInUse(help + u".lock"_s);
    helpInUse.setStaleLockTime(0);
    QVERIFY(helpInUse.lock());
    QVERIFY2(!QFileInfo::exists(help), "a Help.txt of somebody else's is in the way");
    auto removeHelp = qScopeGuard([&] { QFile::remove(help); });
    if (present)
        QVERIFY(fixtures::writeFile(help, text));

    // PATH has only the stand-in xdg-open, which notes what it was asked to
    // open; the real one is never run.
    QTemporaryDir bin;
    const QString opened = bin.filePath(u"opened"_s);
    if (opener >= 0) {
        const QString script = bin.filePath(u"xdg-open"_s);
        QVERIFY(
            fixtures::writeFile(script, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\nexit %2\n")
                                            .arg(opened)
                                            .arg(opener)
                                            .toUtf8()));
        QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    qputenv("PATH", QFile::encodeName(bin.path()));

    mForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mForm));
    {
        modal::Script noAnswers({});  // any message here would be a fault
        QTest::keyClick(mForm, Qt::Key_F1);
        // Until xdg-open has told how it went.
        QTRY_VERIFY(!mForm->findChild<QProcess *>());
        QVERIFY2(noAnswers.shown().isEmpty(), qPrintable(noAnswers.faults()));
    }

    const QByteArray asked = present && opener >= 0 ? QFile::encodeName(help) + '\n' : QByteArray();
    QFile openedList(opened);
    QCOMPARE(openedList.open(QIODevice::ReadOnly) ? openedList.readAll() : QByteArray(), asked);
    auto *shown = mForm->findChild<QPlainTextEdit *>(u"HelpText"_s);
    if (present && opener != 0) {
        // The text itself, whole and not editable, in a window that does not
        // hold up the editor.
        QVERIFY(shown);
        QVERIFY(shown->isWindow());
        QVERIFY(shown->isVisible());
        QVERIFY(shown->isReadOnly());
        QVERIFY(!shown->isModal());
        QCOMPARE(shown->toPlainText(), QString::fromUtf8(text));
        // Every line shows whole, none cut at the window's edge.
        QTRY_VERIFY(shown->viewport()->width() > 0);
        QCOMPARE(shown->horizontalScrollBar()->maximum(), 0);
        // Centred on the window as far as the screen allows, and whole on
        // it, on a screen lower than its 36 lines would want too (the test
        // unit1_small_screen).
        const QRect available = mForm->screen()->availableGeometry();
        const QRect frame = shown->frameGeometry(), main = mForm->frameGeometry();
        const QString where = u"%1,%2 %3x%4 on %5x%6, window centred at %7,%8"_s.arg(frame.x())
                                  .arg(frame.y())
                                  .arg(frame.width())
                                  .arg(frame.height())
                                  .arg(available.width())
                                  .arg(available.height())
                                  .arg(main.center().x())
                                  .arg(main.center().y());
        QVERIFY2(available.contains(frame), qPrintable(where));
        const auto centred = [](int start, int length, int centre, int areaStart, int areaLength) {
            return std::abs(start + length / 2 - centre) <= 1 || start == areaStart
                   || start + length == areaStart + areaLength;
        };
        QVERIFY2(centred(frame.x(), frame.width(), main.center().x(), available.x(), available.width()),
                 qPrintable(where));
        QVERIFY2(centred(frame.y(), frame.height(), main.center().y(), available.y(), available.height()),
                 qPrintable(where));
        // Escape closes it, once it has the focus.
        shown->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), shown);
        QTest::keyClick(shown, Qt::Key_Escape);
        QVERIFY(!shown->isVisible());

        // F1 again brings back the same window, with what the file says now.
        shown->close();
        QVERIFY(fixtures::writeFile(help, "Mirolan\n"));
        mForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mForm));
        QTest::keyClick(mForm, Qt::Key_F1);
        QTRY_VERIFY(shown->isVisible());
        QCOMPARE(mForm->findChildren<QPlainTextEdit *>(u"HelpText"_s).size(), 1);
        QCOMPARE(shown->toPlainText(), u"Mirolan\n"_s);
        return;
    }
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        QVERIFY2(window == mForm || !window->isVisible(), qPrintable(window->objectName()));
}

void TestUnit1::toolWindowPlace_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QRect>("placed");  // the tool window's frame, 742 x 300
    QTest::addColumn<bool>("clear");

    QTest::newRow("room on the right")
        << QRect(0, 0, 1920, 1200) << QRect(100, 100, 321, 315) << QRect(429, 100, 742, 300) << true;
    QTest::newRow("room below alone")
        << QRect(0, 0, 1280, 1024) << QRect(480, 354, 321, 315) << QRect(269, 677, 742, 300) << true;
    QTest::newRow("room above alone")
        << QRect(0, 0, 853, 682) << QRect(266, 367, 321, 315) << QRect(55, 59, 742, 300) << true;
    // 1280 x 1024 at 1.5 times: 853 x 682 to lay out in, the main window in
    // its middle. Below, moved up to the screen's edge, it hides the zoomed
    // view's lower part and the status bar, not the menus or the strip.
    QTest::newRow("no room: below, over the main window's lower part")
        << QRect(0, 0, 853, 682) << QRect(266, 183, 321, 315) << QRect(55, 382, 742, 300) << false;
    // Wherever it goes it hides a part of the strip: where it hides least.
    QTest::newRow("no room to spare the strip: the least hidden")
        << QRect(0, 0, 800, 400) << QRect(240, 40, 321, 315) << QRect(29, 100, 742, 300) << false;
    QTest::newRow("a screen at an offset")
        << QRect(1920, 0, 853, 682) << QRect(2186, 183, 321, 315) << QRect(1975, 382, 742, 300) << false;
}

// A tool window's first place: beside, below or above the main window and
// clear of it where one of those lies whole on the screen; else whole on the
// screen where it hides least of the main window, sparing its menu bar and
// strip (its top 80 pixels here) where it can.
void TestUnit1::toolWindowPlace()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, main);
    QFETCH(QRect, placed);
    QFETCH(bool, clear);
    const QRect keep(main.topLeft(), QSize(main.width(), 80));
    const ToolPlace place = toolPlace(QSize(742, 300), main, keep, screen, 8);
    QCOMPARE(place.frame, placed);
    QCOMPARE(place.clear, clear);
    QVERIFY(screen.contains(place.frame));
}

void TestUnit1::guardShowsErrorAndGoesOn()
{
    // Open on a file far too short to be a firmware: the load fails, the error
    // box names the file, and the window stays as it was, ready for more.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"short.bin"_s);
    QVERIFY(fixtures::writeFile(path, QByteArray(100, '\x55')));

    const QList<modal::Shown> shown =
        modal::run(action(u"N4"_s), {modal::chooseFile(path), modal::acknowledge()});
    QVERIFY(!QApplication::activeModalWidget());

    QCOMPARE(shown.size(), 2);
    const modal::Shown &error = shown[1];
    QCOMPARE(error.title, u"Mirolan v1.0"_s);
    QCOMPARE(error.icon, QMessageBox::Critical);
    // A standard box reads in the desktop's font, not in the window's 8 points.
    QCOMPARE(error.font, QApplication::font());
    QVERIFY(error.font != mForm->font());
    QVERIFY2(error.text.contains(QDir::toNativeSeparators(path)), qPrintable(error.text));
    QVERIFY(mForm->isVisible());
    QVERIFY(!child(u"Ed"_s)->isVisible());
    QVERIFY(action(u"N4"_s)->isEnabled());
    QVERIFY(!action(u"N5"_s)->isEnabled());

    // The next command runs as usual.
    const QList<modal::Shown> about = modal::run(action(u"N10"_s), {modal::accept()});
    QCOMPARE(about.size(), 1);
    QCOMPARE(about[0].objectName, u"Form3"_s);
}

void TestUnit1::startUp()
{
    QCOMPARE(QCoreApplication::applicationName(), u"Mirolan v1.0"_s);
    QCOMPARE(QCoreApplication::applicationVersion(), u"1.0.3.36"_s);
    QVERIFY(!QApplication::windowIcon().pixmap(32, 32).isNull());
    // The toolkit's own buttons read in Russian, and so do the numbers and
    // dates it writes.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes").remove(u'&'), u"Да"_s);
    QCOMPARE(QLocale().language(), QLocale::Russian);
    // The application's font is the desktop's; the two windows set their own.
    QVERIFY(QApplication::font() != formFont());
    QCOMPARE(mForm->font(), formFont());
    QCOMPARE(mForm->aboutBox()->font(), formFont());
}

QTEST_MAIN(TestUnit1)
#include "tst_unit1.moc"
