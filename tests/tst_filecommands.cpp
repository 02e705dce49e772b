// Open, Save and Save As through the real window: its actions, its dialogs and
// its question and error boxes, on firmware files of the real size.

#include "core/FontBlock.h"
#include "core/GlyphStrip.h"
#include "gui/Unit1.h"
#include "io/FileIo.h"
#include "support/Fixtures.h"
#include "support/IoFaults.h"
#include "support/ModalAnswers.h"

#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUndoStack>

#include <memory>
#include <optional>

using namespace mirolan;
using namespace Qt::StringLiterals;
using namespace mirolan::gui;

using fixtures::readFile;
using fixtures::SmallDisk;
using fixtures::snapshot;
using fixtures::writeFile;
using modal::acknowledge;
using modal::chooseFile;
using modal::press;

namespace {

const QString AppCaption = u"Mirolan v1.0"_s;

// A firmware image whose glyphs and width bytes are all distinct from what a
// save writes, so every byte a save touches shows in a comparison.
QByteArray firmware(quint32 seed)
{
    QByteArray image = fixtures::firmwareImage();
    fixtures::fillRandomGlyphs(image, seed);
    for (int k = 0; k < GlyphCount; ++k)
        image[fixtures::recordByte(k, GlyphBytes)] = char(0x40 + k);
    return image;
}

// `base` with the glyph bytes of `glyphs` and the nine width bytes a save
// writes: what a save of the strip decoded from `glyphs` leaves in `base`.
QByteArray patched(QByteArray base, const QByteArray &glyphs)
{
    for (int k = 0; k < GlyphCount; ++k) {
        for (qsizetype b = 0; b < GlyphBytes; ++b)
            base[fixtures::recordByte(k, b)] = glyphs[fixtures::recordByte(k, b)];
        if (k < GlyphCount - 1)
            base[fixtures::recordByte(k, GlyphBytes)] = char(WidthByte);
    }
    return base;
}

// The strip a firmware image decodes to.
QImage decoded(const QByteArray &image)
{
    QImage strip = newStrip();
    DecodeFontBlock(image, strip);
    return strip;
}

// What saving `strip` into `image` leaves there.
QByteArray saved(QByteArray image, const QImage &strip)
{
    PatchFontBlock(image, EncodeFontBlock(strip));
    return image;
}

// The ways the window can be left or its file replaced while it has changes.
enum class WayOut { CloseBox, Exit, CtrlQ, Open, Drop };
// The answers to the question; SaveFails answers Да to a save that cannot write.
enum class Reply { Yes, No, Cancel, SaveFails };

// Answers the unsaved-changes question with `button`, checking on the way
// that its buttons read in Russian.
modal::Answer answerQuestion(QMessageBox::StandardButton button)
{
    return modal::as<QMessageBox>([button](QMessageBox *box) {
        const QList<std::pair<QMessageBox::StandardButton, QString>> texts = {
            {QMessageBox::Yes, u"Да"_s}, {QMessageBox::No, u"Нет"_s}, {QMessageBox::Cancel, u"Отмена"_s}};
        for (const auto &[which, text] : texts) {
            QVERIFY(box->button(which));
            QCOMPARE(box->button(which)->text(), text);
        }
        box->button(button)->click();
    });
}

QMimeData *urlData(const QList<QUrl> &urls)
{
    auto *data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// Turns the injected write failure off again however the test ends.
struct WriteFailure
{
    explicit WriteFailure(qint64 after) { io::testing::failWritesAfter(after); }
    ~WriteFailure() { io::testing::failWritesAfter(-1); }
};

} // namespace

class TestFileCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void names_data();
    void names();
    void saveWithoutEditChangesOnlyWidthBytes();
    void editChangesOnlyTheEditedGlyph_data();
    void editChangesOnlyTheEditedGlyph();
    void failures_data();
    void failures();
    void refusedFirstOpenKeepsStartState();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void cancelledOpenKeepsCurrentFile();

