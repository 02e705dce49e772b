// Opening a firmware file and saving the strip back into one: only the glyph
// block changes, and files too short for it are refused.

#include "core/GlyphStrip.h"
#include "io/FileIo.h"
#include "io/Firmware.h"
#include "support/Fixtures.h"
#include "support/Glyphs.h"
#include "support/IoFaults.h"
#include "support/PlainIo.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace mirolan;
using fixtures::readFile;
using fixtures::writeFile;

namespace {

// The glyphs every test saves.
constexpr quint32 Seed = 11;

// Takes a whole firmware image, not a bare block, and fills a fresh strip in place. Callers pass
// images long enough to hold the full block.
QImage decoded(const QByteArray &image)
{
    QImage strip = newStrip();
    DecodeFontBlock(image, strip);
    return strip;
}

// True for the width byte that follows a glyph's pixels inside the block. Records lie 73 bytes
// apart with 72 bytes of pixels each, so the offsets 72, 145 and so on up to 656 match. The block
// is 729 bytes long, so the byte after glyph 9, at offset 729, is already outside it and counts as
// an ordinary kept byte.
bool isWidthByte(qsizetype i)
{
    const qsizetype inBlock = i - FontBlockOffset;
    return inBlock >= 0 && inBlock < BlockLength && inBlock % GlyphStride == GlyphBytes;
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot with a _data twin runs once for
// each row of its table. Expected files are built in memory and compared with what the save left
// on disk.
class TestFirmware : public QObject
{
    Q_OBJECT

private slots:
    void readFirmware_data();
    void readFirmware();
    void saveWithoutEdit();
    void saveEditedGlyph_data();
    void saveEditedGlyph();
    void saveToNewFile_data();
    void saveToNewFile();
    void saveToShortTarget_data();
    void saveToShortTarget();
    void saveRefused_data();
    void saveRefused();
    void patchInput_data();
    void patchInput();
    void grownBlockReported();
    void checkedBeforeRename_data();
    void checkedBeforeRename();
    // Runs after a failed test as well, so the fault armed in checkedBeforeRename cannot reach a
    // later save.
    void cleanup() { io::testing::resetFaults(); }

private:
    // One directory serves the whole run, so a file left by one row is still there for the next.
    // Tests that compare directory listings make a directory of their own.
    QTemporaryDir mDir;
};

void TestFirmware::readFirmware_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("empty") << qsizetype(0) << false;
    QTest::newRow("ends before the block") << FontBlockOffset - 1 << false;
    // The block takes up bytes 9237973 to 9238701. A file of 9238701 bytes lacks the last of them
    // and is refused; one of 9238702 is accepted.
    QTest::newRow("one byte short of the block's end") << FontBlockEnd - 1 << false;
    QTest::newRow("ends with the block") << FontBlockEnd << true;
    QTest::newRow("longer than the block") << FontBlockEnd + 4096 << true;
}

void TestFirmware::readFirmware()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, accepted);

    const QString path = mDir.filePath(QStringLiteral("read.bin"));
    const QByteArray image = fixtures::firmwareImage(size);
    QVERIFY(writeFile(path, image));
    // Compared in full, with the smallest size written out as a literal, so a change to the
    // wording or to the block's bounds has to be repeated here.
    const QString refusal = QStringLiteral("Не удалось открыть файл %1: файл слишком короткий для блока "
                                           "глифов: %2 байт, нужно не меньше 9238702")
                                .arg(QDir::toNativeSeparators(path))
                                .arg(size);

    try {
        // Throws for a short file, so the checks after it run just for files that were opened, and
        // the first of them fails a row that should have been refused.
        const QByteArray block = fixtures::qBytes(io::readFontBlock(fixtures::local(path)));
        QVERIFY2(accepted, "a file too short for the glyph block was opened");
        QCOMPARE(block, image.sliced(FontBlockOffset, BlockLength));
        QCOMPARE(toQImage(io::readFirmwareStrip(fixtures::local(path))), decoded(image));
    } catch (const engine::Error &e) {
        QVERIFY2(!accepted, qPrintable(messageOf(e)));
        QCOMPARE(messageOf(e), refusal);
    }
}

