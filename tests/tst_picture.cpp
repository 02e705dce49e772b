/*
 * Checks picture export and import through real files and in-memory bytes. A strip saved as BMP
 * must load back pixel for pixel, and BMP, PNG and PNM data of many depths must decode to the
 * expected pixels. Most tests pair a table of encoded bytes with a slot that decodes them; bad or
 * truncated data must instead end in engine::Error. Files on disk live in a directory renewed
 * before each test, and the write fault that one test sets is lifted after each.
 */
#include "core/GlyphStrip.h"
#include "engine/Picture.h"
#include "io/FileIo.h"
#include "io/Picture.h"
#include "support/BadPictures.h"
#include "support/BmpFiles.h"
#include "support/Fixtures.h"
#include "support/IoFaults.h"
#include "support/PlainIo.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <optional>

using namespace mirolan;
using namespace Qt::StringLiterals;
using fixtures::patternPicture;
using fixtures::readFile;
using fixtures::writeFile;

namespace {

// The bit count lies 14 bytes into the info header, which follows the 14-byte file header: offset
// 28, little-endian.
int bmpBitCount(const QByteArray &bmp)
{
    return qFromLittleEndian<quint16>(bmp.constData() + 28);
}

// A strip as an edit leaves it: ink, white, and a colour an import brought in.
QImage editedStrip()
{
    // The near-black pixel in the last corner differs from ink by one level a channel, so an
    // export or import that snapped colours to two would fail the comparison.
    QImage strip = patternPicture(StripWidth, StripHeight);
    strip.setPixel(5, 5, qRgb(12, 200, 77));
    strip.setPixel(179, 31, qRgb(1, 1, 1));
    return strip;
}

// An 8-bit picture with a palette too large for Qt to write it in 4 bits.
QImage greyIndexed(const QImage &picture)
{
    // Each index equals its grey level, so black becomes index 0 and white index 255.
    QList<QRgb> greys;
    for (int i = 0; i < 256; ++i)
        greys.append(qRgb(i, i, i));
    return picture.convertToFormat(QImage::Format_Indexed8, greys);
}

// A BMP of 6 x 3 pixels at 8 bits or 4, palette entry 0 ink and 1 grey, from
// a hand-written run-length stream.
QByteArray rleBmp(bool rle4, const QByteArray &stream)
{
    // Lets bmpFile build a valid header and palette, then cuts its pixel data away: 14 + 40 + 8 =
    // 62 bytes keep the file header, the info header and two palette entries of 4 bytes. The given
    // stream follows, and its length goes into the image size field at offset 34.
    fixtures::BmpKind kind{rle4 ? 4 : 8, rle4 ? fixtures::BmpKind::Rle4 : fixtures::BmpKind::Rle8};
    kind.palette = {Ink, fixtures::Grey};
    QImage picture(6, 3, PixelFormat);
    picture.fill(Ink);
    QByteArray bytes = fixtures::bmpFile(picture, kind);
    bytes.truncate(14 + 40 + 8);
    bytes += stream;
    fixtures::putLe32(bytes, 34, quint32(stream.size()));
    return bytes;
}

// A 6 x 3 picture, background where `ink` has a space, ink at 'I' and grey at 'g'.
QImage picture6x3(const char *rows)
{
    // The 18 characters are the three rows from the top down, so the pixel (x, y) is character y *
    // 6 + x.
    QImage picture(6, 3, PixelFormat);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            picture.setPixel(x, y,
                             rows[y * 6 + x] == 'I'   ? Ink
                             : rows[y * 6 + x] == 'g' ? fixtures::Grey
                                                      : Background);
    return picture;
}

} // namespace

class TestPicture : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test and every row. Replacing the optional's value deletes
    // the previous directory with its files, so no row sees what another one wrote.
    void init()
    {
        mDir.emplace();
        QVERIFY(mDir->isValid());
    }
    // -1 lifts the write limit. It is done here, not in the test that sets it, because a failing
    // check returns from that test early.
    void cleanup() { io::testing::failWritesAfter(-1); }

    void exportThenImport();
    void exportReplacesFile();
    void failedExportKeepsOldFile_data();
    void failedExportKeepsOldFile();
    void kinds_data();
    void kinds();
    void otherFormats_data();
    void otherFormats();
    void deepSamples_data();
    void deepSamples();
    void everySixteenBitSample();
    void rleGapsAreBackground_data();
    void rleGapsAreBackground();
    void refused_data();
    void refused();
    void everyCutRefused_data();
    void everyCutRefused();
    void missingFile();

