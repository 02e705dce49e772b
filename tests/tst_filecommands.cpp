// Open, Save and Save As through the real window: its actions, its dialogs and
// its question and error boxes, on firmware files of the real size.

#include "core/GlyphStrip.h"
#include "gui/Unit1.h"
#include "io/FileIo.h"
#include "support/AsUser.h"
#include "support/Fixtures.h"
#include "support/Glyphs.h"
#include "support/IoFaults.h"
#include "support/ModalAnswers.h"
#include "support/SaveCases.h"
#include "support/WindowTest.h"

#include <QtTest>

#include <QAction>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtEndian>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace mirolan;
using namespace Qt::StringLiterals;
using namespace mirolan::gui;

using fixtures::AppCaption;
using fixtures::readFile;
using fixtures::SmallDisk;
using fixtures::snapshot;
using fixtures::writeFile;
using modal::acknowledge;
using modal::chooseFile;
using modal::press;

namespace {

// A firmware image whose glyphs are distinct from what a save writes, so
// every byte a save touches shows in a comparison; its width bytes are the
// C2 firmware's, but for the byte after the block, which no save may touch.
QByteArray firmware(quint32 seed)
{
    QByteArray image = fixtures::firmwareImage();
    fixtures::fillRandomGlyphs(image, seed);
    fixtures::setSavedWidths(image);
    image[fixtures::recordByte(GlyphCount - 1, GlyphBytes)] = char(0x49);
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

// Turns the injected write failure off again however the test ends.
struct WriteFailure
{
    explicit WriteFailure(qint64 after) { io::testing::failWritesAfter(after); }
    ~WriteFailure() { io::testing::failWritesAfter(-1); }
};

} // namespace

class TestFileCommands : public QObject, private fixtures::WindowTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void names_data();
    void names();
    void saveTable_data();
    void saveTable();
    void saveWithoutEditChangesOnlyWidthBytes_data();
    void saveWithoutEditChangesOnlyWidthBytes();
    void editChangesOnlyTheEditedGlyph_data();
    void editChangesOnlyTheEditedGlyph();
    void failures_data();
    void failures();
    void refusedFirstOpenKeepsStartState();
    void blockElsewhere_data();
    void blockElsewhere();
    void saveFaults_data();
    void saveFaults();
    void saveWaitsForAnother();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void cancelledOpenKeepsCurrentFile();
};

void TestFileCommands::init()
{
    QVERIFY(startWindow());
}

