// mirolan-cli run as a process on fixtures of the real size, its verification
// of a written firmware checked in process, and the tool and the editor's
// window agreeing on the same fixture.

#include "support/BadPictures.h"
#include "support/BmpFiles.h"
#include "support/Fixtures.h"
#include "support/ModalAnswers.h"

#include "cli/PatchCheck.h"
#include "cli/SampleFirmware.h"
#include "core/GlyphStrip.h"
#include "engine/Error.h"
#include "gui/Unit1.h"
#include "support/Glyphs.h"

#include <QAction>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <memory>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

using namespace mirolan;
using namespace Qt::Literals::StringLiterals;
using namespace mirolan::gui;

using fixtures::readFile;
using fixtures::savedFirmware;
using fixtures::snapshot;
using fixtures::writeFile;

namespace {

// What one run of the tool left behind. The exit code stays -1 when the tool did not start, hung
// or crashed, a value that no test expects, so such a run fails the comparison that follows it.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Where strip pixel (x, y) lives: the record byte and its bit.
qsizetype pixelByte(int x, int y)
{
    // A record holds its cell in pages of PageRows rows, each page one byte per column. Pixel (94,
    // 8) is in cell 94 / 18 = 5, column 4, page 1: byte 18 + 4 = 22 of record 5.
    return fixtures::recordByte(x / CellWidth, (y / PageRows) * CellWidth + x % CellWidth);
}
// The lowest bit is the page's top row: row 8 gives 0x01, and row 31, the last of its page, gives
// 0x80.
char pixelBit(int y)
{
    return char(1u << (y % PageRows));
}

// A view of the array's own bytes, not a copy: the array has to outlive the span and stay
// unchanged while it is in use.
std::span<const engine::Byte> bytesOf(const QByteArray &bytes)
{
    return {reinterpret_cast<const engine::Byte *>(bytes.constData()), std::size_t(bytes.size())};
}

// Where stdout goes when a report cannot be printed.
enum class Sink { DevFull, ClosedPipe };

} // namespace

// Lets Sink be a column of test data, which is stored and fetched by its meta-type. It stands at
// global scope because the macro specializes a template declared there.
Q_DECLARE_METATYPE(Sink)

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void show();
    // Qt Test pairs a slot with the one of the same name plus "_data" and runs it once for each
    // row that one adds, so the two names have to change together.
    void identity_data();
    void identity();
    void exportName_data();
    void exportName();
    void exportImportRoundTrip();
    void importEdited_data();
    void importEdited();
    void importWithoutInk_data();
    void importWithoutInk();
    void importPictureSize_data();
    void importPictureSize();
    void importToOutput_data();
    void importToOutput();
    void sample();
    void badInput_data();
    void badInput();
    void importKinds_data();
    void importKinds();
    void picturesRefused_data();
    void picturesRefused();
    void libraryMessagesWhenVerbose();
    void usageError_data();
    void usageError();
    void optionForms_data();
    void optionForms();
    void unrepresentableName_data();
    void unrepresentableName();
    void helpAndVersion();
    void outputNotWritten();
    void reportNotPrinted_data();
    void reportNotPrinted();
    void specialFiles_data();
    void specialFiles();
    void blockChanges_data();
    void blockChanges();
    void blockChangesRefused_data();
    void blockChangesRefused();
    void editorAndToolAgree_data();
    void editorAndToolAgree();
    void blockElsewhere_data();
    void blockElsewhere();

private:
    // Absolute names for what the test itself reads and writes. The tool is given bare names
    // instead and finds them through its working directory, so its messages hold the short names
    // the tests compare.
    QString path(const QString &name) const { return mDir->filePath(name); }
    // Runs the tool in the temporary directory; its output to `outputFile`
    // instead of the pipe, when given.
    Run cli(const QStringList &arguments, const QString &outputFile = {}) const;
    // fw.bin, exported by the tool to fw.bmp.
    QByteArray exportedFixture(quint32 seed);

    // Replaced by init(), which removes the folder of the row before along with its files.
    std::unique_ptr<QTemporaryDir> mDir;
};

// Qt Test calls this before every data row, not once per function, so each row starts from an
// empty folder and may write fw.bin or out.bin without regard to the others.
void TestCli::init()
{
    mDir = std::make_unique<QTemporaryDir>();
    QVERIFY(mDir->isValid());
}

// Runs the tool to its end and collects what it printed. It does not judge the result: a run that
// fails as a test wants it to comes back like any other, and the caller compares the exit code.
Run TestCli::cli(const QStringList &arguments, const QString &outputFile) const
{
    QProcess process;
    process.setWorkingDirectory(mDir->path());
    // With a file in place of the pipe there is nothing to read back, and `out` stays empty in the
    // result.
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    process.start(QStringLiteral(MIROLAN_CLI), arguments);
    Run run;
    // waitForFinished() is also false when the tool could not be started or ran beyond 30 seconds.
    // The untouched result, exit code -1, goes back then, with the cause in the test's log.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        qWarning("mirolan-cli did not finish normally: %s", qPrintable(process.errorString()));
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Writes the firmware of `seed`, lets the tool export it, and returns the firmware's bytes for the
// caller to compare with or to edit into what it expects. The qFail() here marks the test as
// failed but returns only from this function, so a caller has to ask QTest::currentTestFailed()
// before it goes on.
QByteArray TestCli::exportedFixture(quint32 seed)
{
    QByteArray image = savedFirmware(seed);
    // A failure here fails the test that asked, not the whole program.
    if (!writeFile(path(u"fw.bin"_s), image)) {
        QTest::qFail("cannot write the fixture fw.bin", __FILE__, __LINE__);
        return {};
    }
    const Run run = cli({u"export"_s, u"fw.bin"_s, u"fw.bmp"_s});
    if (run.exitCode != 0) {
        QTest::qFail(qPrintable(u"export failed: "_s + QString::fromUtf8(run.err)), __FILE__, __LINE__);
        return {};
    }
    return image;
}

// Compares the whole printed strip with one drawn by hand from the same few bytes, so a wrong page
// order, bit order or column shows as a misplaced "#".
void TestCli::show()
{
    // A block of known pixels: the corners, one solid cell, a run in a column.
    QByteArray image = fixtures::firmwareImage();
    // The loop clears the width bytes along with the glyphs; setSavedWidths() has to put them back
    // below, or show would warn and its stderr would not be empty.
    for (qsizetype i = FontBlockOffset; i < FontBlockEnd; ++i)
        image[i] = 0;
    image[fixtures::recordByte(0, 0)] = char(0x01);          // (0, 0)
    // Byte 71 is 3 × 18 + 17, the last column of the last page, and bit 7 its bottom row: the
    // corner opposite to (0, 0).
    image[fixtures::recordByte(9, 71)] = char(0x80);         // (179, 31)
    // Byte 22 is column 4 of page 1, whose rows start at 8; the four low bits are rows 8 to 11,
    // and x is 5 × 18 + 4 = 94.
    image[fixtures::recordByte(5, 18 + 4)] = char(0x0f);     // (94, 8..11)
    for (qsizetype b = 0; b < GlyphBytes; ++b)
        image[fixtures::recordByte(3, b)] = char(0xff);      // columns 54..71
    fixtures::setSavedWidths(image);
    QVERIFY(writeFile(path(u"fw.bin"_s), image));

    // The expected text, one array per row, changed at the same places as the bytes above: cell 3
    // covers columns 3 × 18 = 54 up to 71.
    QList<QByteArray> art(StripHeight, QByteArray(StripWidth, '.'));
    art[0][0] = '#';
    art[31][179] = '#';
    for (int y = 8; y < 12; ++y)
        art[y][94] = '#';
    for (int y = 0; y < StripHeight; ++y)
        for (int x = 54; x < 72; ++x)
            art[y][x] = '#';

    const Run run = cli({u"show"_s, u"fw.bin"_s});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    // Each row ends in a newline, the last one too, which join() alone would not give.
    QCOMPARE(run.out, art.join('\n') + '\n');
}

// A file that does not look like the C2 firmware: show and export warn in
// one line and go on; import refuses it, and writes as asked with --force.
void TestCli::identity_data()
{
    QTest::addColumn<int>("wrong");  // width bytes not 0x12; -1: the sample the tool writes
    QTest::addColumn<QString>("reason");
    QTest::newRow("the sample") << -1 << QString();
    // One wrong byte is already enough for the warning. Nine is all there are: the tenth glyph's
    // width byte lies just outside the block.
    for (const int wrong : {1, 5, 9})
        QTest::addRow("%d width bytes wrong", wrong)
            << wrong << u"%1 из 9 байтов ширины не 0x12"_s.arg(wrong);
}

// Takes one file through show, export, a plain import, an import to a copy and a forced import, in
// that order: the file has to stay as it was made until the forced one, after which it passes for
// the firmware.
void TestCli::identity()
{
    QFETCH(int, wrong);
    QFETCH(QString, reason);
    QByteArray image;
    if (wrong < 0) {
        QCOMPARE(cli({u"sample"_s, u"fw.bin"_s}).exitCode, 0);
        image = readFile(path(u"fw.bin"_s));
    } else {
        image = savedFirmware(3);
        // Spoils the width bytes from record 8 downwards: with 1 only that of record 8, with 9
        // those of records 8 to 0. Record 9 is left out, as its width byte is not among the nine
        // that count.
        for (int k = 0; k < wrong; ++k)
            image[fixtures::recordByte(8 - k, GlyphBytes)] = char(0x11);
        QVERIFY(writeFile(path(u"fw.bin"_s), image));
    }
    QVERIFY(fixtures::writeBmp(path(u"glyphs.bmp"_s), fixtures::patternPicture(StripWidth, StripHeight)));
    // The same line is expected from show and from export; it is empty for the sample, whose width
    // bytes are right.
    const QByteArray warning = reason.isEmpty()
                                   ? QByteArray()
                                   : (u"mirolan-cli: предупреждение: файл fw.bin не похож на прошивку "
                                      u"C2 (%1)\n"_s.arg(reason))
                                         .toUtf8();

    const Run show = cli({u"show"_s, u"fw.bin"_s});
    QCOMPARE(show.exitCode, 0);
    QCOMPARE(show.err, warning);
    // The warning does not stop the command: all 32 rows are still printed.
    QCOMPARE(show.out.count('\n'), StripHeight);
    const Run exported = cli({u"export"_s, u"fw.bin"_s, u"out.bmp"_s});
    QCOMPARE(exported.exitCode, 0);
    QCOMPARE(exported.err, warning);

    const Run refused = cli({u"import"_s, u"fw.bin"_s, u"glyphs.bmp"_s});
    // For the sample the plain import succeeds and has changed the file, so the checks of a
    // refusal below do not apply to it.
    if (reason.isEmpty()) {
        QCOMPARE(refused.exitCode, 0);
        return;
    }
    QCOMPARE(refused.exitCode, 1);
    QCOMPARE(
        QString::fromUtf8(refused.err),
        u"mirolan-cli: Не удалось записать файл fw.bin: файл не похож на прошивку C2 (%1); --force, чтобы "
        u"записать всё равно\n"_s.arg(reason));
    // A refused import leaves the file byte for byte as it was, which also makes it fit for the
    // next attempts.
    QCOMPARE(readFile(path(u"fw.bin"_s)), image);
    // With -o the copy would come from it: refused too, and nothing written.
    QCOMPARE(cli({u"import"_s, u"fw.bin"_s, u"glyphs.bmp"_s, u"-o"_s, u"copy.bin"_s}).exitCode, 1);
    QVERIFY(!QFileInfo::exists(path(u"copy.bin"_s)));

    // With --force there is no warning either. The import writes the nine width bytes along with
    // the glyphs, and that is why show has nothing to say about the file afterwards.
    const Run forced = cli({u"import"_s, u"--force"_s, u"fw.bin"_s, u"glyphs.bmp"_s});
    QCOMPARE(forced.exitCode, 0);
    QCOMPARE(forced.err, QByteArray());
    QCOMPARE(cli({u"show"_s, u"fw.bin"_s}).err, QByteArray());  // it looks like the firmware now
    // The option belongs to import alone; on show it is an error of the command line, status 2,
    // whatever the file holds.
    QCOMPARE(cli({u"show"_s, u"--force"_s, u"fw.bin"_s}).exitCode, 2);
}

void TestCli::exportName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    // The suffix is looked at without regard to case, and one other than .bmp is not replaced but
    // followed by .bmp, so the picture is a BMP by name as well as by content.
    QTest::newRow("no suffix gets .bmp") << u"glyphs"_s << u"glyphs.bmp"_s;
    QTest::newRow("upper-case suffix kept") << u"glyphs.BMP"_s << u"glyphs.BMP"_s;
    QTest::newRow("other suffix gets .bmp") << u"glyphs.png"_s << u"glyphs.png.bmp"_s;
}