private:
    std::optional<QTemporaryDir> mDir;  // a fresh one for every test
};

void TestPicture::exportThenImport()
{
    const QString path = mDir->filePath(QStringLiteral("glyphs.bmp"));
    const QImage strip = editedStrip();
    io::saveStripBmp(fixtures::local(path), engineImage(strip));

    const QByteArray bytes = readFile(path);
    QCOMPARE(bytes.left(2), QByteArray("BM"));
    QCOMPARE(bmpBitCount(bytes), 24);
    const QImage back = toQImage(io::loadPicture(fixtures::local(path)));
    QCOMPARE(back.format(), PixelFormat);
    QCOMPARE(back, strip);
}

void TestPicture::exportReplacesFile()
{
    const QString path = mDir->filePath(QStringLiteral("old.bmp"));
    QVERIFY(writeFile(path, QByteArray(100000, 'x')));
    io::saveStripBmp(fixtures::local(path), engineImage(editedStrip()));
    QCOMPARE(toQImage(io::loadPicture(fixtures::local(path))), editedStrip());
    // The new file is 54 + 17280 = 17334 bytes, far shorter than the 100000 it replaces, so a
    // leftover tail would show. A row of 180 * 3 = 540 bytes is a multiple of 4 and needs no
    // padding.
    QCOMPARE(QFileInfo(path).size(), 54 + 180 * 3 * 32);
}

void TestPicture::failedExportKeepsOldFile_data()
{
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<QString>("name");
    QTest::newRow("disk fills up") << true << QStringLiteral("old.bmp");
    QTest::newRow("target is a directory") << false << QStringLiteral("dir.bmp");
}

void TestPicture::failedExportKeepsOldFile()
{
    QFETCH(bool, diskFull);
    QFETCH(QString, name);
    const QString path = mDir->filePath(name);
    const QByteArray old(5000, 'o');
    if (diskFull) {
        QVERIFY(writeFile(path, old));
        // The export needs 17334 bytes, so the writes fail partway through, after the file has
        // been begun.
        io::testing::failWritesAfter(1000);
    } else {
        QVERIFY(QDir(mDir->path()).mkdir(name));
    }

    try {
        io::saveStripBmp(fixtures::local(path), engineImage(editedStrip()));
        QFAIL("the export did not fail");
    } catch (const engine::Error &error) {
        // The message has to name the path the user chose, not that of some intermediate file.
        QVERIFY2(messageOf(error).contains(QDir::toNativeSeparators(path)), qPrintable(messageOf(error)));
    }
    if (diskFull)
        QCOMPARE(readFile(path), old);
    else
        QVERIFY(QFileInfo(path).isDir());
    // Files are counted without directories: the old picture alone in the first case, none in the
    // second. A partly written file left under a visible name would raise the count.
    QCOMPARE(QDir(mDir->path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), diskFull ? 1 : 0);
}

void TestPicture::kinds_data()
{
    QTest::addColumn<QByteArray>("bmp");
    QTest::addColumn<bool>("exactColours");  // or only ink where ink is

    // Widths and heights that need row padding at every depth.
    const QImage picture = patternPicture(181, 33);
    for (const fixtures::NamedBmpKind &named : fixtures::everyBmpKind())
        QTest::newRow(named.name) << fixtures::bmpFile(picture, named.kind) << true;
    // And as Qt writes them.
    QTest::newRow("1-bit by Qt") << fixtures::encodedPicture(picture.convertToFormat(QImage::Format_Mono),
                                                             "bmp")
                                 << true;
    QTest::newRow("8-bit by Qt") << fixtures::encodedPicture(greyIndexed(picture), "bmp") << true;
    QTest::newRow("24-bit by Qt") << fixtures::encodedPicture(picture, "bmp") << true;
    // Transparency: what is not covered is background; a picture wholly
    // transparent is taken as opaque.
    QImage clear = picture.convertToFormat(QImage::Format_ARGB32);
    // The background is black too, and just its alpha of 0 or 1 sets it apart from ink. Over white
    // it shows as 255 or 254, so this row can compare ink but not exact colours.
    for (int y = 0; y < clear.height(); ++y)
        for (int x = 0; x < clear.width(); ++x)
            clear.setPixel(
                x, y, isInk(clear.pixel(x, y)) ? qRgba(0, 0, 0, 255) : qRgba(0, 0, 0, x % 2 == 0 ? 0 : 1));
    QTest::newRow("PNG, transparent background") << fixtures::encodedPicture(clear, "png") << false;
    fixtures::BmpKind noAlpha{32, fixtures::BmpKind::Bitfields, 108};
    noAlpha.masks = {0xff0000, 0xff00, 0xff, 0xff000000};
    QByteArray zeroAlpha = fixtures::bmpFile(picture, noAlpha);
    // Pixels start at 14 + 108 = 122, and the alpha mask selects the top byte of each
    // little-endian word, hence the 3. With all of them 0 the BMP must still load in its full
    // colours, whereas a PNG with alpha 0 everywhere loads as background, as otherFormats_data
    // expects.
    for (qsizetype at = 14 + 108 + 3; at < zeroAlpha.size(); at += 4)
        zeroAlpha[at] = 0;
    QTest::newRow("32-bit with an alpha mask, alpha all 0") << zeroAlpha << true;
}