void TestFirmware::saveWithoutEdit()
{
    const QString path = mDir.filePath(QStringLiteral("same.bin"));
    const QByteArray before = fixtures::glyphFirmware(Seed);
    QVERIFY(writeFile(path, before));

    // The target comes first and the source last. Here they are one file, and its strip has been
    // read completely before the save starts.
    io::saveFirmware(fixtures::local(path), io::readFirmwareStrip(fixtures::local(path)),
                     fixtures::local(path));

    const QByteArray after = readFile(path);
    QCOMPARE(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        // Saving writes 0x12 into each width byte whatever the file held there, so these bytes may
        // change without an edit. The first is at 9237973 + 72 = 9238045.
        const char expected = isWidthByte(i) ? char(WidthByte) : before[i];
        if (after[i] != expected)
            QFAIL(qPrintable(QStringLiteral("byte %1 is %2, expected %3")
                                 .arg(i)
                                 .arg(quint8(after[i]))
                                 .arg(quint8(expected))));
    }
}

void TestFirmware::saveEditedGlyph_data()
{
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<int>("glyph");
    QTest::addColumn<qsizetype>("byte");  // of the glyph's record
    QTest::addColumn<int>("bit");

    QTest::newRow("glyph 0, top left") << QPoint(0, 0) << 0 << qsizetype(0) << 0;
    // Cells are 18 pixels wide and a page is 8 rows high. Column 5 of glyph 4 is x = 77; row 19
    // lies in page 2, rows 16 to 23, as bit 19 - 16 = 3; the byte is 2 * 18 + 5 = 41.
    QTest::newRow("glyph 4, page 2") << QPoint(4 * CellWidth + 5, 19) << 4 << qsizetype(2 * CellWidth + 5)
                                     << 3;
    // Pixel (179, 31) is byte 3 * 18 + 17 = 71 of its record, bit 7: the block's last byte. An
    // encoder that wrote one byte further would change the file behind the block.
    QTest::newRow("glyph 9, bottom right, beside the kept byte")
        << QPoint(StripWidth - 1, StripHeight - 1) << 9 << GlyphBytes - 1 << 7;
}

void TestFirmware::saveEditedGlyph()
{
    QFETCH(QPoint, pixel);
    QFETCH(int, glyph);
    QFETCH(qsizetype, byte);
    QFETCH(int, bit);

    const QString path = mDir.filePath(QStringLiteral("edit.bin"));
    // Width bytes already 0x12, so that only the edit can change anything.
    const QByteArray before = fixtures::savedFirmware(Seed);
    QVERIFY(writeFile(path, before));

    QImage strip = decoded(before);
    const bool wasInk = isInk(strip.pixel(pixel));
    // Inverts the colour found, so the pixel changes whatever the seed drew there.
    strip.setPixel(pixel, wasInk ? Background : Ink);
    io::saveFirmware(fixtures::local(path), engineImage(strip), fixtures::local(path));

    QByteArray expected = before;
    // The XOR flips the one bit without going through the encoder, so the expected bytes check the
    // layout independently of it.
    expected[fixtures::recordByte(glyph, byte)] =
        char(quint8(before[fixtures::recordByte(glyph, byte)]) ^ (1u << bit));
    const QByteArray after = readFile(path);
    QCOMPARE(after.size(), expected.size());
    QVERIFY2(after == expected, "bytes other than the edited bit changed");
}

// A new name, or an empty file, which has no bytes of its own to keep: a
// copy of the source.
void TestFirmware::saveToNewFile_data()
{
    QTest::addColumn<bool>("empty");

    QTest::newRow("a new name") << false;
    QTest::newRow("an empty file") << true;
}

void TestFirmware::saveToNewFile()
{
    QFETCH(bool, empty);
    const QString source = mDir.filePath(QStringLiteral("source.bin"));
    const QString target = mDir.filePath(QStringLiteral("new.bin"));
    const QByteArray image = fixtures::glyphFirmware(Seed);
    QVERIFY(writeFile(source, image));
    // The previous row leaves this file in the shared directory. The result is ignored because on
    // the first row there is nothing to remove.
    QFile::remove(target);
    if (empty)
        QVERIFY(writeFile(target, {}));
    QImage strip = newStrip();  // every glyph blank

    io::saveFirmware(fixtures::local(target), engineImage(strip), fixtures::local(source));

    QByteArray expected = image;
    PatchFontBlock(expected, EncodeFontBlock(strip));
    QVERIFY(readFile(target) == expected);
    QVERIFY(readFile(source) == image);
}