void TestCli::exportName()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    QVERIFY(writeFile(path(u"fw.bin"_s), savedFirmware(7)));

    const Run run = cli({u"export"_s, u"fw.bin"_s, name});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(written.toUtf8()), run.out.constData());
    // The format is given, so the file has to be a BMP by its bytes; a picture of another format
    // under this name would not load and would have no size.
    const QImage picture(path(written), "BMP");
    QCOMPARE(picture.size(), QSize(StripWidth, StripHeight));
    const QByteArray bmp = readFile(path(written));
    // The bit depth is read from the file itself, 14 bytes into the information header that
    // follows the 14-byte file header, since the loaded QImage may have a depth of its own.
    QCOMPARE(qFromLittleEndian<quint16>(bmp.constData() + 28), quint16(24));  // bits per pixel
    // fw.bin and the picture, and nothing else: no temporary file left and no second picture under
    // the name as it was typed.
    QCOMPARE(QDir(mDir->path()).entryList(QDir::Files).size(), 2);
}

// An export imported back has to give the very same file, and the report has to say so: no glyph
// changed and 0 bytes changed, although the import did run.
void TestCli::exportImportRoundTrip()
{
    const QByteArray image = exportedFixture(1);
    if (QTest::currentTestFailed())
        return;

    const Run run = cli({u"import"_s, u"fw.bin"_s, u"fw.bmp"_s});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    QVERIFY2(run.out.contains("глифы не изменились; изменено байт: 0"), run.out.constData());
    QVERIFY(readFile(path(u"fw.bin"_s)) == image);
}

// The digits follow from x / 18 and the bytes from where the pixels lie: (59, 10) is in cell 3,
// while (20, 0) and (20, 7) share page 0 and column 2 of cell 1 and so change two bits of one
// byte. Columns 89 and 90 are neighbours across the border of cells 4 and 5, hence two digits and
// two bytes.
void TestCli::importEdited_data()
{
    QTest::addColumn<QList<QPoint>>("toggled");
    QTest::addColumn<QList<int>>("digits");
    QTest::addColumn<int>("bytes");

    QTest::newRow("one pixel of 3") << QList<QPoint>{{59, 10}} << QList<int>{3} << 1;
    QTest::newRow("the corners: 0 and 9") << QList<QPoint>{{0, 0}, {179, 31}} << QList<int>{0, 9} << 2;
    QTest::newRow("two rows of one byte") << QList<QPoint>{{20, 0}, {20, 7}} << QList<int>{1} << 1;
    QTest::newRow("last column of 4, first of 5")
        << QList<QPoint>{{89, 16}, {90, 16}} << QList<int>{4, 5} << 2;
}

// Each toggled pixel turns ink into dark grey, which is background, or
// background into black: exactly one bit of the file changes for each.
void TestCli::importEdited()
{
    QFETCH(QList<QPoint>, toggled);
    QFETCH(QList<int>, digits);
    QFETCH(int, bytes);
    QByteArray expected = exportedFixture(2);
    if (QTest::currentTestFailed())
        return;

    QImage picture(path(u"fw.bmp"_s));
    for (const QPoint p : toggled) {
        // The grey of 64 is dark but not black, so it checks too that nothing except black counts
        // as ink.
        picture.setPixel(p, isInk(picture.pixel(p)) ? qRgb(64, 64, 64) : Ink);
        // The exclusive or flips just this pixel's bit, in step with the picture, whether the
        // pixel was ink or not. Two pixels in one byte add up, since each flips its own bit.
        expected[pixelByte(p.x(), p.y())] ^= pixelBit(p.y());
    }
    QVERIFY(picture.save(path(u"edited.bmp"_s), "BMP"));

    const Run run = cli({u"import"_s, u"fw.bin"_s, u"edited.bmp"_s});
    QCOMPARE(run.exitCode, 0);
    QStringList names;
    for (const int digit : digits)
        names.append(QString::number(digit));
    // The summary joins the digits and the byte count in one phrase, so a changed order or wording
    // of the report shows here too.
    const QString summary =
        u"изменены глифы цифр %1; изменено байт: %2"_s.arg(names.join(u", "_s)).arg(bytes);
    QVERIFY2(QString::fromUtf8(run.out).contains(summary), run.out.constData());
    QVERIFY(readFile(path(u"fw.bin"_s)) == expected);
}

// Both pictures hold no ink, for different reasons: one is white, the other has the colour values
// of black and is background only because it is transparent.
void TestCli::importWithoutInk_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QImage>("picture");

    QImage white(StripWidth, StripHeight, PixelFormat);
    white.fill(Background);
    QTest::newRow("white") << u"white.bmp"_s << white;
    QImage clear(StripWidth, StripHeight, QImage::Format_ARGB32);
    clear.fill(QColor(0, 0, 0, 0));
    QTest::newRow("transparent black") << u"clear.png"_s << clear;
}

// A picture without a black pixel blanks every glyph: the report says so
// after the glyphs it changed.
void TestCli::importWithoutInk()
{
    QFETCH(QString, name);
    QFETCH(QImage, picture);
    QVERIFY(writeFile(path(u"fw.bin"_s), savedFirmware(4)));
    // The format follows the suffix in the row's name: the transparent picture goes into a PNG,
    // which keeps its alpha.
    QVERIFY(picture.save(path(name)));

    const Run run = cli({u"import"_s, u"fw.bin"_s, name});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(QString::fromUtf8(run.out).contains(
                 u": изменены глифы цифр 0, 1, 2, 3, 4, 5, 6, 7, 8, 9; в рисунке нет чёрных пикселей; "
                 u"изменено байт: "_s),
             run.out.constData());
}

