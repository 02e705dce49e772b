// The window's care for unsaved glyphs, and files from outside: the question
// before changes would be lost, for every way out and every answer; files
// dropped on the window; a file opened once the event loop runs, as the
// command line asks.

#include "core/GlyphStrip.h"
#include "gui/Unit1.h"
#include "support/Fixtures.h"
#include "support/Glyphs.h"
#include "support/ModalAnswers.h"
#include "support/WindowTest.h"

#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>
#include <optional>

using namespace mirolan;
using namespace Qt::StringLiterals;
using namespace mirolan::gui;

using fixtures::AppCaption;
using fixtures::snapshot;
using fixtures::writeFile;
using modal::acknowledge;
using modal::chooseFile;
using modal::press;

namespace {

// Random glyphs, and the width bytes of the C2 firmware.
QByteArray firmware(quint32 seed)
{
    return fixtures::savedFirmware(seed);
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

} // namespace

class TestUnsaved : public QObject, private fixtures::WindowTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void unsavedQuestion_data();
    void unsavedQuestion();
    void whenToAsk_data();
    void whenToAsk();
    void drop_data();
    void drop();
    void openLater();

private:
    // One pixel of the strip changed with the brush, whatever it was.
    void paintOnePixel();
    // Drops `urls` on the window as a file manager does; whether the drag was
    // welcome.
    bool dropOn(const QList<QUrl> &urls);
};

void TestUnsaved::init()
{
    // A test closes the window; the test program goes on.
    QApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(startWindow());
}

void TestUnsaved::cleanup()
{
    stopWindow();
}

void TestUnsaved::paintOnePixel()
{
    const QPoint cell(4, 6);
    const bool ink = isInk(mWindow->strip().pixel(cell));
    if (!action("brach")->isChecked())
        action("brach")->trigger();
    QTest::mouseClick(mWindow->findChild<QWidget *>(u"Zoom"_s), ink ? Qt::RightButton : Qt::LeftButton, {},
                      cell * ZoomFactor + QPoint(1, 1));
    QCOMPARE(isInk(mWindow->strip().pixel(cell)), !ink);
}

bool TestUnsaved::dropOn(const QList<QUrl> &urls)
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

// With unsaved changes every way out asks first; each answer does what it says.
void TestUnsaved::unsavedQuestion_data()
{
    QTest::addColumn<WayOut>("way");
    QTest::addColumn<Reply>("reply");

    const std::pair<WayOut, const char *> ways[] = {{WayOut::CloseBox, "close box"},
                                                    {WayOut::Exit, "Выход"},
                                                    {WayOut::CtrlQ, "Ctrl+Q"},
                                                    {WayOut::Open, "Open"},
                                                    {WayOut::Drop, "drop"}};
    const std::pair<Reply, const char *> replies[] = {{Reply::Yes, "Да"},
                                                      {Reply::No, "Нет"},
                                                      {Reply::Cancel, "Отмена"},
                                                      {Reply::SaveFails, "Да, save fails"}};
    for (const auto &[way, wayName] : ways)
        for (const auto &[reply, replyName] : replies)
            QTest::addRow("%s, %s", wayName, replyName) << way << reply;
}

void TestUnsaved::unsavedQuestion()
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
    QCOMPARE(mWindow->windowTitle(), reply == Reply::Yes ? QDir::toNativeSeparators(fileA) : AppCaption);
}

// Only a change Save would write is asked about: the glyph bytes, not pixels.
void TestUnsaved::whenToAsk_data()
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

void TestUnsaved::whenToAsk()
{
    QFETCH(QString, before);
    QFETCH(bool, asks);

    const QString fileA = path(u"A.bin"_s);
    // Width bytes a save would write, and glyphs it would not change: no
    // change to ask about.
    if (before == u"nothing") {
        QVERIFY(writeFile(fileA, fixtures::glyphFirmware(1)));
        QVERIFY(saved(fixtures::glyphFirmware(1), decoded(firmware(1))) != fixtures::glyphFirmware(1));
    } else {
        QVERIFY(writeFile(fileA, firmware(1)));
    }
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
void TestUnsaved::drop_data()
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
    QTest::newRow("not a local file")
        << QStringList{u"https://example.org/fw.bin"_s} << true << Dropped::Refused;
}

void TestUnsaved::drop()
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
    const int steps = int(mWindow->document().stepCount());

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
        QCOMPARE(int(mWindow->document().stepCount()), steps + 1);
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
void TestUnsaved::openLater()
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

QTEST_MAIN(TestUnsaved)
#include "tst_unsaved.moc"