void TestFirmware::saveToShortTarget_data()
{
    QTest::addColumn<qsizetype>("size");

    // The shortest target that is accepted: it holds everything before the block and nothing of
    // it. One byte less is a row of saveRefused.
    QTest::newRow("ends at the block's offset") << FontBlockOffset;
    QTest::newRow("ends inside glyph 0") << FontBlockOffset + 10;
    QTest::newRow("ends one byte before the block's end") << FontBlockEnd - 1;
}

void TestFirmware::saveToShortTarget()
{
    QFETCH(qsizetype, size);

    const QString source = mDir.filePath(QStringLiteral("source.bin"));
    const QString target = mDir.filePath(QStringLiteral("short.bin"));
    const QByteArray image = fixtures::glyphFirmware(Seed);
    QVERIFY(writeFile(source, image));
    QVERIFY(writeFile(target, fixtures::firmwareImage(size)));
    const QImage strip = decoded(image);

    io::saveFirmware(fixtures::local(target), engineImage(strip), fixtures::local(source));

    const QByteArray after = readFile(target);
    QCOMPARE(after.size(), FontBlockEnd);
    // A short target keeps its own bytes before the block instead of becoming a copy of the
    // source, and grows to the block's end. The comparison relies on firmwareImage giving the same
    // leading bytes for every size.
    QVERIFY(after.first(FontBlockOffset) == fixtures::firmwareImage(FontBlockOffset));
    QVERIFY(after.sliced(FontBlockOffset) == EncodeFontBlock(strip));
}

void TestFirmware::saveRefused_data()
{
    QTest::addColumn<qsizetype>("targetSize");  // -1: no target
    QTest::addColumn<qsizetype>("sourceSize");  // -1: no source
    QTest::addColumn<bool>("namesTarget");
    QTest::addColumn<QString>("reason");

    const QString noFile = QStringLiteral("нет такого файла или папки");
    // The two reasons have different limits. A target need only reach the block's offset, since
    // the block can be added to it, while a source must hold the whole block.
    const auto tooShort = [](qsizetype size) {
        return QStringLiteral("файл слишком короткий: %1 байт, блок глифов начинается с байта 9237973")
            .arg(size);
    };
    const auto noRoom = [](qsizetype size) {
        return QStringLiteral("файл слишком короткий для блока глифов: %1 байт, нужно не меньше 9238702")
            .arg(size);
    };
    QTest::newRow("target ends before the block")
        << FontBlockOffset - 1 << FontBlockEnd << true << tooShort(FontBlockOffset - 1);
    // Without a target the source has to supply the bytes, so the message is about opening the
    // source, not about writing the target.
    QTest::newRow("no target, source removed") << qsizetype(-1) << qsizetype(-1) << false << noFile;
    QTest::newRow("no target, source too short now")
        << qsizetype(-1) << FontBlockEnd - 1 << false << noRoom(FontBlockEnd - 1);
}

void TestFirmware::saveRefused()
{
    QFETCH(qsizetype, targetSize);
    QFETCH(qsizetype, sourceSize);
    QFETCH(bool, namesTarget);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    const QString target = dir.filePath(QStringLiteral("target.bin"));
    if (sourceSize >= 0)
        QVERIFY(writeFile(source, fixtures::firmwareImage(sourceSize)));
    if (targetSize >= 0)
        QVERIFY(writeFile(target, fixtures::firmwareImage(targetSize)));
    // Taken before the save and with hidden files, so a temporary copy left behind by the refusal
    // would show as an extra name.
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);

    try {
        io::saveFirmware(fixtures::local(target), engineImage(decoded(fixtures::glyphFirmware(Seed))),
                         fixtures::local(source));
        QFAIL("the save was not refused");
    } catch (const engine::Error &e) {
        const QString action = namesTarget ? QStringLiteral("Не удалось записать файл")
                                           : QStringLiteral("Не удалось открыть файл");
        QCOMPARE(messageOf(e),
                 QStringLiteral("%1 %2: %3")
                     .arg(action, QDir::toNativeSeparators(namesTarget ? target : source), reason));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), files);
    if (targetSize >= 0)
        QVERIFY(readFile(target) == fixtures::firmwareImage(targetSize));
    if (sourceSize >= 0)
        QVERIFY(readFile(source) == fixtures::firmwareImage(sourceSize));
}