// The sizes go past the strip in both directions and fall short of it in each. At 100 pixels wide
// the edge cuts cell 5 after its column 9; at 20 rows it cuts page 2 after its fourth row, so a
// glyph byte has to be kept in part.
void TestCli::importPictureSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("larger: its ink beyond 180 x 32 ignored") << QSize(400, 100);
    QTest::newRow("narrower: the glyphs beyond are blank") << QSize(100, 32);
    QTest::newRow("shorter: the rows below are blank") << QSize(180, 20);
    QTest::newRow("one pixel") << QSize(1, 1);
}

// The picture is black wherever the strip does not reach it, and the strip
// reads background wherever the picture does not reach it.
void TestCli::importPictureSize()
{
    // The expected firmware is worked out pixel by pixel from the exported one, without the tool's
    // help: what the picture covers stays, what it does not cover loses its bit.
    QFETCH(QSize, size);
    QByteArray expected = exportedFixture(3);
    if (QTest::currentTestFailed())
        return;
    const QImage strip(path(u"fw.bmp"_s));

    // Filled with ink first, so that any pixel taken from beyond 180 x 32 would add a "#" that the
    // expected bytes do not have.
    QImage picture(size, PixelFormat);
    picture.fill(Ink);
    for (int y = 0; y < StripHeight; ++y) {
        for (int x = 0; x < StripWidth; ++x) {
            // Inside both, the picture gets the strip's own pixel back. Where the picture does not
            // reach, the pixel's bit is cleared and its seven neighbours in the byte are kept:
            // with 20 rows, a byte of page 2 keeps bits 0 to 3 and loses bits 4 to 7.
            if (x < size.width() && y < size.height())
                picture.setPixel(x, y, strip.pixel(x, y));
            else
                expected[pixelByte(x, y)] &= char(~pixelBit(y));
        }
    }
    QVERIFY(picture.save(path(u"sized.bmp"_s), "BMP"));

    const Run run = cli({u"import"_s, u"fw.bin"_s, u"sized.bmp"_s});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(readFile(path(u"fw.bin"_s)) == expected);
}

void TestCli::importToOutput_data()
{
    QTest::addColumn<QByteArray>("existing");  // the output's bytes before, or none

    // A null array stands for no output file at all, which isNull() tells apart from an existing
    // file that is empty.
    QTest::newRow("new output: a patched copy") << QByteArray();
    // Unlike the source in every byte, so that a byte taken from the wrong file shows.
    QTest::newRow("existing output: replaced by the copy")
        << fixtures::unlikeFirmwareImage(FontBlockEnd + 100);
    QTest::newRow("existing output ending before the block: replaced")
        << fixtures::unlikeFirmwareImage(FontBlockOffset - 300);
}

// Three files with contents of their own take part: the firmware copied from, the one the
// picture's glyphs came from, and whatever the output held. Each byte of the result can therefore
// be traced to the file it was taken from.
void TestCli::importToOutput()
{
    QFETCH(QByteArray, existing);
    const QByteArray source = exportedFixture(4);
    if (QTest::currentTestFailed())
        return;
    // The picture comes from another firmware, so the glyphs written differ from those of fw.bin;
    // with its own picture, a copy that left the glyphs out would pass as well.
    QVERIFY(writeFile(path(u"other.bin"_s), savedFirmware(5)));
    QVERIFY(cli({u"export"_s, u"other.bin"_s, u"other.bmp"_s}).exitCode == 0);
    if (!existing.isNull())
        QVERIFY(writeFile(path(u"out.bin"_s), existing));

    const Run run = cli({u"import"_s, u"fw.bin"_s, u"other.bmp"_s, u"-o"_s, u"out.bin"_s});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains("out.bin"), run.out.constData());
    // With -o the firmware named first is only read.
    QVERIFY(readFile(path(u"fw.bin"_s)) == source);

    // FIRMWARE's bytes outside the block whatever OUTPUT held, other.bin's
    // glyphs inside it.
    QByteArray expected = source;
    const QByteArray other = savedFirmware(5);
    std::copy(other.begin() + FontBlockOffset, other.begin() + FontBlockEnd,
              expected.begin() + FontBlockOffset);
    QVERIFY(readFile(path(u"out.bin"_s)) == expected);
}

// Checks the made-up firmware by its bytes first and then by what show prints of it, so the digits
// are judged as pixels without a copy of their drawing here.
void TestCli::sample()
{
    const Run run = cli({u"sample"_s, u"s.bin"_s});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    const QByteArray image = readFile(path(u"s.bin"_s));
    // 9 MiB: 9 × 1024 × 1024 bytes.
    QCOMPARE(image.size(), qsizetype(9'437'184));
    // The sample is the same each time it is made; two runs under different names have to give
    // equal files.
    QVERIFY(cli({u"sample"_s, u"again.bin"_s}).exitCode == 0);
    QVERIFY(readFile(path(u"again.bin"_s)) == image);

    // Ten whole records, width bytes included; filler everywhere else.
    for (int k = 0; k < GlyphCount; ++k)
        QCOMPARE(quint8(image[fixtures::recordByte(k, GlyphBytes)]), WidthByte);
    const auto isFiller = [](char byte) { return byte == char(0xff); };
    QVERIFY(std::all_of(image.begin(), image.begin() + FontBlockOffset, isFiller));
    // Starts one byte after the end of the block, because the byte at FontBlockEnd is the tenth
    // width byte and not filler.
    QVERIFY(std::all_of(image.begin() + FontBlockEnd + 1, image.end(), isFiller));

    // Ten different digits, each with ink, none touching its cell's edge.
    const Run shown = cli({u"show"_s, u"s.bin"_s});
    QCOMPARE(shown.exitCode, 0);
    // trimmed() drops the last newline, which would otherwise give split() an empty row more than
    // the 32 that are counted. No row is harmed by it, as they hold only "#" and ".".
    const QList<QByteArray> rows = shown.out.trimmed().split('\n');
    QCOMPARE(rows.size(), StripHeight);
    std::set<QByteArray> cells;
    for (int k = 0; k < GlyphCount; ++k) {
        // Puts a digit's cell together from its 18 characters of each row, so character y × 18 + x
        // of it is pixel (x, y) and the whole of it is 576 characters long.
        QByteArray cell;
        for (const QByteArray &row : rows)
            cell += row.mid(k * CellWidth, CellWidth);
        QVERIFY2(cell.count('#') > 40, qPrintable(u"digit %1"_s.arg(k)));
        // The two outer columns go row by row; the top and bottom rows are simply the first and
        // the last 18 characters of the cell.
        for (int y = 0; y < StripHeight; ++y) {
            for (const int x : {0, CellWidth - 1})
                QCOMPARE(cell[y * CellWidth + x], '.');
        }
        QCOMPARE(cell.first(CellWidth), QByteArray(CellWidth, '.'));
        QCOMPARE(cell.last(CellWidth), QByteArray(CellWidth, '.'));
        cells.insert(cell);
    }
    // A set keeps equal cells once, so ten of them means that no two digits look the same.
    QCOMPARE(cells.size(), std::size_t(GlyphCount));
}

void TestCli::badInput_data()
{
    // The names in the rows are those of the files and folders badInput() makes before it runs the
    // tool; none.bin, none.bmp and nodir are left unmade on purpose.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");  // the file the message must name

    const auto row = [](const char *name, const QStringList &arguments, const QString &named) {
        QTest::newRow(name) << arguments << named;
    };
    row("show: missing firmware", {u"show"_s, u"none.bin"_s}, u"none.bin"_s);
    row("show: short firmware", {u"show"_s, u"short.bin"_s}, u"short.bin"_s);
    row("show: firmware is a directory", {u"show"_s, u"dir"_s}, u"dir"_s);
    row("export: short firmware", {u"export"_s, u"short.bin"_s, u"out.bmp"_s}, u"short.bin"_s);
    row("export: target is a directory", {u"export"_s, u"fw.bin"_s, u"pictures.bmp"_s}, u"pictures.bmp"_s);
    // note.txt is an ordinary file, so no path can lead through it: the target cannot be created,
    // and the message has to name the whole path as it was given.
    row("export: target through a file", {u"export"_s, u"fw.bin"_s, u"note.txt/out.bmp"_s},
        u"note.txt/out.bmp"_s);
    row("import: missing firmware", {u"import"_s, u"none.bin"_s, u"good.bmp"_s}, u"none.bin"_s);
    row("import: short firmware", {u"import"_s, u"short.bin"_s, u"good.bmp"_s}, u"short.bin"_s);
    row("import: missing picture", {u"import"_s, u"fw.bin"_s, u"none.bmp"_s}, u"none.bmp"_s);
    row("import: not a picture", {u"import"_s, u"fw.bin"_s, u"note.txt"_s}, u"note.txt"_s);
    row("import: truncated picture", {u"import"_s, u"fw.bin"_s, u"cut.bmp"_s}, u"cut.bmp"_s);
    row("import: output is a directory", {u"import"_s, u"fw.bin"_s, u"good.bmp"_s, u"-o"_s, u"dir"_s},
        u"dir"_s);
    row("import: output through a file",
        {u"import"_s, u"fw.bin"_s, u"good.bmp"_s, u"-o"_s, u"note.txt/out.bin"_s}, u"note.txt/out.bin"_s);
    row("sample: file exists", {u"sample"_s, u"fw.bin"_s}, u"fw.bin"_s);
    row("sample: no such directory", {u"sample"_s, u"nodir/s.bin"_s}, u"nodir/s.bin"_s);
    // The link's own name is taken although its target does not exist. Opening it for writing
    // would create the target elsewhere, which the comparison of the folder would show as a new
    // file.
    row("sample: a link that leads nowhere", {u"sample"_s, u"dangling.bin"_s}, u"dangling.bin"_s);
    row("import: output is a device", {u"import"_s, u"fw.bin"_s, u"good.bmp"_s, u"-o"_s, u"/dev/null"_s},
        u"/dev/null"_s);
    // A device that can be read without end: it has to be refused for what it is, not read until
    // it stops.
    row("show: a device", {u"show"_s, u"/dev/zero"_s}, u"/dev/zero"_s);
}