void TestPicture::kinds()
{
    QFETCH(QByteArray, bmp);
    QFETCH(bool, exactColours);
    // The name ends in .bmp even for the row that holds a PNG, so the format has to be recognised
    // from the content.
    const QString path = mDir->filePath(QStringLiteral("kind.bmp"));
    QVERIFY(writeFile(path, bmp));

    QImage loaded;
    try {
        // The exception is caught here so that a refused file fails its row with the loader's own
        // message.
        loaded = toQImage(io::loadPicture(fixtures::local(path)));
    } catch (const engine::Error &error) {
        QFAIL(qPrintable(messageOf(error)));
    }
    QCOMPARE(loaded.format(), PixelFormat);
    const QImage expected = patternPicture(181, 33);
    QCOMPARE(loaded.size(), expected.size());
    if (exactColours) {
        QCOMPARE(loaded, expected);
    } else {
        // Ink must be ink and everything else must not be; the exact shade of the background is
        // left open.
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                QCOMPARE(isInk(loaded.pixel(x, y)), isInk(expected.pixel(x, y)));
    }
}

void TestPicture::otherFormats_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QImage>("expected");

    const QImage picture = patternPicture(181, 33);
    const auto png = [](const QImage &image) { return fixtures::encodedPicture(image, "png"); };
    QTest::newRow("PNG, 24-bit") << png(picture) << picture;
    QTest::newRow("PNG, 1-bit") << png(picture.convertToFormat(QImage::Format_Mono)) << picture;
    QTest::newRow("PNG, 8-bit palette") << png(greyIndexed(picture)) << picture;
    QTest::newRow("PNG, 8-bit grey") << png(picture.convertToFormat(QImage::Format_Grayscale8)) << picture;
    QTest::newRow("PNG, 16-bit grey") << png(picture.convertToFormat(QImage::Format_Grayscale16)) << picture;
    QTest::newRow("PNG, 16-bit RGBA") << png(picture.convertToFormat(QImage::Format_RGBA64)) << picture;
    // Palettes of every depth, each index looked up by the reader itself, and
    // the seven passes of an interlaced one put together.
    const auto inkIndex = [&picture](int x, int y) { return isInk(picture.pixel(x, y)) ? 1 : 0; };
    for (const int depth : {1, 2, 4, 8})
        QTest::newRow(qPrintable(u"PNG, %1-bit palette of two"_s.arg(depth)))
            << fixtures::palettePng(picture.width(), picture.height(), depth, 2, inkIndex) << picture;
    QTest::newRow("PNG, 2-bit palette, interlaced")
        << fixtures::palettePng(picture.width(), picture.height(), 2, 3, inkIndex, true) << picture;
    // Transparent pixels are background whatever colour is kept behind them,
    // even where no pixel is covered at all.
    QImage clear(picture.size(), QImage::Format_ARGB32);
    clear.fill(qRgba(0, 0, 0, 0));
    QImage blank(picture.size(), PixelFormat);
    blank.fill(Background);
    QTest::newRow("PNG, transparent black everywhere") << png(clear) << blank;
    // Black with an alpha of 128 over white leaves 255 - 128 = 127 on each channel, the grey that
    // the next line fills in.
    clear.fill(qRgba(0, 0, 0, 128));
    blank.fill(qRgb(127, 127, 127));
    QTest::newRow("PNG, black half covering") << png(clear) << blank;
    blank.fill(Background);
    // The two alpha bytes belong to the palette entries: background stays opaque and ink becomes
    // fully transparent, so a blank picture is expected. The explicit length keeps the zero byte
    // in the array.
    QTest::newRow("PNG, palette whose black is transparent") << fixtures::palettePng(
        picture.width(), picture.height(), 8, 2, inkIndex, false, QByteArray("\xff\0", 2))
                                                             << blank;
    QTest::newRow("raw PBM") << fixtures::encodedPicture(picture, "pbm") << picture;
    QTest::newRow("raw PGM") << fixtures::encodedPicture(picture, "pgm") << picture;
    QTest::newRow("raw PPM") << fixtures::encodedPicture(picture, "ppm") << picture;
    QTest::newRow("plain PBM") << fixtures::plainPnm(picture, '1') << picture;
    const QByteArray pbm = fixtures::plainPnm(picture, '1');
    const qsizetype pixelsAt = pbm.indexOf('\n', pbm.indexOf("\n", 3) + 1) + 1;  // after the size's line
    // In a plain PBM each digit is a whole sample, so the spaces between them may go. The header
    // keeps its own, which separate width from height.
    QTest::newRow("plain PBM, digits run together")
        << pbm.left(pixelsAt) + pbm.mid(pixelsAt).replace(' ', QByteArray()) << picture;
    QTest::newRow("plain PGM") << fixtures::plainPnm(picture, '2') << picture;
    QTest::newRow("plain PPM") << fixtures::plainPnm(picture, '3') << picture;
}