void TestFirmware::patchInput_data()
{
    QTest::addColumn<bool>("inPlace");     // the target is the source
    QTest::addColumn<qsizetype>("target");  // the size of an existing target, or -1

    // The target size stays -1 here, because writing a target first would overwrite the source.
    QTest::newRow("in place") << true << qsizetype(-1);
    QTest::newRow("a new target: copied from the source") << false << qsizetype(-1);
    QTest::newRow("an existing target: replaced by the source's copy") << false << FontBlockEnd + 100;
}

// What a write reports is the block it replaced, and the target becomes the
// source's copy whatever the target held before.
void TestFirmware::patchInput()
{
    QFETCH(bool, inPlace);
    QFETCH(qsizetype, target);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString sourcePath = dir.filePath(QStringLiteral("source.bin"));
    const QString targetPath = inPlace ? sourcePath : dir.filePath(QStringLiteral("target.bin"));
    const QByteArray source = fixtures::glyphFirmware(Seed);
    QVERIFY(writeFile(sourcePath, source));
    if (target >= 0)
        QVERIFY(
            writeFile(targetPath, fixtures::unlikeFirmwareImage(target))); // unlike the source in every byte
    const QImage strip = newStrip();

    // The source comes first and the target second, the reverse of saveFirmware.
    const io::SavedBlock saved =
        io::writeFontBlock(fixtures::local(sourcePath), fixtures::local(targetPath), engineImage(strip));

    QVERIFY(fixtures::qBytes(saved.before) == source.sliced(FontBlockOffset, BlockLength));
    QVERIFY(fixtures::qBytes(saved.after) == EncodeFontBlock(strip));
    QByteArray expected = source;
    PatchFontBlock(expected, saved.after);
    QVERIFY(readFile(targetPath) == expected);
}

void TestFirmware::grownBlockReported()
{
    const QString path = mDir.filePath(QStringLiteral("grows.bin"));
    const QByteArray image = fixtures::firmwareImage(FontBlockOffset + 7);
    QVERIFY(writeFile(path, image));

    // The file ends 7 bytes into the block, so the replaced block is reported as those 7 bytes,
    // without padding, while the file itself grows to 9238702 bytes.
    const io::SavedBlock saved =
        io::writeFontBlock(fixtures::local(path), fixtures::local(path), engine::newStrip());

    QVERIFY(fixtures::qBytes(saved.before) == image.sliced(FontBlockOffset));
    QCOMPARE(readFile(path).size(), FontBlockEnd);
}

void TestFirmware::checkedBeforeRename_data()
{
    QTest::addColumn<qsizetype>("corruptAt");
    QTest::addColumn<QString>("detail");

    // Byte 20 of glyph 3 is page 1, column 2: x = 3 * 18 + 2 = 56, and the page starts at y = 8.
    // The message counts from 1, hence X:57;Y:9.
    QTest::newRow("a glyph's bit") << fixtures::recordByte(3, 20)
                                   << QStringLiteral("глиф цифры 3 расходится с картинкой в точке X:57;Y:9");
    // 9237973 + 8 * 73 + 72 = 9238629, which is 0x8CF865.
    QTest::newRow("a width byte") << fixtures::recordByte(8, GlyphBytes)
                                  << QStringLiteral("байт ширины 0x8CF865 глифа цифры 8 не равен 0x12");
}

// The copy's block is read back and decoded before it may replace the file:
// a copy that does not decode to the strip is refused, the firmware untouched.
void TestFirmware::checkedBeforeRename()
{
    QFETCH(qsizetype, corruptAt);
    QFETCH(QString, detail);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fw.bin"));
    const QByteArray before = fixtures::glyphFirmware(Seed);
    QVERIFY(writeFile(path, before));
    io::testing::corruptCopyAt(corruptAt);

    try {
        // The strip comes from another seed than the file, so a save that went through would alter
        // the firmware and be noticed below.
        io::saveFirmware(fixtures::local(path), engineImage(decoded(fixtures::glyphFirmware(Seed + 1))),
                         fixtures::local(path));
        QFAIL("a corrupted copy replaced the firmware");
    } catch (const engine::Error &e) {
        QCOMPARE(messageOf(e),
                 QStringLiteral("Не удалось записать файл %1: копия не прошла проверку (%2), файл не заменён")
                     .arg(QDir::toNativeSeparators(path), detail));
    }
    QVERIFY2(readFile(path) == before, "the firmware changed");
    // A rejected copy must be removed too: the firmware is the one entry allowed in the directory.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("fw.bin")});
}

QTEST_GUILESS_MAIN(TestFirmware)
#include "tst_firmware.moc"