// One set of files serves all the rows, and each row uses a few of them. Whatever the fault, the
// answer has the same form: status 1, nothing on stdout, one line on stderr, and the folder as it
// was.
void TestCli::badInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    const QByteArray image = savedFirmware(6);
    QVERIFY(writeFile(path(u"fw.bin"_s), image));
    // One byte short of holding the whole block, the longest file that still has to be refused.
    QVERIFY(writeFile(path(u"short.bin"_s), image.first(FontBlockEnd - 1)));
    QVERIFY(writeFile(path(u"tiny.bin"_s), image.first(FontBlockOffset - 1)));
    QVERIFY(writeFile(path(u"note.txt"_s), "not a picture\n"));
    QImage picture = newStrip();
    picture.setPixel(5, 5, Ink);
    QVERIFY(picture.save(path(u"good.bmp"_s), "BMP"));
    // Without its last 100 bytes the picture keeps its header and loses part of its pixels, so the
    // fault shows only once the pixels are read.
    QVERIFY(writeFile(path(u"cut.bmp"_s), readFile(path(u"good.bmp"_s)).chopped(100)));
    QVERIFY(QDir(mDir->path()).mkdir(u"dir"_s));
    QVERIFY(QDir(mDir->path()).mkdir(u"pictures.bmp"_s));
    QVERIFY(QFile::link(path(u"nowhere.bin"_s), path(u"dangling.bin"_s)));
    // Taken after the last fixture is in place and before the tool runs, so that any difference
    // afterwards is the tool's doing.
    const auto before = snapshot(mDir->path());

    const Run run = cli(arguments);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.startsWith("mirolan-cli: ") && run.err.endsWith('\n') && run.err.count('\n') == 1,
             run.err.constData());
    // The colon after the name ties it to the place where the message names its file; the name
    // merely turning up in the reason would not do.
    QVERIFY2(QString::fromUtf8(run.err).contains(named + u':'), run.err.constData());
    QVERIFY(snapshot(mDir->path()) == before);
}

void TestCli::usageError_data()
{
    QTest::addColumn<QStringList>("arguments");
    // usageError() puts the reason into the full line and compares all of it, so the wording here
    // has to match the tool's letter for letter.
    QTest::addColumn<QString>("reason");  // the line between "mirolan-cli: " and " (справка: …)"

    const auto row = [](const char *name, const QStringList &arguments, const QString &reason) {
        QTest::newRow(name) << arguments << reason;
    };
    // The three places take the name as given, which argument it is, and the ending that makes it
    // a folder's name. For "pictures/.." the ending is "..", the part after the last slash; for
    // "pictures/" it is the slash itself.
    const QString folderName = u"«%1» (%2) оканчивается на «%3», а нужно имя файла, не папки"_s;
    const QString outputOnlyImport = u"параметр -o есть только у команды import"_s;
    row("no command", {}, u"не указана команда"_s);
    row("only options", {u"--verbose"_s, u"--"_s}, u"не указана команда"_s);
    row("unknown command", {u"frobnicate"_s, u"fw.bin"_s}, u"неизвестная команда «frobnicate»"_s);
    row("commands are lower case", {u"SHOW"_s, u"fw.bin"_s}, u"неизвестная команда «SHOW»"_s);
    // The newline is shown as the two characters \n, which keeps the message on one line.
    row("a command with a newline stays one line", {u"a\nb"_s}, u"неизвестная команда «a\\nb»"_s);
    row("after --, --help is a command", {u"--"_s, u"--help"_s}, u"неизвестная команда «--help»"_s);
    row("show without its file", {u"show"_s},
        u"неверное число аргументов; вызов: mirolan-cli show ПРОШИВКА [--offset СМЕЩЕНИЕ]"_s);
    row("show with two files", {u"show"_s, u"fw.bin"_s, u"fw.bmp"_s},
        u"неверное число аргументов; вызов: mirolan-cli show ПРОШИВКА [--offset СМЕЩЕНИЕ]"_s);
    row("import without its picture", {u"import"_s, u"fw.bin"_s},
        u"неверное число аргументов; вызов: mirolan-cli import ПРОШИВКА КАРТИНКА [--offset СМЕЩЕНИЕ] [-o ВЫХОД] "
        u"[--force]"_s);
    row("after --, -o is a file", {u"import"_s, u"fw.bin"_s, u"fw.bmp"_s, u"--"_s, u"-o"_s, u"x.bin"_s},
        u"неверное число аргументов; вызов: mirolan-cli import ПРОШИВКА КАРТИНКА [--offset СМЕЩЕНИЕ] [-o ВЫХОД] "
        u"[--force]"_s);
    row("sample with two files", {u"sample"_s, u"a.bin"_s, u"b.bin"_s},
        u"неверное число аргументов; вызов: mirolan-cli sample ВЫХОД"_s);
    row("unknown option", {u"--frobnicate"_s, u"show"_s, u"fw.bin"_s},
        u"Неизвестный параметр «frobnicate»"_s);
    row("unknown short option", {u"show"_s, u"fw.bin"_s, u"-x"_s}, u"Неизвестный параметр «x»"_s);
    // A single dash starts a group of one-letter options, so "-fw.bin" is read as six of them: f,
    // w, the dot, b, i and n. A file of such a name has to come after "--".
    row("a name starting with a dash", {u"show"_s, u"-fw.bin"_s},
        u"Неизвестные параметры: f, w, ., b, i, n"_s);
    row("unknown options, every one", {u"-xy"_s, u"--zz"_s, u"show"_s, u"fw.bin"_s},
        u"Неизвестные параметры: x, y, zz"_s);
    // Both the option and the command are unknown here, and the option is the one reported: the
    // options are judged before the command is looked up.
    row("the unknown before the command", {u"--zz"_s, u"frobnicate"_s}, u"Неизвестный параметр «zz»"_s);
    row("a value given to a switch", {u"import"_s, u"--force=yes"_s, u"fw.bin"_s, u"fw.bmp"_s},
        u"Неожиданное значение после «--force»"_s);
    row("a value given to -h", {u"-h=x"_s}, u"Неожиданное значение после «-h»"_s);
    row("-o on show", {u"show"_s, u"fw.bin"_s, u"-o"_s, u"x.bin"_s}, outputOnlyImport);
    row("-o on show, named before it", {u"-ox.bin"_s, u"show"_s, u"fw.bin"_s}, outputOnlyImport);
    row("-o on export", {u"export"_s, u"fw.bin"_s, u"x.bmp"_s, u"--output=y.bin"_s}, outputOnlyImport);
    row("-o on sample", {u"sample"_s, u"s.bin"_s, u"-o"_s, u"y.bin"_s}, outputOnlyImport);
    row("-o without a name", {u"import"_s, u"fw.bin"_s, u"fw.bmp"_s, u"-o"_s},
        u"Отсутствует значение после «-o»"_s);
    row("--output without a name", {u"import"_s, u"fw.bin"_s, u"fw.bmp"_s, u"--output"_s},
        u"Отсутствует значение после «--output»"_s);
    row("a missing value before the unknown command", {u"frobnicate"_s, u"-o"_s},
        u"Отсутствует значение после «-o»"_s);
    // -o takes the next argument whatever it is, here the word "import"; the first argument left
    // over, fw.bin, is then read as the command.
    row("-o takes the command for its value", {u"-o"_s, u"import"_s, u"fw.bin"_s, u"fw.bmp"_s},
        u"неизвестная команда «fw.bin»"_s);
    row("-o with an empty name", {u"import"_s, u"fw.bin"_s, u"fw.bmp"_s, u"-o"_s, u""_s},
        u"пустое имя файла ВЫХОД"_s);
    row("-o= with an empty name", {u"import"_s, u"fw.bin"_s, u"fw.bmp"_s, u"-o="_s},
        u"пустое имя файла ВЫХОД"_s);
    row("-o twice", {u"import"_s, u"fw.bin"_s, u"fw.bmp"_s, u"-o"_s, u"a.bin"_s, u"--output"_s, u"b.bin"_s},
        u"параметр -o указан больше одного раза"_s);
    // Giving the same name twice is refused like two different names: what counts is how often the
    // option comes, not its value.
    row("-o twice, the same name", {u"import"_s, u"fw.bin"_s, u"fw.bmp"_s, u"-oa.bin"_s, u"-o=a.bin"_s},
        u"параметр -o указан больше одного раза"_s);
    row("--force on show", {u"show"_s, u"--force"_s, u"fw.bin"_s},
        u"параметр --force есть только у команды import"_s);
    row("--force on sample", {u"sample"_s, u"s.bin"_s, u"--force"_s},
        u"параметр --force есть только у команды import"_s);
    // Two faults in one line and one message: this row and the next fix the order, file names
    // first, then -o, then --force.
    row("the files are judged before -o", {u"show"_s, u""_s, u"-o"_s, u"x"_s},
        u"пустое имя файла ПРОШИВКА"_s);
    row("-o is judged before --force", {u"show"_s, u"fw.bin"_s, u"-o"_s, u"x"_s, u"--force"_s},
        outputOnlyImport);
    const QString offsetOnly = u"параметр --offset есть только у команд show, export и import"_s;
    row("--offset on sample", {u"sample"_s, u"s.bin"_s, u"--offset"_s, u"0"_s}, offsetOnly);
    row("--offset on find", {u"find"_s, u"fw.bin"_s, u"--offset=0x10"_s}, offsetOnly);
    // A value without any fault of its own, so that the repetition is what gets refused.
    row("--offset twice", {u"show"_s, u"fw.bin"_s, u"--offset=1"_s, u"--offset=1"_s},
        u"параметр --offset указан больше одного раза"_s);
    row("find without its file", {u"find"_s},
        u"неверное число аргументов; вызов: mirolan-cli find ПРОШИВКА"_s);
    // One message for every offset that cannot be read or used. Signs, spaces, exponents and
    // binary forms are refused though some number readers take them; the value of twenty nines
    // does not fit 64 bits. The last one is the largest signed 64-bit number, and a block of 729
    // bytes starting there would end beyond that range.
    const QString notOffset =
        u"смещение «%1» — не число байтов от начала файла (десятичное или шестнадцатеричное с 0x)"_s;
    for (const QString &value : {u""_s, u"12z"_s, u"-5"_s, u"+5"_s, u"0x"_s, u"0x-1"_s, u" 10"_s, u"1e3"_s,
                                 u"0b101"_s, u"99999999999999999999"_s, u"0x7fffffffffffffff"_s})
        QTest::addRow("offset «%s»", qPrintable(value))
            << QStringList{u"show"_s, u"fw.bin"_s, u"--offset"_s, value} << notOffset.arg(value);
    row("show with an empty name", {u"show"_s, u""_s}, u"пустое имя файла ПРОШИВКА"_s);
    row("sample with an empty name", {u"sample"_s, u""_s}, u"пустое имя файла ВЫХОД"_s);
    row("import with an empty picture", {u"import"_s, u"fw.bin"_s, u""_s}, u"пустое имя файла КАРТИНКА"_s);
    row("export to a folder's name", {u"export"_s, u"fw.bin"_s, u"pictures/"_s},
        folderName.arg(u"pictures/"_s, u"КАРТИНКА"_s, u"/"_s));
    row("show the root", {u"show"_s, u"/"_s}, folderName.arg(u"/"_s, u"ПРОШИВКА"_s, u"/"_s));
    // Each would write a hidden "..bmp" or ".bmp" file.
    for (const QString &folder : {u"."_s, u".."_s, u"pictures/."_s, u"pictures/.."_s})
        QTest::addRow("export to %s", qPrintable(folder))
            << QStringList{u"export"_s, u"fw.bin"_s, folder}
            << folderName.arg(folder, u"КАРТИНКА"_s, folder.section(u'/', -1));
    row("-o to ..", {u"import"_s, u"fw.bin"_s, u"fw.bmp"_s, u"-o"_s, u".."_s},
        folderName.arg(u".."_s, u"ВЫХОД"_s, u".."_s));
    row("-o to a folder's name", {u"import"_s, u"fw.bin"_s, u"fw.bmp"_s, u"-o"_s, u"out/"_s},
        folderName.arg(u"out/"_s, u"ВЫХОД"_s, u"/"_s));
}