void TestPicture::otherFormats()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QImage, expected);
    const QString path = mDir->filePath(QStringLiteral("picture.bmp"));
    QVERIFY(writeFile(path, bytes));
    try {
        const QImage loaded = toQImage(io::loadPicture(fixtures::local(path)));
        QCOMPARE(loaded.format(), PixelFormat);
        QCOMPARE(loaded, expected);
    } catch (const engine::Error &error) {
        QFAIL(qPrintable(messageOf(error)));
    }
}

void TestPicture::deepSamples_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("levels");  // the grey each pixel of the one row shows

    // Every format's samples become bytes by round(v * 255 / max), halves up:
    // of 16 bits, 128 is ink and 129 is not, 65406 is 254 and 65407 white.
    const QList<quint16> samples = {128, 129, 65406, 65407};
    const QList<int> levels = {0, 1, 254, 255};
    // Builds a PNG one row high with a pixel for each sample; the callback stores the sample in
    // whatever way the format needs.
    const auto picture = [&](QImage::Format format, const auto &pixel) {
        QImage image(int(samples.size()), 1, format);
        for (int x = 0; x < image.width(); ++x)
            pixel(image, x, samples[x]);
        return fixtures::encodedPicture(image, "png");
    };
    const QByteArray grey = picture(QImage::Format_Grayscale16, [](QImage &image, int x, quint16 v) {
        reinterpret_cast<quint16 *>(image.scanLine(0))[x] = v;
    });
    const QByteArray colour = picture(QImage::Format_RGBX64, [](QImage &image, int x, quint16 v) {
        image.setPixelColor(x, 0, QColor::fromRgba64(v, v, v));
    });
    // Black, its 16-bit alpha at the samples: opaque enough is ink, and a
    // level of alpha a shows 255 - a.
    const QByteArray alpha = picture(QImage::Format_RGBA64, [](QImage &image, int x, quint16 v) {
        image.setPixelColor(x, 0, QColor::fromRgba64(0, 0, 0, v));
    });
    // The files are what they claim: 16 bits a sample, grey, RGB and RGBA.
    for (const auto &[png, type] : {std::pair{grey, 0}, {colour, 2}, {alpha, 6}}) {
        QCOMPARE(int(png[24]), 16);
        QCOMPARE(int(png[25]), type);
    }
    QTest::newRow("PNG, 16-bit grey") << grey << levels;
    QTest::newRow("PNG, 16-bit colour") << colour << levels;
    QTest::newRow("PNG, 16-bit alpha") << alpha << QList<int>{255, 254, 1, 0};

    QByteArray pgm("P5 4 1 65535\n"), ppm("P6 4 1 65535\n");
    for (const quint16 v : samples) {
        // Raw PNM stores a sample in two bytes, high byte first, once the largest value exceeds
        // 255.
        const QByteArray be = QByteArray(1, char(v >> 8)) + char(v & 0xff);
        pgm += be;
        ppm += be + be + be;
    }
    QTest::newRow("PGM, 16-bit") << pgm << levels;
    QTest::newRow("PPM, 16-bit") << ppm << levels;
    // A largest value that is neither 255 nor 65535 needs real scaling: 1 * 255 / 300 = 0.85 gives
    // 1, and 299 * 255 / 300 = 254.15 gives 254.
    QTest::newRow("PGM, largest value 300")
        << QByteArray("P2 3 1 300 1 299 300\n") << QList<int>{1, 254, 255};
    QTest::newRow("PPM, largest value 300")
        << QByteArray("P3 3 1 300 1 1 1 299 299 299 300 300 300\n") << QList<int>{1, 254, 255};

    // Channels of 10 bits: 2 is 0, 3 is 1, 1020 is 254 and 1021 is 255.
    fixtures::BmpKind tenBits{32, fixtures::BmpKind::Bitfields, 108};
    tenBits.masks = {0x3ff00000, 0x000ffc00, 0x000003ff, 0xc0000000};
    QByteArray bmp = fixtures::bmpFile(QImage(4, 1, PixelFormat), tenBits);
    const qsizetype pixelsAt = 14 + 108;
    const quint32 tens[] = {2, 3, 1020, 1021};
    // The word holds alpha in its top 2 bits, then red, green and blue with 10 bits each. Alpha is
    // full and the three channels are equal, so the pixel shows as a grey.
    for (int x = 0; x < 4; ++x)
        fixtures::putLe32(bmp, pixelsAt + 4 * x, 0xc0000000u | tens[x] << 20 | tens[x] << 10 | tens[x]);
    QTest::newRow("BMP, 10-bit channels") << bmp << levels;
    // Alpha of 2 bits, all set: opaque.
    QByteArray twoBitAlpha = bmp;
    // The first pixel is black with alpha 3 of 3 and stays 0. The others have alpha 1 of 3, which
    // is 85 of 255, and show 255 - 85 = 170.
    for (int x = 0; x < 4; ++x)
        fixtures::putLe32(twoBitAlpha, pixelsAt + 4 * x, x == 0 ? 0xc0000000u : 0x40000000u);
    QTest::newRow("BMP, 2-bit alpha") << twoBitAlpha << QList<int>{0, 170, 170, 170};
}