void TestFileCommands::cleanup()
{
    io::testing::resetFaults();
    stopWindow();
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

// The table of saves that the page's tests run too: which file's bytes go
// into the target, what is asked and said, what the first panel says after
// and whether the changes are still unsaved.
void TestFileCommands::saveTable_data()
{
    QTest::addColumn<QJsonObject>("row");

    QFile file(QStringLiteral(MIROLAN_SAVE_CASES));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    QJsonParseError error{};
    const QJsonDocument table = QJsonDocument::fromJson(file.readAll(), &error);
    QVERIFY2(table.isObject(), qPrintable(error.errorString()));
    for (const QJsonValue row : table[u"rows"_s].toArray())
        QTest::newRow(qPrintable(row[u"name"_s].toString())) << row.toObject();
}

void TestFileCommands::saveTable()
{
    QFETCH(QJsonObject, row);
    const auto text = [&row](const char *key) { return row[QLatin1StringView(key)].toString(); };
    const auto file = [](const QString &name) {
        const std::optional<QByteArray> bytes = fixtures::saveCaseFile(name);
        if (!bytes)
            qFatal("the save table names no file %s", qPrintable(name));
        return *bytes;
    };

    const QString opened = path(u"fw.bin"_s);
    const bool saveAs = text("command") == u"Save As"_s;
    QVERIFY(saveAs || text("command") == u"Save"_s);
    const QString kind = text("target");
    const QString target = kind == u"opened"_s ? opened : path(u"target.bin"_s);
    QVERIFY(writeFile(opened, file(text("opened"))));
    if (kind != u"opened"_s && kind != u"absent"_s)
        QVERIFY(writeFile(target, file(kind)));
    open(opened);
    action("clearall")->trigger();
    QVERIFY(mWindow->hasUnsavedChanges());
    if (text("since") == u"absent"_s)
        QVERIFY(QFile::remove(opened));
    else if (!row[u"since"_s].isNull())
        QVERIFY(writeFile(opened, file(text("since"))));
    const QMap<QString, QByteArray> before = snapshot(mDir->path());

    const QString question = text("question"), message = text("message");
    QList<modal::Answer> answers{saveAs ? chooseFile(target) : press(QMessageBox::Yes)};
    if (!question.isEmpty())
        answers.append(press(text("answer") == u"Да"_s ? QMessageBox::Yes : QMessageBox::No));
    if (!message.isEmpty())
        answers.append(acknowledge());
    const QList<modal::Shown> seen = run(saveAs ? "N6" : "N5", answers);
    QCOMPARE(seen.size(), answers.size());
    const QString named = QDir::toNativeSeparators(target);
    qsizetype next = 1;
    if (!question.isEmpty())
        QCOMPARE(seen[next++].text, question.arg(named));
    if (!message.isEmpty())
        QVERIFY2(seen[next].text.contains(message.arg(named)), qPrintable(seen[next].text));

    QMap<QString, QByteArray> expected = before;
    const QString bytes = text("bytes");
    const QString targetName = QFileInfo(target).fileName();
    if (bytes == u"target"_s)
        expected[targetName] = fixtures::savedClear(before.value(targetName));
    else if (bytes == u"opened"_s)
        expected[targetName] = fixtures::savedClear(file(text("opened")));
    else
        QCOMPARE(bytes, u"unchanged"_s);
    QVERIFY2(snapshot(mDir->path()) == expected, "the files after the save are not those the table gives");

    const auto *status = mWindow->findChild<QLabel *>(u"spPanel0"_s);
    QVERIFY(status);
    QCOMPARE(status->text(), text("status"));
    QCOMPARE(mWindow->hasUnsavedChanges(), row[u"unsaved"_s].toBool());
}

// A file that does not look like the C2 firmware: the first panel says why
// after Open, and a save into it asks first, Нет by default. Нет leaves it as
// it was; Да writes the glyphs, and a save without edits changes only the
// width bytes, after which it looks like the firmware.
void TestFileCommands::saveWithoutEditChangesOnlyWidthBytes_data()
{
    QTest::addColumn<int>("wrong");  // width bytes not 0x12; -1: the file ends inside the block
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("reason");

    QTest::newRow("the firmware") << 0 << false << QString();
    for (const int wrong : {1, 5, 9}) {
        const QString reason = u"%1 из 9 байтов ширины не 0x12"_s.arg(wrong);
        QTest::addRow("%d width bytes wrong, Нет", wrong) << wrong << false << reason;
        QTest::addRow("%d width bytes wrong, Да", wrong) << wrong << true << reason;
    }
    const QString inside =
        u"файл кончается внутри блока глифов: в нём %1 байт, а блок кончается на байте %2"_s
            .arg(FontBlockEnd - 5)
            .arg(FontBlockEnd);
    QTest::newRow("ending inside the block, Нет") << -1 << false << inside;
    QTest::newRow("ending inside the block, Да") << -1 << true << inside;
}

void TestFileCommands::saveWithoutEditChangesOnlyWidthBytes()
{
    QFETCH(int, wrong);
    QFETCH(bool, yes);
    QFETCH(QString, reason);
    const QByteArray good = firmware(7);
    QByteArray original = good;
    for (int k = 0; k < wrong; ++k)
        original[fixtures::recordByte(k, GlyphBytes)] = char(0x40 + k);
    if (wrong < 0)
        original.truncate(FontBlockEnd - 5);
    const QString target = path(u"target.bin"_s);
    QVERIFY(writeFile(target, original));

    // One that ends inside the block cannot be opened: it is saved into.
    const QString opened = wrong < 0 ? path(u"fw.bin"_s) : target;
    if (wrong < 0)
        QVERIFY(writeFile(opened, good));
    open(opened);
    const auto *status = mWindow->findChild<QLabel *>(u"spPanel0"_s);
    QVERIFY(status);
    // The panel keeps its width: the short form there, whole in the panel's
    // own font, and the whole reason in its tip.
    QCOMPARE(status->text(), wrong > 0 ? u"Не прошивка C2: %1/9 байтов ширины не 0x12"_s.arg(wrong)
                                       : u"Только для прошивки C2"_s);
    QCOMPARE(status->toolTip(), wrong > 0 ? u"Не похоже на прошивку C2: "_s + reason : QString());
    QCOMPARE(status->width(), 250);
    QVERIFY2(QFontMetrics(status->font()).horizontalAdvance(status->text()) <= status->contentsRect().width(),
             qPrintable(status->text()));

    QString asked;
    bool noByDefault = false;
    const modal::Answer question = modal::as<QMessageBox>([&](QMessageBox *box) {
        asked = box->text();
        noByDefault = static_cast<QAbstractButton *>(box->defaultButton()) == box->button(QMessageBox::No);
        box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    QList<modal::Answer> answers = wrong < 0 ? QList<modal::Answer>{chooseFile(target)}
                                             : QList<modal::Answer>{press(QMessageBox::Yes)};
    if (!reason.isEmpty())
        answers.append(question);
    run(wrong < 0 ? "N6" : "N5", answers);
    if (!reason.isEmpty()) {
        QCOMPARE(asked, u"Файл %1 не похож на прошивку C2 (%2). Записать глифы всё равно?"_s.arg(
                            QDir::toNativeSeparators(target), reason));
        QVERIFY(noByDefault);
    }

    const QByteArray saved = readFile(target);
    if (!reason.isEmpty() && !yes) {
        QCOMPARE(saved, original);
        QCOMPARE(status->toolTip(), wrong > 0 ? u"Не похоже на прошивку C2: "_s + reason : QString());
        return;
    }
    QCOMPARE(saved.size(), std::max<qsizetype>(original.size(), FontBlockEnd));
    QList<qsizetype> changed;
    for (qsizetype i = 0; i < saved.size(); ++i) {
        if (i >= original.size() || saved[i] != original[i])
            changed.append(i);
    }
    QList<qsizetype> widths;
    for (int k = 0; k < wrong; ++k)
        widths.append(fixtures::recordByte(k, GlyphBytes));
    if (wrong >= 0)
        QCOMPARE(changed, widths);
    else
        QCOMPARE(saved, good.left(FontBlockEnd));
    QCOMPARE(status->text(), u"Только для прошивки C2"_s);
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
        << Fault::PathThroughFile << write << u"A.bin/copy.bin"_s << u"часть пути не является папкой"_s;
    QTest::newRow("file removed before Save")
        << Fault::RemovedBeforeSave << open << u"A.bin"_s << u"нет такого файла или папки"_s;
    QTest::newRow("Open of a file too short")
        << Fault::ShortFileOpened << open << u"short.bin"_s
        << u"файл слишком короткий для блока глифов: %1 байт, нужно не меньше %2"_s.arg(FontBlockEnd - 1)
               .arg(FontBlockEnd);
    QTest::newRow("Save As onto a file ending before the block")
        << Fault::SaveAsOntoShortFile << write << u"stub.bin"_s
        << u"файл слишком короткий: %1 байт, блок глифов начинается с байта %2"_s.arg(FontBlockOffset - 1)
               .arg(FontBlockOffset);
    QTest::newRow("disk full") << Fault::DiskFull << write << u"A.bin"_s << u"на диске нет места"_s;
    QTest::newRow("write fails midway")
        << Fault::WriteFailsMidway << write << u"A.bin"_s << u"ошибка ввода-вывода"_s;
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
        QVERIFY(writeFile(root + u"/short.bin"_s, fixtures::firmwareImage(FontBlockEnd - 1)));
        command = "N4";
        answers = {chooseFile(root + u"/short.bin"_s)};
        break;
    case Fault::SaveAsOntoShortFile:
        QVERIFY(writeFile(root + u"/stub.bin"_s, fixtures::firmwareImage(FontBlockOffset - 1)));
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

// What happens to the editor's Save: the folder's sync fails after the
// rename, another program rewrites the file during the save, its attributes
// cannot be listed, another program holds its lock, it is read-only to its
// owner, its folder has a default ACL.
namespace {
enum class SaveFault { FolderSync, Rewritten, AttributeList, Locked, ReadOnly, DefaultAcl };
} // namespace

Q_DECLARE_METATYPE(SaveFault)

namespace {

// A default ACL for a folder: user::rwx, user:1234:rwx, group::r-x,
// mask::---, other::---, in the kernel's form.
QByteArray defaultAcl()
{
    const auto entry = [](quint16 tag, quint16 permissions, quint32 id = 0xffffffff) {
        QByteArray bytes(8, Qt::Uninitialized);
        qToLittleEndian(tag, bytes.data());
        qToLittleEndian(permissions, bytes.data() + 2);
        qToLittleEndian(id, bytes.data() + 4);
        return bytes;
    };
    QByteArray acl(4, Qt::Uninitialized);
    qToLittleEndian(quint32(2), acl.data());
    return acl + entry(0x01, 7) + entry(0x02, 7, 1234) + entry(0x04, 5) + entry(0x10, 0) + entry(0x20, 0);
}

} // namespace

void TestFileCommands::saveFaults_data()
{
    QTest::addColumn<SaveFault>("fault");
    QTest::addColumn<QString>("reason");  // of the box; %1: the file. Empty: no box

    QTest::newRow("folder sync fails after the rename")
        << SaveFault::FolderSync
        << u"Файл %1 записан и проверен, но синхронизация папки не удалась (ошибка ввода-вывода): после "
           u"сбоя питания может остаться старый файл"_s;
    QTest::newRow("file rewritten during the save")
        << SaveFault::Rewritten
        << u"Не удалось записать файл %1: файл изменился во время записи, не заменён"_s;
    QTest::newRow("attributes cannot be listed")
        << SaveFault::AttributeList
        << u"Не удалось записать файл %1: не удалось прочитать расширенные атрибуты файла (ошибка ввода-вывода), "
           u"файл не заменён"_s;
    QTest::newRow("locked by another program")
        << SaveFault::Locked << u"Не удалось записать файл %1: файл занят другой программой"_s;
    QTest::newRow("read-only file, as its owner")
        << SaveFault::ReadOnly << u"Не удалось записать файл %1: файл только для чтения"_s;
    QTest::newRow("folder with a default ACL") << SaveFault::DefaultAcl << QString();
}

// Save after an edit: where the file was written, the caption names it, the
// edit counts as saved and a folder not synced is a warning; where it was
// not, an error box, and the file, the caption and the edit stay as they were.
void TestFileCommands::saveFaults()
{
    QFETCH(SaveFault, fault);
    QFETCH(QString, reason);
#ifdef MIROLAN_PORTABLE_IO
    if (fault != SaveFault::Rewritten && fault != SaveFault::ReadOnly)
        QSKIP("the portable build has no folder sync, attributes, ACLs or locks of its own");
#endif

    const QString file = path(u"A.bin"_s);
    QVERIFY(writeFile(file, firmware(1)));
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    open(file);
    action("brach")->trigger();
    auto *zoom = mWindow->findChild<QWidget *>(u"Zoom"_s);
    QVERIFY(zoom);
    QTest::mouseClick(zoom, Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(mWindow->hasUnsavedChanges());
    QByteArray expected = readFile(file);

    std::optional<fixtures::AsUser> user;
    std::optional<io::testing::HeldLock> locked;
    switch (fault) {
    case SaveFault::FolderSync:
        io::testing::failFolderSync(EIO);
        break;
    case SaveFault::Rewritten:
        io::testing::rewriteSourceDuringCopy();
        expected[100] = 'Z';
        break;
    case SaveFault::AttributeList:
        io::testing::failAttributeList(EIO);
        break;
    case SaveFault::Locked:
        locked.emplace(file);
        QVERIFY(locked->held());
        break;
    case SaveFault::ReadOnly:
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0444), 0);
        QVERIFY(fixtures::AsUser::give(mDir->path()) && fixtures::AsUser::give(file));
        user.emplace();
        if (!user->isUser())
            QSKIP("cannot run as a user here");
        break;
    case SaveFault::DefaultAcl: {
        const QByteArray acl = defaultAcl();
        if (::setxattr(QFile::encodeName(mDir->path()).constData(), "system.posix_acl_default",
                       acl.constData(), size_t(acl.size()), 0)
            != 0)
            QSKIP("this file system takes no ACLs");
        break;
    }
    }
    const QString caption = mWindow->windowTitle();
    const QStringList names =
        QDir(mDir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    QList<modal::Answer> answers{press(QMessageBox::Yes)};
    if (!reason.isEmpty())
        answers.append(acknowledge());
    const QList<modal::Shown> seen = run("N5", answers);
    user.reset();
    locked.reset();

    QCOMPARE(seen.size(), answers.size());
    const bool written = fault == SaveFault::FolderSync || fault == SaveFault::DefaultAcl;
    if (!reason.isEmpty()) {
        QCOMPARE(seen.last().title, AppCaption);
        QCOMPARE(seen.last().icon, written ? QMessageBox::Warning : QMessageBox::Critical);
        QCOMPARE(seen.last().text, reason.arg(QDir::toNativeSeparators(file)));
    }
    QCOMPARE(QDir(mDir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), names);
    if (written) {
        QVERIFY2(readFile(file) != expected, "the file is the old one");
        QCOMPARE(mWindow->windowTitle(), QDir::toNativeSeparators(file));
        QVERIFY2(!mWindow->hasUnsavedChanges(), "the glyphs on disk count as unsaved");
        char acl[256];
        QCOMPARE(::getxattr(QFile::encodeName(file).constData(), "system.posix_acl_access", acl, sizeof acl),
                 ssize_t(-1));
        struct stat status{};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0644));
    } else {
        QVERIFY2(readFile(file) == expected, "the file changed");
        QCOMPARE(mWindow->windowTitle(), caption);
        QVERIFY(mWindow->hasUnsavedChanges());
    }
}

// A Save while another save of the same file holds its lock waits for it,
// then writes its own glyphs over the other's result.
void TestFileCommands::saveWaitsForAnother()
{
#ifdef MIROLAN_PORTABLE_IO
    QSKIP("the portable build takes no locks");
#endif
    const QString file = path(u"A.bin"_s);
    QVERIFY(writeFile(file, firmware(1)));
    open(file);
    const int held = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX), 0);
    const QByteArray other = firmware(2);
    std::atomic<bool> released{false};
    std::thread holder([&] {
        // The other save's result, in place before its lock goes.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QFile::remove(file + u".other"_s);
        writeFile(file + u".other"_s, other);
        ::rename(QFile::encodeName(file + u".other"_s).constData(), QFile::encodeName(file).constData());
        released = true;
        ::close(held);
    });

    const QList<modal::Shown> seen = run("N5", {press(QMessageBox::Yes)});
    const bool waited = released.load();
    holder.join();

    QCOMPARE(seen.size(), 1);
    QVERIFY2(waited, "the save went on while another held the lock");
    QCOMPARE(readFile(file), patched(other, firmware(1)));
    QCOMPARE(mWindow->windowTitle(), QDir::toNativeSeparators(file));
}