// The forms an option and a file can take: each writes out.bin (or reads
// -fw.bin) as the plain form would.
void TestCli::optionForms_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Empty for the rows that run show, which writes no file; optionForms() counts the printed
    // rows for them instead.
    QTest::addColumn<QString>("written");  // the file the command writes, or none

    const QStringList import{u"import"_s, u"fw.bin"_s, u"fw.bmp"_s};
    QTest::newRow("-o OUTPUT") << import + QStringList{u"-o"_s, u"out.bin"_s} << u"out.bin"_s;
    QTest::newRow("-oOUTPUT") << import + QStringList{u"-oout.bin"_s} << u"out.bin"_s;
    QTest::newRow("-o=OUTPUT") << import + QStringList{u"-o=out.bin"_s} << u"out.bin"_s;
    QTest::newRow("--output OUTPUT") << import + QStringList{u"--output"_s, u"out.bin"_s} << u"out.bin"_s;
    QTest::newRow("--output=OUTPUT") << import + QStringList{u"--output=out.bin"_s} << u"out.bin"_s;
    QTest::newRow("-o before the command") << QStringList{u"-o"_s, u"out.bin"_s} + import << u"out.bin"_s;
    QTest::newRow("-o among the files")
        << QStringList{u"import"_s, u"fw.bin"_s, u"-oout.bin"_s, u"fw.bmp"_s} << u"out.bin"_s;
    // The argument right after -o is its value even when it starts with a dash, so this name needs
    // no "--" before it.
    QTest::newRow("an output named with a dash")
        << import + QStringList{u"-o"_s, u"-out.bin"_s} << u"-out.bin"_s;
    QTest::newRow("switches after the files")
        << import + QStringList{u"--force"_s, u"--verbose"_s, u"-o"_s, u"out.bin"_s} << u"out.bin"_s;
    QTest::newRow("--verbose before the command")
        << QStringList{u"--verbose"_s, u"export"_s, u"fw.bin"_s, u"out.bmp"_s} << u"out.bmp"_s;
    QTest::newRow("a firmware named with a dash, after --")
        << QStringList{u"export"_s, u"--"_s, u"-fw.bin"_s, u"out.bmp"_s} << u"out.bmp"_s;
    // After "--" everything is a plain argument, the command's name as well: "show" is still found
    // as the first of them.
    QTest::newRow("-- before the command") << QStringList{u"--"_s, u"show"_s, u"fw.bin"_s} << QString();
    QTest::newRow("a lone -- after the files") << QStringList{u"show"_s, u"fw.bin"_s, u"--"_s} << QString();
}

// A row passes when the command succeeds without a word on stderr, fw.bin is untouched, since the
// imports write to another file, and the named file exists and is mentioned in the report.
void TestCli::optionForms()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, written);
    const QByteArray image = exportedFixture(13);
    if (QTest::currentTestFailed())
        return;
    // The same bytes under a name with a dash, for the row that reads it after "--".
    QVERIFY(QFile::copy(path(u"fw.bin"_s), path(u"-fw.bin"_s)));

    const Run run = cli(arguments);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(run.err, QByteArray());
    QVERIFY(readFile(path(u"fw.bin"_s)) == image);
    // The rows of show are recognized by the 32 lines they print.
    if (written.isEmpty())
        QCOMPARE(run.out.count('\n'), StripHeight);
    else
        QVERIFY2(QFileInfo::exists(path(written)) && run.out.contains(written.toUtf8()), run.out.constData());
}

// Each row is the same strip stored as another kind of BMP, so one expected picture serves all of
// them.
void TestCli::importKinds_data()
{
    QTest::addColumn<QByteArray>("bmp");
    const QImage strip = fixtures::patternPicture(StripWidth, StripHeight);
    for (const fixtures::NamedBmpKind &named : fixtures::everyBmpKind())
        QTest::newRow(named.name) << fixtures::bmpFile(strip, named.kind);
}

// Every kind of BMP gives exactly the strip drawn in it.
void TestCli::importKinds()
{
    QFETCH(QByteArray, bmp);
    QVERIFY(writeFile(path(u"fw.bin"_s), savedFirmware(9)));
    QVERIFY(writeFile(path(u"kind.bmp"_s), bmp));
    // Goes to a copy, which show then reads back. The firmware starts with random glyphs, so a
    // picture that was not read, or read wrongly, cannot give the pattern by chance of what was
    // there before.
    const Run imported = cli({u"import"_s, u"fw.bin"_s, u"kind.bmp"_s, u"-o"_s, u"out.bin"_s});
    QVERIFY2(imported.exitCode == 0, imported.err.constData());
    QCOMPARE(imported.err, QByteArray());

    const QImage strip = fixtures::patternPicture(StripWidth, StripHeight);
    // The expected text is drawn from the picture itself by isInk(), in the form show prints: "#"
    // for ink, "." for the rest, a newline after each row.
    QByteArray art;
    for (int y = 0; y < StripHeight; ++y) {
        for (int x = 0; x < StripWidth; ++x)
            art.append(isInk(strip.pixel(x, y)) ? '#' : '.');
        art.append('\n');
    }
    QCOMPARE(cli({u"show"_s, u"out.bin"_s}).out, art);
}

// The rows carry the reason each picture is to be refused for; picturesRefused() looks for it in
// the message, so a picture turned down for some other reason fails its row.
void TestCli::picturesRefused_data()
{
    QTest::addColumn<fixtures::BadPicture>("bad");
    for (const fixtures::BadPicture &bad : fixtures::badPictures())
        QTest::newRow(qPrintable(bad.name)) << bad;
}