void TestPicture::deepSamples()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, levels);
    try {
        const QImage loaded = toQImage(io::decodePicture(fixtures::bytesOf(bytes), "deep"));
        // Checked before the loop, which uses the loaded width to index the expected levels.
        QCOMPARE(loaded.width(), levels.size());
        for (int x = 0; x < loaded.width(); ++x)
            QCOMPARE(loaded.pixel(x, 0), qRgb(levels[x], levels[x], levels[x]));
    } catch (const engine::Error &error) {
        QFAIL(qPrintable(messageOf(error)));
    }
}

// libpng scales PNG's 16-bit samples itself: each of the 65536 values, as
// grey and as alpha, must give the byte of the engine's one rule.
void TestPicture::everySixteenBitSample()
{
    // 256 x 256 pixels hold each 16-bit value once: v is at x = v % 256, y = v / 256. The alpha
    // picture is black throughout, so its level shows inverted, as 255 minus the byte.
    QImage grey(256, 256, QImage::Format_Grayscale16), alpha(256, 256, QImage::Format_RGBA64);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const auto v = quint16(y * 256 + x);
            reinterpret_cast<quint16 *>(grey.scanLine(y))[x] = v;
            alpha.setPixelColor(x, y, QColor::fromRgba64(0, 0, 0, v));
        }
    }
    try {
        const QImage greyRead =
            toQImage(io::decodePicture(fixtures::bytesOf(fixtures::encodedPicture(grey, "png")), "grey.png"));
        const QImage alphaRead = toQImage(
            io::decodePicture(fixtures::bytesOf(fixtures::encodedPicture(alpha, "png")), "alpha.png"));
        for (int v = 0; v < 65536; ++v) {
            // The expected byte comes from the engine itself, so this test shows that both ways of
            // scaling agree; deepSamples pins the rule to fixed numbers.
            const int level = engine::sampleToByte(std::uint32_t(v), 0xffff);
            if (greyRead.pixel(v % 256, v / 256) != qRgb(level, level, level)
                || alphaRead.pixel(v % 256, v / 256) != qRgb(255 - level, 255 - level, 255 - level))
                QFAIL(qPrintable(u"the sample %1 is not %2"_s.arg(v).arg(level)));
        }
    } catch (const engine::Error &error) {
        QFAIL(qPrintable(messageOf(error)));
    }
}