    void unsavedQuestion_data();
    void unsavedQuestion();
    void whenToAsk_data();
    void whenToAsk();
    void drop_data();
    void drop();
    void openLater();

private:
    QString path(const QString &name) const { return mDir->filePath(name); }
    QAction *action(const char *name) const
    {
        return mWindow->findChild<QAction *>(QString::fromLatin1(name));
    }
    // Triggers an action while `answers` handle its modal windows.
    QList<modal::Shown> run(const char *actionName, QList<modal::Answer> answers);
    void open(const QString &file) { run("N4", {chooseFile(file)}); }
    // One pixel of the strip changed with the brush, whatever it was.
    void paintOnePixel();
    // Drops `urls` on the window as a file manager does; whether the drag was
    // welcome.
    bool dropOn(const QList<QUrl> &urls);

    std::optional<QTemporaryDir> mDir;
    std::unique_ptr<TForm1> mWindow;
};

void TestFileCommands::paintOnePixel()
{
    const QPoint cell(4, 6);
    const bool ink = isInk(mWindow->strip().pixel(cell));
    if (!action("brach")->isChecked())
        action("brach")->trigger();
    QTest::mouseClick(mWindow->findChild<QWidget *>(u"Zoom"_s), ink ? Qt::RightButton : Qt::LeftButton, {},
                      cell * ZoomFactor + QPoint(1, 1));
    QCOMPARE(isInk(mWindow->strip().pixel(cell)), !ink);
}

bool TestFileCommands::dropOn(const QList<QUrl> &urls)
{
    const std::unique_ptr<QMimeData> data(urlData(urls));
    const QPointF at(100, 100);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(mWindow.get(), &enter);
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(mWindow.get(), &drop);
    // The window opens what was dropped once the drop has returned.
    QCoreApplication::processEvents();
    return enter.isAccepted();
}

void TestFileCommands::init()
{
    // A test closes the window; the test program goes on.
    QApplication::setQuitOnLastWindowClosed(false);
    mDir.emplace();
    QVERIFY(mDir->isValid());
    mWindow = std::make_unique<TForm1>();
    mWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mWindow.get()));
}

void TestFileCommands::cleanup()
{
    mWindow.reset();
    mDir.reset();
}

QList<modal::Shown> TestFileCommands::run(const char *actionName, QList<modal::Answer> answers)
{
    return modal::run(mWindow.get(), QString::fromLatin1(actionName), std::move(answers));
}

// Which file Save asks about and writes, and what the caption says after.
void TestFileCommands::names_data()
{
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("saveAs");         // typed into Save As; empty: no Save As
    QTest::addColumn<bool>("save");              // then Save, answered Yes
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QString>("caption");

    QTest::newRow("fw.BIN: Save keeps the name")
        << u"fw.BIN"_s << u""_s << true << QStringList{u"fw.BIN"_s} << u"fw.BIN"_s;
    QTest::newRow("fw.img: Save writes fw.img, asks about it")
        << u"fw.img"_s << u""_s << true << QStringList{u"fw.img"_s} << u"fw.img"_s;
    QTest::newRow("Save As copy writes a new copy.bin")
        << u"fw.bin"_s << u"copy"_s << false << QStringList{u"copy.bin"_s} << u"copy.bin"_s;
    QTest::newRow("Save As copy.BIN keeps the name")
        << u"fw.bin"_s << u"copy.BIN"_s << false << QStringList{u"copy.BIN"_s} << u"copy.BIN"_s;
    QTest::newRow("Save As B, then Save writes A")
        << u"A.bin"_s << u"B.bin"_s << true << QStringList{u"A.bin"_s, u"B.bin"_s} << u"A.bin"_s;
}