// One line naming the picture and the reason, and the firmware untouched.
void TestCli::picturesRefused()
{
    QFETCH(fixtures::BadPicture, bad);
    const QByteArray image = savedFirmware(10);
    QVERIFY(writeFile(path(u"fw.bin"_s), image));
    // Written as bad.bmp whatever the bytes are: what is refused has to be judged by the content
    // and not by the suffix.
    QVERIFY(fixtures::writeBadPicture(path(u"bad.bmp"_s), bad));
    const auto before = snapshot(mDir->path());

    const Run run = cli({u"import"_s, u"fw.bin"_s, u"bad.bmp"_s});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray());
    const QString err = QString::fromUtf8(run.err);
    // Start, end and the count of newlines together say that the message is one whole line, with
    // nothing of a library's own output before or after it.
    QVERIFY2(err.startsWith(u"mirolan-cli: Не удалось загрузить рисунок bad.bmp: "_s) && err.endsWith(u'\n')
                 && err.count(u'\n') == 1,
             run.err.constData());
    QVERIFY2(err.contains(bad.reason), run.err.constData());
    QVERIFY(snapshot(mDir->path()) == before);
}

// Asked for, the libraries' own messages come too.
void TestCli::libraryMessagesWhenVerbose()
{
    QVERIFY(writeFile(path(u"fw.bin"_s), savedFirmware(10)));
    const QByteArray png = fixtures::encodedPicture(fixtures::patternPicture(StripWidth, StripHeight), "png");
    // Half of a PNG still starts with a good signature and header, so the decoder begins its work
    // and meets the missing data on the way.
    QVERIFY(writeFile(path(u"cut.png"_s), png.left(png.size() / 2)));
    QProcess verbose;
    verbose.setWorkingDirectory(mDir->path());
    verbose.start(QStringLiteral(MIROLAN_CLI), {u"--verbose"_s, u"import"_s, u"fw.bin"_s, u"cut.png"_s});
    QVERIFY(verbose.waitForFinished(30000));
    QCOMPARE(verbose.exitCode(), 1);
    // The tool's own error is one line; any more than that came from a library. Their wording is
    // not compared, as it is not the tool's own.
    QVERIFY2(verbose.readAllStandardError().count('\n') > 1, "no library message with --verbose");
}

void TestCli::usageError()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    // The files the rows name as fw.bin and fw.bmp do exist, so a command line that was wrongly
    // accepted would go through and change something, and not fail with another error.
    exportedFixture(8);
    if (QTest::currentTestFailed())
        return;
    const auto before = snapshot(mDir->path());

    const Run run = cli(arguments);
    // Status 2 sets an error of the command line apart from status 1, a command that was
    // understood and failed.
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(QString::fromUtf8(run.err), u"mirolan-cli: %1 (справка: mirolan-cli --help)\n"_s.arg(reason));
    QVERIFY(snapshot(mDir->path()) == before);
}

void TestCli::unrepresentableName_data()
{
    QTest::addColumn<QString>("command");  // a shell command line; $N is a name with byte 0xff
    QTest::newRow("firmware to show") << u"show \"$N.bin\""_s;
    QTest::newRow("picture to export to") << u"export fw.bin \"$N.bmp\""_s;
    QTest::newRow("sample to write") << u"sample \"$N.bin\""_s;
}

// A name that is not UTF-8 cannot pass through the tool unchanged: refused,
// and nothing is written under another name.
void TestCli::unrepresentableName()
{
    QFETCH(QString, command);
    QVERIFY(writeFile(path(u"fw.bin"_s), savedFirmware(12)));
    const auto before = snapshot(mDir->path());

    // Goes through a shell because the arguments of QProcess are QStrings, which have no way to
    // carry a lone byte 0xff. The shell's printf makes it from the octal escape \377, and the
    // double quotes around $N in the rows keep the name in one piece.
    QProcess shell;
    shell.setWorkingDirectory(mDir->path());
    // The argument after the script is its $0, here the path of the tool. exec puts the tool in
    // the shell's place, so the exit status and stderr read below are the tool's own.
    shell.start(u"/bin/sh"_s,
                {u"-c"_s, u"N=$(printf 'a\\377'); exec \"$0\" "_s + command, QStringLiteral(MIROLAN_CLI)});
    QVERIFY(shell.waitForFinished(30000));
    QCOMPARE(shell.exitCode(), 2);
    const QByteArray err = shell.readAllStandardError();
    // The stray byte shown as what it is.
    QVERIFY2(err.startsWith("mirolan-cli: аргумент «a\\xff.") && err.contains("UTF-8")
                 && err.count('\n') == 1,
             err.constData());
    QVERIFY(snapshot(mDir->path()) == before);
}

// The help is compared as a whole, so a new option, a changed default or a line broken elsewhere
// has to be entered here as well.
void TestCli::helpAndVersion()
{
    // The usage line names the program as it was run.
    const QString help = u"Использование: " MIROLAN_CLI uR"( [параметры] команда файлы...
Цифры 0–9 шрифта прошивки без окна редактора: просмотр, обмен с BMP, пробная прошивка.

Команды:
  show ПРОШИВКА [--offset СМЕЩЕНИЕ]
      вывести глифы: 32 строки по 180 знаков, «#» — чернила, «.» — фон
  export ПРОШИВКА КАРТИНКА [--offset СМЕЩЕНИЕ]
      записать глифы в 24-битный BMP; к имени без «.bmp» оно добавляется
  import ПРОШИВКА КАРТИНКА [--offset СМЕЩЕНИЕ] [-o ВЫХОД] [--force]
      записать в прошивку глифы из левого верхнего угла картинки 180 × 32 (чёрный —
      чернила, остальное, прозрачное и недостающее — фон), проверив записанное до замены
      файла; картинка — BMP, PNG или PBM/PGM/PPM (формат узнаётся по содержимому),
      другие форматы не принимаются;
      с -o — исправленную копию ПРОШИВКИ в файл ВЫХОД вместо его прежнего содержимого,
      исходная прошивка не меняется; ПРОШИВКА, не похожая на прошивку C2 (байт ширины
      каждого из глифов 0–8 не 0x12), отвергается, если не указан --force
  sample ВЫХОД
      создать пробную прошивку в 9 МиБ с набором цифр, только в новом файле
  find ПРОШИВКА
      найти блок глифов по его подписи (байты ширины глифов 0–8 равны 0x12) во всём
      файле и вывести смещение каждого найденного, шестнадцатеричное и десятичное, по одному
      в строке; код возврата 1, если не найден ни один; найденное смещение передаётся
      командам show, export и import в --offset

Код возврата: 0 — успех; 1 — ошибка, о ней одна строка в stderr с именем файла
и причиной, файлы остались как были; 2 — неверная командная строка; 3 — файл
записан и проверен, но то, что после, не удалось: синхронизация папки (после сбоя
питания может остаться старый файл) или вывод отчёта (stdout закрыт или переполнен);
128 + N — прерван сигналом N (INT, TERM, HUP), временная копия удалена.

Параметры:
  -h, --help            Вывод справки по параметрам командной строки.
  -v, --version         Показать сведения о версии.
  -o, --output <ВЫХОД>  Для import: записать исправленную копию ПРОШИВКИ в файл
                        ВЫХОД, заменив его, если он есть.
  --force               Для import: записать глифы и в файл, не похожий на
                        прошивку C2.
  --offset <СМЕЩЕНИЕ>   Для show, export и import: блок глифов по смещению
                        СМЕЩЕНИЕ (десятичному или шестнадцатеричному с 0x)
                        вместо 0x8CF5D5; где он, скажет find.
  --verbose             Выводить в stderr и сообщения библиотек, а не одну
                        строку об ошибке.

Аргументы:
  команда               show, export, import, sample или find, с её файлами.
)"_s;
    // Each way of asking, wherever it stands, and before any error of the rest.
    for (const QStringList &asked : {QStringList{u"--help"_s},
                                     {u"-h"_s},
                                     {u"--help-all"_s},
                                     {u"-vh"_s},
                                     {u"show"_s, u"fw.bin"_s, u"-h"_s},
                                     {u"--version"_s, u"--help"_s},
                                     {u"frobnicate"_s, u"--help"_s}}) {
        // Asked for anywhere, the help wins over all else in the line: over a missing file, an
        // unknown command and --version, with status 0 and nothing on stderr.
        const Run run = cli(asked);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(QString::fromUtf8(run.out), help);
    }

    for (const QStringList &asked : {QStringList{u"--version"_s}, {u"-v"_s}, {u"show"_s, u"-v"_s}}) {
        // "show -v" has no file, which would be an error of the command line by itself; the
        // version is printed all the same.
        const Run version = cli(asked);
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, QByteArray("mirolan-cli 1.0.3.36\n"));
    }
}

// A result that cannot reach its reader, here a full disk, is a failure.
void TestCli::outputNotWritten()
{
    if (!QFileInfo::exists(u"/dev/full"_s))
        QSKIP("no /dev/full here");
    QVERIFY(writeFile(path(u"fw.bin"_s), savedFirmware(10)));
    // Each write to /dev/full fails for lack of space. The status is 1 and not 3, since show
    // writes no file whose success would have to be told apart.
    const Run run = cli({u"show"_s, u"fw.bin"_s}, u"/dev/full"_s);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.startsWith("mirolan-cli: "), run.err.constData());
}