void TestPicture::rleGapsAreBackground_data()
{
    QTest::addColumn<QByteArray>("bmp");
    QTest::addColumn<QImage>("expected");

    // Stream rows go bottom-up; palette entry 0 is ink, so a pixel left to
    // entry 0 would show as ink.
    const QByteArray eol("\0\0", 2), eob("\0\1", 2);
    QTest::newRow("RLE8, lines ended early") << rleBmp(
        false, QByteArray("\2\1", 2) + eol + QByteArray("\1\0", 2) + eol + QByteArray("\6\1", 2) + eob)
                                             << picture6x3("gggggg"
                                                           "I     "
                                                           "gg    ");
    // One ink pixel leaves the position at x = 1 of the bottom row. The jump of 3 right and 1 up
    // leads to x = 4 of the middle row, where a grey and an ink pixel follow; everything skipped
    // is background.
    QTest::newRow("RLE8, a jump") << rleBmp(false, QByteArray("\1\0", 2) + QByteArray("\0\2\3\1", 4)
                                                       + QByteArray("\1\1\1\0", 4) + eob)
                                  << picture6x3("      "
                                                "    gI"
                                                "I     ");
    // 0 3 announces three literal pixels, followed by a padding byte to make their number even.
    // That byte is not zero, so a decoder that failed to skip it would go wrong on the run of
    // three ink pixels that follows.
    QTest::newRow("RLE8, three pixels one by one, padded")
        << rleBmp(false, QByteArray("\0\3\1\0\1\xee", 6) + QByteArray("\3\0", 2) + eob)
        << picture6x3("      "
                      "      "
                      "gIgIII");
    QTest::newRow("RLE8, bitmap ended early") << rleBmp(false, QByteArray("\3\0", 2) + eob)
                                              << picture6x3("      "
                                                            "      "
                                                            "III   ");
    // The jump skips the bottom row and one pixel. Three literal pixels take the half-bytes 0, 1,
    // 0, and the fourth is unused. After the line end, a run of 5 alternates between the two
    // halves of its byte, 0 and 1, giving IgIgI.
    QTest::newRow("RLE4, a jump and pixels one by one") << rleBmp(
        true, QByteArray("\0\2\1\1", 4) + QByteArray("\0\3\1\0", 4) + eol + QByteArray("\5\1", 2) + eob)
                                                        << picture6x3("IgIgI "
                                                                      " IgI  "
                                                                      "      ");
}

void TestPicture::rleGapsAreBackground()
{
    QFETCH(QByteArray, bmp);
    QFETCH(QImage, expected);
    try {
        QCOMPARE(toQImage(io::decodePicture(fixtures::bytesOf(bmp), "gaps.bmp")), expected);
    } catch (const engine::Error &error) {
        QFAIL(qPrintable(messageOf(error)));
    }
}

void TestPicture::refused_data()
{
    QTest::addColumn<fixtures::BadPicture>("bad");

    for (const fixtures::BadPicture &bad : fixtures::badPictures())
        QTest::newRow(qPrintable(bad.name)) << bad;

    const QImage strip = patternPicture(StripWidth, StripHeight);
    const QByteArray rle8 = fixtures::bmpFile(strip, {8, fixtures::BmpKind::Rle8});
    // The palette of this file has three entries of 4 bytes, so the stream starts at 66 and index
    // 3 is the first one past the palette.
    const qsizetype streamAt = 14 + 40 + 12;
    const QString outside = QStringLiteral("за пределы рисунка");
    // Each stream oversteps a limit of the 180 x 32 strip by as little as it can: a run of 0xb5 =
    // 181 pixels, a jump up by 0x20 = 32 rows when the last row is 31, a jump right by 0xb4 = 180
    // when the last column is 179. For the rows past the top, the end mark is cut off and a
    // further line with one pixel is added.
    const QList<fixtures::BadPicture> rle = {
        {u"RLE8 run past the end of its line"_s,
         rle8.left(streamAt) + QByteArray("\xb5\1", 2) + rle8.mid(streamAt), outside},
        {u"RLE8 jump above the picture"_s, rle8.left(streamAt) + QByteArray("\0\2\0\x20\0\1", 6), outside},
        {u"RLE8 jump past the line"_s, rle8.left(streamAt) + QByteArray("\0\2\xb4\0\0\1", 6), outside},
        {u"RLE8 rows past the top"_s, rle8.chopped(2) + QByteArray("\0\0\1\1\0\1", 6), outside},
        {u"RLE8 index past its palette"_s, rle8.left(streamAt) + QByteArray("\1\3", 2) + rle8.mid(streamAt),
         u"вне палитры"_s},
    };
    for (const fixtures::BadPicture &bad : rle)
        QTest::newRow(qPrintable(bad.name)) << bad;
}