void TestFileCommands::names()
{
    QFETCH(QString, opened);
    QFETCH(QString, saveAs);
    QFETCH(bool, save);
    QFETCH(QStringList, written);
    QFETCH(QString, caption);

    const QByteArray glyphs = firmware(1);
    QVERIFY(writeFile(path(opened), glyphs));
    QVERIFY(writeFile(path(u"B.bin"_s), firmware(2)));
    QVERIFY(writeFile(path(u"later.bin"_s), firmware(3)));
    const QMap<QString, QByteArray> before = snapshot(mDir->path());

    open(path(opened));
    QCOMPARE(mWindow->windowTitle(), AppCaption);  // opening names no file
    if (!saveAs.isEmpty()) {
        const QList<modal::Shown> seen = run("N6", {chooseFile(path(saveAs))});
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen[0].fileDialog);
    }
    if (save) {
        const QList<modal::Shown> seen = run("N5", {press(QMessageBox::Yes)});
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, u"Сохранить"_s);
        QCOMPARE(seen[0].text, u"Сохранить в "_s + QDir::toNativeSeparators(path(opened)));
        QCOMPARE(seen[0].icon, QMessageBox::Information);
        QCOMPARE(seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
    }

    QMap<QString, QByteArray> expected = before;
    for (const QString &name : written)
        expected.insert(name, patched(before.value(name, glyphs), glyphs));
    QCOMPARE(snapshot(mDir->path()), expected);
    QCOMPARE(mWindow->windowTitle(), QDir::toNativeSeparators(path(caption)));
    QCOMPARE(mWindow->currentFile(), path(opened));

    // A later Open changes the file Save writes, not the caption.
    open(path(u"later.bin"_s));
    QCOMPARE(mWindow->currentFile(), path(u"later.bin"_s));
    QCOMPARE(mWindow->windowTitle(), QDir::toNativeSeparators(path(caption)));
}

void TestFileCommands::saveWithoutEditChangesOnlyWidthBytes()
{
    const QByteArray original = firmware(7);
    QVERIFY(writeFile(path(u"fw.bin"_s), original));

    open(path(u"fw.bin"_s));
    run("N5", {press(QMessageBox::Yes)});

    const QByteArray saved = readFile(path(u"fw.bin"_s));
    QCOMPARE(saved.size(), original.size());
    QList<qsizetype> changed;
    for (qsizetype i = 0; i < saved.size(); ++i) {
        if (saved[i] != original[i])
            changed.append(i);
    }
    QList<qsizetype> widths;
    for (int k = 0; k < GlyphCount - 1; ++k)
        widths.append(fixtures::recordByte(k, GlyphBytes));
    QCOMPARE(changed, widths);
    for (qsizetype i : widths)
        QCOMPARE(quint8(saved[i]), WidthByte);
}

// One pixel painted with the brush changes one bit of one record byte.
void TestFileCommands::editChangesOnlyTheEditedGlyph_data()
{
    QTest::addColumn<QPoint>("pixel");  // strip pixel painted

    QTest::newRow("glyph 0, top left") << QPoint(0, 0);
    QTest::newRow("glyph 3, inside") << QPoint(3 * CellWidth + 5, 13);
    QTest::newRow("glyph 9, bottom right") << QPoint(StripWidth - 1, StripHeight - 1);
}

void TestFileCommands::editChangesOnlyTheEditedGlyph()
{
    QFETCH(QPoint, pixel);

    const int glyph = pixel.x() / CellWidth;
    const int page = pixel.y() / PageRows;
    const qsizetype byte = fixtures::recordByte(glyph, page * CellWidth + pixel.x() % CellWidth);
    const char bit = char(1u << (pixel.y() % PageRows));
    QByteArray original = firmware(11);
    original[byte] = char(original[byte] & ~bit);  // the pixel starts as background
    QVERIFY(writeFile(path(u"fw.bin"_s), original));

    open(path(u"fw.bin"_s));
    action("brach")->trigger();
    auto *zoom = mWindow->findChild<QWidget *>(u"Zoom"_s);
    QVERIFY(zoom);
    QTest::mouseClick(zoom, Qt::LeftButton, {}, pixel * ZoomFactor + QPoint(2, 2));
    QVERIFY(isInk(mWindow->strip().pixel(pixel)));
    run("N5", {press(QMessageBox::Yes)});

    QByteArray expected = patched(original, original);
    expected[byte] = char(expected[byte] | bit);
    QCOMPARE(readFile(path(u"fw.bin"_s)), expected);
}