void TestCli::reportNotPrinted_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Sink>("sink");
    // 3 where a file has been written before the report failed, 1 for show, whose printed glyphs
    // are the whole result.
    QTest::addColumn<int>("exitCode");

    const QStringList import{u"import"_s, u"fw.bin"_s, u"fw.bmp"_s};
    QTest::newRow("import, stdout on /dev/full") << import << Sink::DevFull << 3;
    QTest::newRow("import, stdout a closed pipe") << import << Sink::ClosedPipe << 3;
    QTest::newRow("import -o, a closed pipe")
        << (import + QStringList{u"-o"_s, u"out.bin"_s}) << Sink::ClosedPipe << 3;
    QTest::newRow("export, a closed pipe")
        << QStringList{u"export"_s, u"fw.bin"_s, u"x.bmp"_s} << Sink::ClosedPipe << 3;
    QTest::newRow("show, a closed pipe: nothing was written")
        << QStringList{u"show"_s, u"fw.bin"_s} << Sink::ClosedPipe << 1;
}

// A file written whose report cannot be printed is told apart from a failed
// write by its own status, and said on stderr; the file is written.
void TestCli::reportNotPrinted()
{
    // Runs the command with a stdout that cannot take the report, then checks the status, the
    // single line on stderr and, where the status says the file was written, the file itself.
    QFETCH(QStringList, arguments);
    QFETCH(Sink, sink);
    QFETCH(int, exitCode);
    if (sink == Sink::DevFull && !QFileInfo::exists(u"/dev/full"_s))
        QSKIP("no /dev/full here");
    // Its own glyphs back into it: a write all the same.
    exportedFixture(4);
    if (QTest::currentTestFailed())
        return;

    Run run;
    if (sink == Sink::DevFull) {
        run = cli(arguments, u"/dev/full"_s);
    } else {
        // The reading end is closed before the tool starts: its first write
        // fails, whatever the timing.
        int ends[2];
        // A pipe without a reader makes the very first write to it fail with EPIPE and raises
        // SIGPIPE, which ends a program that does nothing about it.
        QCOMPARE(::pipe(ends), 0);
        ::close(ends[0]);
        QProcess process;
        process.setWorkingDirectory(mDir->path());
        // Runs in the child between fork and exec, after QProcess has set up the standard streams,
        // and so puts the pipe in place of the null device set below. The descriptor is captured
        // by value.
        process.setChildProcessModifier([out = ends[1]] { ::dup2(out, STDOUT_FILENO); });
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(QStringLiteral(MIROLAN_CLI), arguments);
        QVERIFY(process.waitForFinished(30000));
        ::close(ends[1]);
        // Ended by SIGPIPE, the tool would count as crashed; it has to outlive the signal to
        // report the failure and return its own status.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        run.exitCode = process.exitCode();
        run.err = process.readAllStandardError();
    }
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.startsWith("mirolan-cli: ") && run.err.count('\n') == 1, run.err.constData());
    if (exitCode == 3) {
        QVERIFY2(run.err.contains("файл записан"), run.err.constData());
        // The file the row's command had to write: the copy with -o, the picture for export, the
        // firmware itself otherwise.
        const QString written = arguments.contains(u"-o"_s) ? u"out.bin"_s
                                : arguments[0] == u"export" ? u"x.bmp"_s
                                                            : u"fw.bin"_s;
        // The picture was exported from this same firmware, so an import has to give the bytes of
        // seed 4 again, in place or as a copy. For an export the two letters that start a BMP are
        // enough.
        const QByteArray bytes = readFile(path(written));
        if (arguments[0] == u"import")
            QVERIFY(bytes == savedFirmware(4));
        else
            QVERIFY(bytes.startsWith("BM"));
    }
}

// The FIFO stands in each place a command opens: the firmware to read, the one to write into, and
// the output of -o.
void TestCli::specialFiles_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");

    QTest::newRow("show a FIFO") << QStringList{u"show"_s, u"fifo"_s} << u"fifo"_s;
    QTest::newRow("export a FIFO") << QStringList{u"export"_s, u"fifo"_s, u"x.bmp"_s} << u"fifo"_s;
    QTest::newRow("import into a FIFO") << QStringList{u"import"_s, u"fifo"_s, u"fw.bmp"_s} << u"fifo"_s;
    QTest::newRow("import -o a FIFO")
        << QStringList{u"import"_s, u"fw.bin"_s, u"fw.bmp"_s, u"-o"_s, u"fifo"_s} << u"fifo"_s;
}

// A FIFO with no writer is refused at once, never waited on, and stays what
// it is.
void TestCli::specialFiles()
{
    // Opening a FIFO for reading waits until somebody opens it for writing, which nobody does
    // here. A tool that waited would run into the 30 seconds of cli() and come back with -1 in
    // place of 1.
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    exportedFixture(3);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(::mkfifo(QFile::encodeName(path(u"fifo"_s)).constData(), 0600), 0);

    const Run run = cli(arguments);
    QCOMPARE(run.exitCode, 1);
    // The verb tells which step refused it: with -o the FIFO is the file to write, in the other
    // rows the one to open first.
    QCOMPARE(QString::fromUtf8(run.err),
             u"mirolan-cli: Не удалось %1 файл %2: он не является обычным файлом\n"_s.arg(
                 arguments.contains(u"-o"_s) ? u"записать"_s : u"открыть"_s, named));
    // The name still exists and is not an ordinary file, so it was not replaced by one, as a save
    // that renames a new file over the old would do.
    QVERIFY(QFileInfo(path(u"fifo"_s)).isFile() == false && QFileInfo::exists(path(u"fifo"_s)));
    QVERIFY(!QFileInfo::exists(path(u"x.bmp"_s)));
}

void TestCli::blockChanges_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QList<int>>("digits");
    QTest::addColumn<qsizetype>("bytes");

    const QByteArray block = savedFirmware(9).sliced(FontBlockOffset, BlockLength);
    // A copy of the block with one bit flipped at each of the given offsets. The exclusive or
    // makes each byte differ from what it was, so the number of offsets, when none repeats, is the
    // number of changed bytes.
    const auto changed = [&](std::initializer_list<qsizetype> offsets) {
        QByteArray bytes = block;
        for (const qsizetype at : offsets)
            bytes[at] = char(bytes[at] ^ 0x10);
        return bytes;
    };
    QTest::newRow("nothing") << block << block << QList<int>{} << qsizetype(0);
    // Glyph 3 starts at 3 × 73 = 219, so the changed byte is at 224.
    QTest::newRow("a bit of glyph 3")
        << block << changed({3 * GlyphStride + 5}) << QList<int>{3} << qsizetype(1);
    // The last byte of the block is at 728 = 9 × 73 + 71, the last bitmap byte of glyph 9: both
    // ends of the block are compared.
    QTest::newRow("glyphs 0 and 9, two bytes each")
        << block << changed({0, 1, 9 * GlyphStride, BlockLength - 1}) << QList<int>{0, 9} << qsizetype(4);
    // The byte at 72 follows the 72 bitmap bytes of glyph 0. It counts as a changed byte, but no
    // digit looks different, so the list stays empty.
    QTest::newRow("a width byte alone") << block << changed({GlyphBytes}) << QList<int>{} << qsizetype(1);
    // The file ended 100 bytes into the block: every byte beyond is new, and
    // every glyph it did not hold whole changed.
    QTest::newRow("grown from 100 bytes of the block")
        << block.first(100) << block << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9} << BlockLength - 100;
    // With no old bytes everything counts as new, all 729 bytes and all ten digits. In the row
    // above, the 100 old bytes hold glyph 0 and its width byte, 73 bytes, and only 27 bytes of
    // glyph 1, so digits 1 to 9 and 629 bytes are new.
    QTest::newRow("grown from nothing")
        << QByteArray() << block << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} << BlockLength;
}

// What import reports: the digits whose bitmaps changed, and how many bytes
// differ or are new.
void TestCli::blockChanges()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QList<int>, digits);
    QFETCH(qsizetype, bytes);

    // Calls the tool's comparison directly, in this process: the rows with a cut-off old block
    // need no firmware file of that length.
    const cli::PatchChanges changes = cli::blockChanges(bytesOf(before), bytesOf(after));
    QCOMPARE(QList<int>(changes.digits.begin(), changes.digits.end()), digits);
    QCOMPARE(qsizetype(changes.bytes), bytes);
}

// Blocks of the wrong length are refused in every build, before a byte past
// either end is compared.
void TestCli::blockChangesRefused_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    // The new block has to be exactly 729 bytes long. The old one may be shorter, as for a file
    // that ended inside the block, but not longer, so it has a row for the long case alone.
    const QByteArray block = savedFirmware(9).sliced(FontBlockOffset, BlockLength);
    QTest::newRow("new block short") << block << block.first(BlockLength - 1);
    QTest::newRow("new block long") << block << block + '\0';
    QTest::newRow("old block longer than a block") << block + '\0' << block;
}

void TestCli::blockChangesRefused()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    QVERIFY_THROWS_EXCEPTION(engine::Error, cli::blockChanges(bytesOf(before), bytesOf(after)));
}