void TestPicture::refused()
{
    QFETCH(fixtures::BadPicture, bad);
    const QString path = mDir->filePath(QStringLiteral("bad.bmp"));
    QVERIFY(fixtures::writeBadPicture(path, bad));
    try {
        const QImage accepted = toQImage(io::loadPicture(fixtures::local(path)));
        QFAIL(qPrintable(QStringLiteral("the picture was accepted: %1 x %2")
                             .arg(accepted.width())
                             .arg(accepted.height())));
    } catch (const engine::Error &error) {
        const QString message = messageOf(error);
        // The message must open with the path, give the reason the row expects, and stay on a
        // single line.
        QVERIFY2(message.startsWith(QStringLiteral("Не удалось загрузить рисунок ")
                                    + QDir::toNativeSeparators(path) + u": "_s),
                 qPrintable(message));
        QVERIFY2(message.contains(bad.reason), qPrintable(message));
        QVERIFY2(!message.contains(u'\n'), qPrintable(message));
    }
}

void TestPicture::everyCutRefused_data()
{
    QTest::addColumn<QByteArray>("whole");
    const QImage strip = patternPicture(StripWidth, StripHeight);
    QTest::newRow("RLE4") << fixtures::bmpFile(strip, {4, fixtures::BmpKind::Rle4});
    QTest::newRow("RLE8") << fixtures::bmpFile(strip, {8, fixtures::BmpKind::Rle8});
    QTest::newRow("8-bit") << fixtures::bmpFile(strip, {8});
    // Rows 181 pixels wide end in padding, so some cuts remove nothing but padding bytes. Those
    // are refused as well, although no pixel is lost.
    QTest::newRow("1-bit, 181 wide") << fixtures::bmpFile(
        patternPicture(181, 3), {1, fixtures::BmpKind::Plain, 40, false, {Ink, Background}});
    QTest::newRow("24-bit, 181 wide") << fixtures::bmpFile(patternPicture(181, 3), {24});
    QTest::newRow("PNG") << fixtures::encodedPicture(strip, "png");
    QTest::newRow("raw PPM") << fixtures::encodedPicture(patternPicture(20, 3), "ppm");
    QTest::newRow("plain PGM") << fixtures::plainPnm(patternPicture(20, 3), '2');
}

// Each file cut at every byte: refused, never half a picture.
void TestPicture::everyCutRefused()
{
    QFETCH(QByteArray, whole);
    // The whole file must decode first; otherwise the refusals below would prove nothing about the
    // cuts.
    QVERIFY(!io::decodePicture(fixtures::bytesOf(whole), "whole").isEmpty());
    // Runs from the empty file to one that lacks just its last byte.
    for (qsizetype length = 0; length < whole.size(); ++length) {
        try {
            io::decodePicture(fixtures::bytesOf(whole.first(length)), "cut");
            QFAIL(qPrintable(
                QStringLiteral("cut at %1 of %2 bytes was accepted").arg(length).arg(whole.size())));
        } catch (const engine::Error &) {
        }
    }
}

void TestPicture::missingFile()
{
    const QString path = mDir->filePath(QStringLiteral("nowhere.bmp"));
    try {
        io::loadPicture(fixtures::local(path));
        QFAIL("a missing picture was loaded");
    } catch (const engine::Error &error) {
        // The failure to open has to be reported as an engine::Error that names the file.
        QVERIFY2(messageOf(error).contains(QDir::toNativeSeparators(path)), qPrintable(messageOf(error)));
    }
}

// No GUI application is created: loading and saving images needs none, in contrast to a test that
// draws text with a font.
QTEST_GUILESS_MAIN(TestPicture)
#include "tst_picture.moc"