// A release whose block is not at the fixed offset: Open finds it and asks,
// and a block opened there is saved back there, every other byte kept.
void TestFileCommands::blockElsewhere_data()
{
    QTest::addColumn<QList<qint64>>("offsets");  // where the blocks lie
    QTest::addColumn<int>("chosen");               // the one opened; -1: Нет
    const qint64 moved = FontBlockOffset + 1;
    QTest::newRow("moved by one byte, Да") << QList<qint64>{moved} << 0;
    QTest::newRow("moved by one byte, Нет") << QList<qint64>{moved} << -1;
    QTest::newRow("two blocks, the second chosen") << QList<qint64>{3000, FontBlockOffset + 5000} << 1;
    QTest::newRow("two blocks, none chosen") << QList<qint64>{3000, FontBlockOffset + 5000} << -1;
}

void TestFileCommands::blockElsewhere()
{
    QFETCH(QList<qint64>, offsets);
    QFETCH(int, chosen);
    const QByteArray unmoved = firmware(1);
    QVERIFY(writeFile(path(u"unmoved.bin"_s), unmoved));
    run("N4", {chooseFile(path(u"unmoved.bin"_s))});
    const QImage glyphs = mWindow->strip();

    const QByteArray block = unmoved.mid(FontBlockOffset, qsizetype(BlockLength));
    QByteArray image = fixtures::firmwareImage();
    for (const qint64 offset : offsets)
        image.replace(offset, block.size(), block);
    const QString file = path(u"fw.bin"_s);
    QVERIFY(writeFile(file, image));

    const modal::Answer answer = offsets.size() == 1 ? press(chosen < 0 ? QMessageBox::No : QMessageBox::Yes)
                                                     : modal::as<QInputDialog>([&](QInputDialog *list) {
        QCOMPARE(list->comboBoxItems().size(), offsets.size());
        if (chosen < 0) {
            list->reject();
            return;
        }
        list->setTextValue(list->comboBoxItems().at(chosen));
        list->accept();
    });
    const QList<modal::Shown> seen = run("N4", {chooseFile(file), answer});
    QCOMPARE(seen.size(), 2);
    if (offsets.size() == 1)
        QCOMPARE(seen[1].text, u"Блок глифов найден по смещению 0x8CF5D6, а не 0x8CF5D5. Открыть его?"_s);
    QCOMPARE(mWindow->currentFile(), file);
    const QString panel = mWindow->findChild<QLabel *>(u"spPanel0"_s)->text();
    if (chosen < 0) {
        // The fixed offset, as before: not the firmware.
        QVERIFY2(panel.startsWith(u"Не прошивка C2"_s), qPrintable(panel));
        QVERIFY(mWindow->strip() != glyphs);
        return;
    }
    const qint64 offset = offsets[chosen];
    QCOMPARE(panel, u"Блок глифов по смещению 0x"_s + QString::number(offset, 16).toUpper());
    QCOMPARE(mWindow->strip(), glyphs);

    // Save asks only «Сохранить в …»: at the block's own offset the file
    // looks like the firmware; the bytes stay the file's own.
    QCOMPARE(run("N5", {press(QMessageBox::Yes)}).size(), 1);
    QCOMPARE(readFile(file), image);
    // Save As into a new file: a copy with the block at the same offset.
    QCOMPARE(run("N6", {chooseFile(path(u"copy.bin"_s))}).size(), 1);
    QCOMPARE(readFile(path(u"copy.bin"_s)), image);
    // Into another existing file, the question is asked again, at that offset.
    const QByteArray another = fixtures::savedFirmware(2, FontBlockEnd + 8192);
    QVERIFY(writeFile(path(u"other.bin"_s), another));
    const QList<modal::Shown> other = run("N6", {chooseFile(path(u"other.bin"_s)), press(QMessageBox::No)});
    QCOMPARE(other.size(), 2);
    QVERIFY2(other[1].text.contains(u"не похож на прошивку C2"_s), qPrintable(other[1].text));
    QCOMPARE(readFile(path(u"other.bin"_s)), another);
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

QTEST_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