enum class Fault {
    TargetIsDirectory,
    PathThroughFile,
    RemovedBeforeSave,
    ShortFileOpened,
    SaveAsOntoShortFile,
    DiskFull,
    WriteFailsMidway,
};

// Each failure leaves every file as it was, the caption and the strip too, and
// shows an error box naming the file.
void TestFileCommands::failures_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QString>("named");   // the file the message names
    QTest::addColumn<QString>("reason");

    const QString open = u"Не удалось открыть файл"_s;
    const QString write = u"Не удалось записать файл"_s;
    QTest::newRow("target is a directory")
        << Fault::TargetIsDirectory << open << u"A.bin"_s << u"он не является обычным файлом"_s;
    QTest::newRow("path through a regular file")
        << Fault::PathThroughFile << write << u"A.bin/copy.bin"_s << u"Not a directory"_s;
    QTest::newRow("file removed before Save")
        << Fault::RemovedBeforeSave << open << u"A.bin"_s << u"No such file or directory"_s;
    QTest::newRow("Open of a file too short")
        << Fault::ShortFileOpened << open << u"short.bin"_s
        << u"файл слишком короткий для блока глифов: %1 байт, нужно не меньше %2"_s.arg(FontBlockEnd - 1)
               .arg(FontBlockEnd);
    QTest::newRow("Save As onto a file ending before the block")
        << Fault::SaveAsOntoShortFile << write << u"stub.bin"_s
        << u"файл слишком короткий: %1 байт, блок глифов начинается с байта %2"_s.arg(FontBlockOffset - 1)
               .arg(FontBlockOffset);
    QTest::newRow("disk full") << Fault::DiskFull << write << u"A.bin"_s << u"No space left on device"_s;
    QTest::newRow("write fails midway") << Fault::WriteFailsMidway << write << u"A.bin"_s << u"Input/output error"_s;
}

void TestFileCommands::failures()
{
    QFETCH(Fault, fault);
    QFETCH(QString, verb);
    QFETCH(QString, named);
    QFETCH(QString, reason);

    // On the small disk a second copy of the firmware does not fit.
    std::optional<SmallDisk> disk;
    QString root = mDir->path();
    if (fault == Fault::DiskFull) {
        disk.emplace(fixtures::firmwareImage().size() * 13 / 10);
        if (!disk->mounted())
            QSKIP(qPrintable(u"no full disk to test on: "_s + disk->whyNot()));
        root = disk->path();
    }
    const QString fileA = root + u"/A.bin"_s;
    QVERIFY(writeFile(fileA, firmware(1)));
    open(fileA);
    if (fault != Fault::DiskFull) {
        // Another file that must stay as it is, and a save so the caption names a file.
        QVERIFY(writeFile(root + u"/other.bin"_s, firmware(2)));
        run("N6", {chooseFile(root + u"/saved"_s)});
    }

    std::optional<WriteFailure> failure;
    QList<modal::Answer> answers;
    const char *command = "N5";
    switch (fault) {
    case Fault::TargetIsDirectory:
        QVERIFY(QFile::remove(fileA));
        QVERIFY(QDir(root).mkdir(u"A.bin"_s));
        answers = {press(QMessageBox::Yes)};
        break;
    case Fault::RemovedBeforeSave:
        QVERIFY(QFile::remove(fileA));
        answers = {press(QMessageBox::Yes)};
        break;
    case Fault::DiskFull:
        answers = {press(QMessageBox::Yes)};
        break;
    case Fault::WriteFailsMidway:
        failure.emplace(FontBlockOffset);
        answers = {press(QMessageBox::Yes)};
        break;
    case Fault::PathThroughFile:
        command = "N6";
        answers = {chooseFile(root + u"/A.bin/copy"_s)};
        break;
    case Fault::ShortFileOpened:
        QVERIFY(writeFile(root + u"/short.bin"_s,
                          fixtures::firmwareImage(FontBlockEnd - 1)));
        command = "N4";
        answers = {chooseFile(root + u"/short.bin"_s)};
        break;
    case Fault::SaveAsOntoShortFile:
        QVERIFY(writeFile(root + u"/stub.bin"_s,
                          fixtures::firmwareImage(FontBlockOffset - 1)));
        command = "N6";
        answers = {chooseFile(root + u"/stub.bin"_s)};
        break;
    }

    const QMap<QString, QByteArray> files = snapshot(root);
    const QString caption = mWindow->windowTitle();
    const QImage strip = mWindow->strip();
    const QImage zoom = mWindow->zoomImage();

    answers.append(acknowledge());
    const QList<modal::Shown> seen = run(command, answers);

    QVERIFY(!seen.isEmpty());
    const modal::Shown &error = seen.constLast();
    QCOMPARE(error.title, AppCaption);
    QCOMPARE(error.icon, QMessageBox::Critical);
    const QString message = u"%1 %2: %3"_s.arg(verb, QDir::toNativeSeparators(root + u'/' + named), reason);
    QVERIFY2(error.text.contains(message), qPrintable(error.text + u" / expected: "_s + message));

    QCOMPARE(snapshot(root), files);
    QCOMPARE(mWindow->windowTitle(), caption);
    QCOMPARE(mWindow->strip(), strip);
    QCOMPARE(mWindow->zoomImage(), zoom);
    QCOMPARE(mWindow->currentFile(), fileA);
    QVERIFY(action("N5")->isEnabled());
}