void TestCli::editorAndToolAgree_data()
{
    QTest::addColumn<QByteArray>("image");
    // Besides random glyphs, the two extremes: a strip full of ink and one without any, where ink
    // and background swapped or a bit lost at an edge would show at once.
    QByteArray solid = savedFirmware(12), empty = savedFirmware(12);
    // The loop covers the width bytes as well, so neither file looks like the C2 firmware. show
    // and export warn about that and go on, and their status is still 0.
    for (qsizetype i = FontBlockOffset; i < FontBlockEnd; ++i) {
        solid[i] = char(0xff);
        empty[i] = 0;
    }
    QTest::newRow("random glyphs") << savedFirmware(11);
    QTest::newRow("all ink") << solid;
    QTest::newRow("no ink") << empty;
}

// Opened in the window and exported through its dialog, and exported by the
// tool: the same BMP bytes, and the tool shows the pixels the window holds.
void TestCli::editorAndToolAgree()
{
    // The same file goes two ways: through the window's open, its export action and the file
    // dialog, and through the tool. Neither is compared with a fixed picture, only with the other.
    QFETCH(QByteArray, image);
    QVERIFY(writeFile(path(u"fw.bin"_s), image));

    TForm1 form;
    form.FindTextBMP(path(u"fw.bin"_s));
    modal::run(&form, u"exp2"_s, {modal::chooseFile(path(u"editor.bmp"_s))});

    QCOMPARE(cli({u"export"_s, u"fw.bin"_s, u"tool.bmp"_s}).exitCode, 0);
    const QByteArray editorBmp = readFile(path(u"editor.bmp"_s));
    // Two exports that both came out empty would be equal too; this keeps them from passing.
    QVERIFY(!editorBmp.isEmpty());
    QVERIFY(editorBmp == readFile(path(u"tool.bmp"_s)));

    const Run shown = cli({u"show"_s, u"fw.bin"_s});
    QCOMPARE(shown.exitCode, 0);
    const QList<QByteArray> rows = shown.out.trimmed().split('\n');
    QCOMPARE(rows.size(), StripHeight);
    // Compares the printed text with the strip in the window pixel by pixel, so the tool's show is
    // checked against the editor and not against its own export.
    for (int y = 0; y < StripHeight; ++y) {
        for (int x = 0; x < StripWidth; ++x)
            QCOMPARE(rows[y][x] == '#', isInk(form.strip().pixel(x, y)));
    }
}

// A release whose block is not at the fixed offset: find names where it is,
// and show, export and import with --offset give what the fixed offset gives
// for the unmoved file, every other byte kept.
void TestCli::blockElsewhere_data()
{
    QTest::addColumn<QList<qint64>>("offsets");  // where the blocks go; empty: none
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("sparse");  // holes around the blocks, where the file system has them
    // Typed as a 64-bit number, so the offsets and sizes worked out from it are 64-bit too.
    constexpr qint64 MiB = 1 << 20;
    const auto row = [](const char *name, const QList<qint64> &offsets, qint64 size, bool sparse = false) {
        QTest::newRow(name) << offsets << size << sparse;
    };
    // One byte off is the nearest miss: a search that went by steps of more than a byte, or took
    // the fixed offset for good enough, would fail here.
    row("moved by one byte", {FontBlockOffset + 1}, fixtures::FirmwareSize);
    row("moved by 1 MiB", {FontBlockOffset + MiB}, FontBlockEnd + MiB + 100);
    // The block ends with the file's last byte, so the search has to try the last place where 729
    // bytes still fit.
    row("the last 729 bytes", {4 * MiB - qint64(BlockLength)}, 4 * MiB);
    // Both blocks have to be found, in rising order. The file is shorter than the fixed offset, so
    // without --offset it is too short for the other commands.
    row("two blocks", {3000, 2 * MiB + 1}, 3 * MiB);
    // Far apart in a file that is mostly holes. The second block starts 5 bytes before the 40 MiB
    // mark and runs across it, which a search that reads in pieces must not miss.
    row("two blocks between holes", {MiB + 100, 40 * MiB - 5}, 64 * MiB, true);
    row("no block", {}, 3 * MiB);
}

void TestCli::blockElsewhere()
{
    QFETCH(QList<qint64>, offsets);
    QFETCH(qint64, size);
    QFETCH(bool, sparse);
    // The glyphs of an unmoved firmware, and their export and show.
    const QByteArray unmoved = savedFirmware(11);
    QVERIFY(writeFile(path(u"unmoved.bin"_s), unmoved));
    QVERIFY(fixtures::writeBmp(path(u"glyphs.bmp"_s), fixtures::patternPicture(StripWidth, StripHeight)));
    const QByteArray block = unmoved.mid(FontBlockOffset, qsizetype(BlockLength));
    // What fw.bin holds, kept in memory for the comparisons below. For a sparse file it starts as
    // zeros, because a hole reads as zeros.
    QByteArray moved = sparse ? QByteArray(size, '\0') : fixtures::firmwareImage(size);
    for (const qint64 offset : offsets)
        moved.replace(offset, block.size(), block);
    if (sparse) {
        QFile file(path(u"fw.bin"_s));
        // resize() gives the file its full length with nothing written yet; the seeks and writes
        // after it fill in the blocks alone and leave the holes around them.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
        for (const qint64 offset : offsets)
            QVERIFY(file.seek(offset) && file.write(block) == block.size());
    } else {
        QVERIFY(writeFile(path(u"fw.bin"_s), moved));
    }

    const Run found = cli({u"find"_s, u"fw.bin"_s});
    // Nothing found is status 1 with the reason on stderr and an empty stdout, and there is no
    // offset to try the other commands with.
    if (offsets.isEmpty()) {
        QCOMPARE(found.exitCode, 1);
        QCOMPARE(QString::fromUtf8(found.err),
                 u"mirolan-cli: в файле fw.bin нет блока глифов: ни в одном "
                 u"месте девять байтов ширины через 73 байта не равны 0x12\n"_s);
        QCOMPARE(found.out, QByteArray());
        return;
    }
    // One line per block, hexadecimal and then decimal: for 3000 it is "0xBB8 3000", the digits in
    // upper case and the prefix not.
    QByteArray lines;
    for (const qint64 offset : offsets)
        lines += "0x" + QByteArray::number(offset, 16).toUpper() + ' ' + QByteArray::number(offset) + '\n';
    QCOMPARE(found.exitCode, 0);
    QCOMPARE(found.err, QByteArray());
    QCOMPARE(found.out, lines);

    // The first block's offset, in lower-case hexadecimal this time, so both cases are read. Where
    // there are two blocks, the commands below work on the first and have to leave the second
    // alone.
    const QString at = u"0x"_s + QString::number(offsets.front(), 16);
    const Run show = cli({u"show"_s, u"--offset"_s, at, u"fw.bin"_s});
    QCOMPARE(show.exitCode, 0);
    QCOMPARE(show.err, QByteArray());
    // The offset changes where the glyphs are read and not what is printed. No warning comes
    // either, since the width bytes are right at that place.
    QCOMPARE(show.out, cli({u"show"_s, u"unmoved.bin"_s}).out);
    // The fixed offset stays the default.
    const Run fixed = cli({u"show"_s, u"fw.bin"_s});
    // In the rows of 3 and 4 MiB the file ends before the fixed place and cannot be read there. In
    // the longer ones something else lies there, so show prints it with its warning.
    if (size < FontBlockEnd)
        QVERIFY(fixed.exitCode == 1 && fixed.err.contains("файл слишком короткий для блока глифов"));
    else
        QVERIFY(fixed.exitCode == 0 && fixed.err.contains("не похож на прошивку C2"));

    // Here the offset is given in decimal and joined by "=", the other way of writing what show
    // was given above.
    QCOMPARE(
        cli({u"export"_s, u"--offset="_s + QString::number(offsets.front()), u"fw.bin"_s, u"moved.bmp"_s})
            .exitCode,
        0);
    QCOMPARE(cli({u"export"_s, u"unmoved.bin"_s, u"unmoved.bmp"_s}).exitCode, 0);
    QCOMPARE(readFile(path(u"moved.bmp"_s)), readFile(path(u"unmoved.bmp"_s)));

    // Without --offset, import refuses the file as unlike the firmware.
    QCOMPARE(cli({u"import"_s, u"fw.bin"_s, u"glyphs.bmp"_s}).exitCode, 1);
    // Refused whether for its length or for its width bytes, and unchanged, so it is still fit for
    // the import with an offset.
    QCOMPARE(readFile(path(u"fw.bin"_s)), moved);
    const Run imported = cli({u"import"_s, u"fw.bin"_s, u"glyphs.bmp"_s, u"--offset"_s, at});
    QCOMPARE(imported.exitCode, 0);
    QCOMPARE(cli({u"import"_s, u"unmoved.bin"_s, u"glyphs.bmp"_s}).exitCode, 0);
    // The expected file takes its first block from unmoved.bin, which has just had the same
    // picture imported at the fixed offset. All other bytes stay as they were built, a second
    // block included.
    moved.replace(offsets.front(), block.size(),
                  readFile(path(u"unmoved.bin"_s)).mid(FontBlockOffset, block.size()));
    QVERIFY(readFile(path(u"fw.bin"_s)) == moved);
}

// The test program's main(), with an application object made before the tests run, which TForm1
// needs as a widget. The .moc file is included at the end because the class with Q_OBJECT is
// defined in this source and not in a header.
QTEST_MAIN(TestCli)
#include "tst_cli.moc"