// A file that cannot be opened leaves the window in its start state.
void TestFileCommands::refusedFirstOpenKeepsStartState()
{
    QVERIFY(writeFile(path(u"short.bin"_s), fixtures::firmwareImage(FontBlockEnd - 1)));
    const QImage strip = mWindow->strip();

    const QList<modal::Shown> seen = run("N4", {chooseFile(path(u"short.bin"_s)), acknowledge()});

    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[1].icon, QMessageBox::Critical);
    QVERIFY(seen[1].text.contains(QDir::toNativeSeparators(path(u"short.bin"_s))));
    QVERIFY(!action("N5")->isEnabled());
    QVERIFY(!action("N6")->isEnabled());
    QVERIFY(mWindow->findChild<QWidget *>(u"Ed"_s)->isHidden());
    QCOMPARE(mWindow->strip(), strip);
    QCOMPARE(mWindow->currentFile(), QString());
    QCOMPARE(mWindow->windowTitle(), AppCaption);
}

// A cancelled dialog or a question answered No touches nothing.
void TestFileCommands::cancelChangesNothing_data()
{
    QTest::addColumn<bool>("opened");  // a file is open before the command
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("question");  // answered No rather than a dialog cancelled

    QTest::newRow("Open cancelled at start") << false << QByteArray("N4") << false;
    QTest::newRow("later Open cancelled") << true << QByteArray("N4") << false;
    QTest::newRow("Save As cancelled") << true << QByteArray("N6") << false;
    QTest::newRow("Save answered No") << true << QByteArray("N5") << true;
}

void TestFileCommands::cancelChangesNothing()
{
    QFETCH(bool, opened);
    QFETCH(QByteArray, command);
    QFETCH(bool, question);

    QVERIFY(writeFile(path(u"fw.bin"_s), firmware(5)));
    if (opened)
        open(path(u"fw.bin"_s));
    const QMap<QString, QByteArray> files = snapshot(mDir->path());
    const QImage strip = mWindow->strip();
    const QString current = mWindow->currentFile();
    const bool enabled = action("N5")->isEnabled();

    const QList<modal::Shown> seen =
        run(command.constData(), {question ? press(QMessageBox::No) : modal::cancel()});

    QCOMPARE(seen.size(), 1);
    QCOMPARE(snapshot(mDir->path()), files);
    QCOMPARE(mWindow->strip(), strip);
    QCOMPARE(mWindow->currentFile(), current);
    QCOMPARE(mWindow->windowTitle(), AppCaption);
    QCOMPARE(action("N5")->isEnabled(), enabled);
}

void TestFileCommands::cancelledOpenKeepsCurrentFile()
{
    const QByteArray original = firmware(9);
    QVERIFY(writeFile(path(u"A.bin"_s), original));
    QVERIFY(writeFile(path(u"B.bin"_s), firmware(10)));
    open(path(u"A.bin"_s));
    run("N4", {modal::cancel()});

    const QList<modal::Shown> seen = run("N5", {press(QMessageBox::Yes)});

    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, u"Сохранить в "_s + QDir::toNativeSeparators(path(u"A.bin"_s)));
    QCOMPARE(readFile(path(u"A.bin"_s)), patched(original, original));
    QCOMPARE(readFile(path(u"B.bin"_s)), firmware(10));
}

// With unsaved changes every way out asks first; each answer does what it says.
void TestFileCommands::unsavedQuestion_data()
{
    QTest::addColumn<WayOut>("way");
    QTest::addColumn<Reply>("reply");

    const std::pair<WayOut, const char *> ways[] = {
        {WayOut::CloseBox, "close box"}, {WayOut::Exit, "Выход"}, {WayOut::CtrlQ, "Ctrl+Q"},
        {WayOut::Open, "Open"},          {WayOut::Drop, "drop"}};
    const std::pair<Reply, const char *> replies[] = {
        {Reply::Yes, "Да"}, {Reply::No, "Нет"}, {Reply::Cancel, "Отмена"}, {Reply::SaveFails, "Да, save fails"}};
    for (const auto &[way, wayName] : ways)
        for (const auto &[reply, replyName] : replies)
            QTest::addRow("%s, %s", wayName, replyName) << way << reply;
}

void TestFileCommands::unsavedQuestion()
{
    QFETCH(WayOut, way);
    QFETCH(Reply, reply);

    const QString fileA = path(u"A.bin"_s);
    const QString fileB = path(u"B.bin"_s);
    QVERIFY(writeFile(fileA, firmware(1)));
    QVERIFY(writeFile(fileB, firmware(2)));
    open(fileA);
    paintOnePixel();
    QVERIFY(mWindow->hasUnsavedChanges());
    const QImage edited = mWindow->strip();
    if (reply == Reply::SaveFails) {
        // Not by permissions: the tests may run as root.
        QVERIFY(QFile::remove(fileA));
        QVERIFY(QDir(mDir->path()).mkdir(u"A.bin"_s));
    }
    const QMap<QString, QByteArray> files = snapshot(mDir->path());

    const bool goesOn = reply == Reply::Yes || reply == Reply::No;
    QList<modal::Answer> answers;
    switch (reply) {
    case Reply::Yes:
    case Reply::SaveFails:
        answers << answerQuestion(QMessageBox::Yes);
        break;
    case Reply::No:
        answers << answerQuestion(QMessageBox::No);
        break;
    case Reply::Cancel:
        answers << answerQuestion(QMessageBox::Cancel);
        break;
    }
    if (reply == Reply::SaveFails)
        answers << acknowledge();
    if (goesOn && way == WayOut::Open)
        answers << chooseFile(fileB);

    QList<modal::Shown> seen;
    {
        modal::Script script(answers);
        switch (way) {
        case WayOut::CloseBox:
            mWindow->close();  // what the close box and the window manager's Alt+F4 send
            break;
        case WayOut::Exit:
            action("N8")->trigger();
            break;
        case WayOut::CtrlQ:
            mWindow->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), mWindow.get());
            QTest::keyClick(mWindow.get(), Qt::Key_Q, Qt::ControlModifier);
            break;
        case WayOut::Open:
            action("N4")->trigger();
            break;
        case WayOut::Drop:
            QVERIFY(dropOn({QUrl::fromLocalFile(fileB)}));
            break;
        }
        QVERIFY2(script.faults().isEmpty(), qPrintable(script.faults()));
        seen = script.shown();
    }

    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen[0].title, AppCaption);
    QCOMPARE(seen[0].text, u"Сохранить изменения в "_s + QDir::toNativeSeparators(fileA) + u'?');
    QCOMPARE(seen[0].icon, QMessageBox::Question);
    QCOMPARE(seen[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (reply == Reply::SaveFails) {
        QCOMPARE(seen[1].icon, QMessageBox::Critical);
        QVERIFY2(seen[1].text.contains(QDir::toNativeSeparators(fileA)), qPrintable(seen[1].text));
    }

    QMap<QString, QByteArray> expected = files;
    if (reply == Reply::Yes)
        expected.insert(u"A.bin"_s, saved(firmware(1), edited));
    QCOMPARE(snapshot(mDir->path()), expected);

    const bool closes = way == WayOut::CloseBox || way == WayOut::Exit || way == WayOut::CtrlQ;
    QCOMPARE(mWindow->isVisible(), !(closes && goesOn));
    if (!closes && goesOn) {
        QCOMPARE(mWindow->currentFile(), fileB);
        QCOMPARE(mWindow->strip(), decoded(firmware(2)));
    } else {
        QCOMPARE(mWindow->currentFile(), fileA);
        QCOMPARE(mWindow->strip(), edited);
    }
    QCOMPARE(mWindow->windowTitle(),
             reply == Reply::Yes ? QDir::toNativeSeparators(fileA) : AppCaption);
}

// Only a change Save would write is asked about: the glyph bytes, not pixels.
void TestFileCommands::whenToAsk_data()
{
    QTest::addColumn<QString>("before");  // what was done since Open
    QTest::addColumn<bool>("asks");

    QTest::newRow("nothing, though a save would write the width bytes") << u"nothing"_s << false;
    QTest::newRow("a pixel painted and undone") << u"undone"_s << false;
    QTest::newRow("grey pixels imported over background") << u"grey"_s << false;
    QTest::newRow("a pixel painted and saved") << u"saved"_s << false;
    QTest::newRow("a pixel painted, saved as another file") << u"saved as"_s << true;
    QTest::newRow("a pixel painted") << u"painted"_s << true;
    QTest::newRow("nothing open") << u"no file"_s << false;
}

void TestFileCommands::whenToAsk()
{
    QFETCH(QString, before);
    QFETCH(bool, asks);

    const QString fileA = path(u"A.bin"_s);
    QVERIFY(writeFile(fileA, firmware(1)));
    if (before != u"no file")
        open(fileA);
    if (before == u"grey") {
        QImage picture = mWindow->strip();
        for (int x = 0; x < StripWidth; ++x)
            if (!isInk(picture.pixel(x, 3)))
                picture.setPixel(x, 3, qRgb(1, 1, 1));
        QVERIFY(fixtures::writeBmp(path(u"grey.bmp"_s), picture));
        run("imp2", {chooseFile(path(u"grey.bmp"_s))});
        QCOMPARE(mWindow->strip(), picture);
    } else if (before != u"nothing" && before != u"no file") {
        paintOnePixel();
    }
    if (before == u"undone")
        action("undo")->trigger();
    if (before == u"saved")
        run("N5", {press(QMessageBox::Yes)});
    if (before == u"saved as")
        run("N6", {chooseFile(path(u"other.bin"_s))});
    QCOMPARE(mWindow->hasUnsavedChanges(), asks);

    const QList<modal::Shown> seen =
        run("N8", asks ? QList<modal::Answer>{answerQuestion(QMessageBox::No)} : QList<modal::Answer>{});
    QCOMPARE(seen.size(), asks ? 1 : 0);
    QVERIFY(!mWindow->isVisible());
}

enum class Dropped { Opened, Imported, Refused };

// A picture dropped is imported, anything else opened as a firmware.
void TestFileCommands::drop_data()
{
    QTest::addColumn<QStringList>("names");  // in the test's folder, or a URL
    QTest::addColumn<bool>("editing");       // a file is open already
    QTest::addColumn<Dropped>("result");

    QTest::newRow("firmware at start") << QStringList{u"fw.bin"_s} << false << Dropped::Opened;
    QTest::newRow("firmware over another") << QStringList{u"fw.bin"_s} << true << Dropped::Opened;
    QTest::newRow("firmware of any name") << QStringList{u"fw.img"_s} << false << Dropped::Opened;
    QTest::newRow("picture") << QStringList{u"glyphs.bmp"_s} << true << Dropped::Imported;
    QTest::newRow("picture, upper case") << QStringList{u"GLYPHS.BMP"_s} << true << Dropped::Imported;
    QTest::newRow("picture with nothing open") << QStringList{u"glyphs.bmp"_s} << false << Dropped::Refused;
    QTest::newRow("two files") << QStringList{u"fw.bin"_s, u"fw.img"_s} << true << Dropped::Refused;
    QTest::newRow("not a local file") << QStringList{u"https://example.org/fw.bin"_s} << true << Dropped::Refused;
}

void TestFileCommands::drop()
{
    QFETCH(QStringList, names);
    QFETCH(bool, editing);
    QFETCH(Dropped, result);

    const QByteArray image = firmware(4);
    const QImage picture = fixtures::patternPicture(StripWidth, StripHeight);
    for (const QString &name : {u"fw.bin"_s, u"fw.img"_s})
        QVERIFY(writeFile(path(name), image));
    for (const QString &name : {u"glyphs.bmp"_s, u"GLYPHS.BMP"_s})
        QVERIFY(fixtures::writeBmp(path(name), picture));
    const QString start = path(u"start.bin"_s);
    QVERIFY(writeFile(start, firmware(5)));
    if (editing)
        open(start);
    const QImage strip = mWindow->strip();
    const int steps = mWindow->findChild<QUndoStack *>(u"history"_s)->count();

    QList<QUrl> urls;
    for (const QString &name : names)
        urls << (name.contains(u"://") ? QUrl(name) : QUrl::fromLocalFile(path(name)));
    modal::Script script({});
    const bool welcome = dropOn(urls);
    QVERIFY2(script.faults().isEmpty(), qPrintable(script.faults()));

    QCOMPARE(welcome, result != Dropped::Refused);
    switch (result) {
    case Dropped::Opened:
        QCOMPARE(mWindow->currentFile(), path(names[0]));
        QCOMPARE(mWindow->strip(), decoded(image));
        QVERIFY(action("N5")->isEnabled());
        break;
    case Dropped::Imported:
        QCOMPARE(mWindow->currentFile(), start);
        QCOMPARE(mWindow->strip(), picture);
        QCOMPARE(mWindow->findChild<QUndoStack *>(u"history"_s)->count(), steps + 1);
        break;
    case Dropped::Refused:
        QCOMPARE(mWindow->currentFile(), editing ? start : QString());
        QCOMPARE(mWindow->strip(), strip);
        QCOMPARE(action("N5")->isEnabled(), editing);
        break;
    }
}

// What the command line asks for: the file opens once the event loop runs,
// and one that cannot be read shows the error box.
void TestFileCommands::openLater()
{
    const QByteArray image = firmware(6);
    QVERIFY(writeFile(path(u"fw.bin"_s), image));
    QVERIFY(writeFile(path(u"short.bin"_s), fixtures::firmwareImage(FontBlockEnd - 1)));

    mWindow->openLater(path(u"fw.bin"_s));
    QCOMPARE(mWindow->currentFile(), QString());
    QCoreApplication::processEvents();
    QCOMPARE(mWindow->currentFile(), path(u"fw.bin"_s));
    QCOMPARE(mWindow->strip(), decoded(image));
    QVERIFY(!mWindow->findChild<QWidget *>(u"Ed"_s)->isHidden());

    modal::Script script({acknowledge()});
    mWindow->openLater(path(u"short.bin"_s));
    QCoreApplication::processEvents();
    QVERIFY2(script.faults().isEmpty(), qPrintable(script.faults()));
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(script.shown()[0].text.contains(QDir::toNativeSeparators(path(u"short.bin"_s))));
    QCOMPARE(mWindow->currentFile(), path(u"fw.bin"_s));
}

QTEST_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
