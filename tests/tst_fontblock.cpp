/*
 * Checks the conversion between the glyph block of a firmware image and the 180 by 32 pixel strip,
 * in both directions, along with patching a block into an image and parsing binary text. Decoding
 * and encoding are each compared with a slow version that works on strings of digits, and with
 * single bytes whose pixels are worked out by hand. Random glyphs use fixed seeds, so a failure
 * repeats. The refusal tests expect an Error, and where an image or strip was passed in to be
 * changed, they also check that it was left untouched.
 */
#include "core/Error.h"
#include "core/FontBlock.h"
#include "core/GlyphStrip.h"
#include "support/Fixtures.h"

#include <QtTest>

#include <utility>

using namespace mirolan;
using namespace Qt::StringLiterals;

namespace {

// The decoding as the firmware's format describes it, walking a text of binary
// digits: an oracle independent of the bit arithmetic under test.
QImage decodeByDigitText(const QByteArray &image)
{
    QImage strip = newStrip();
    for (int k = 0; k < GlyphCount; ++k) {
        QString digits;
        // Each byte gives eight digits, highest bit first. Without the padding 0x05 would become
        // 101 and every later digit would land on the wrong pixel.
        for (qsizetype b = 0; b < GlyphBytes; ++b)
            digits += QString::number(quint8(image[fixtures::recordByte(k, b)]), 2).rightJustified(8, u'0');
        int i = 0;
        for (int p = 0; p < 4; ++p) {
            for (int x = 18 * k; x < 18 * k + 18; ++x) {
                // The first digit of a byte is bit 7, the bottom row of the page, so rows run
                // downwards in number. With 0x05 in page 1 the digits 00000101 go to rows 15 to 8,
                // and ink falls on rows 10 and 8.
                for (int row = 8 * p + 7; row >= 8 * p; --row, ++i) {
                    if (digits[i] == u'1')
                        strip.setPixel(x, row, Ink);
                }
            }
        }
    }
    return strip;
}

// The encoding of one glyph through its digit text and BinToInt.
GlyphCode encodeByDigitText(const QImage &strip, int n)
{
    QString digits;
    // Here n counts glyphs from 1, as CreateCode does, while the decoding above counts from 0.
    // Glyph 5 starts at column 72.
    const int x0 = 18 * (n - 1);
    for (int p = 0; p < 4; ++p)
        for (int c = 0; c < 18; ++c)
            for (int r = 8 * p + 7; r >= 8 * p; --r)
                digits += strip.pixel(x0 + c, r) == qRgb(0, 0, 0) ? u'1' : u'0';
    GlyphCode code{};
    for (int g = 0; g < GlyphBytes; ++g)
        code[g] = std::uint8_t(BinToInt(QStringView(digits).mid(8 * g, 8)) & 0xff);
    return code;
}

// Collects the ink row by row, left to right. The expected lists are compared in order, so they
// must be written in the same order.
QList<QPoint> inkPixels(const QImage &strip)
{
    QList<QPoint> ink;
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            if (isInk(strip.pixel(x, y)))
                ink.append({x, y});
    return ink;
}

QByteArray bitmapBytes(const QByteArray &image, int glyph)
{
    return image.mid(fixtures::recordByte(glyph, 0), GlyphBytes);
}

} // namespace

class TestFontBlock : public QObject
{
    Q_OBJECT

private slots:
    void layout();
    void decodeRecord_data();
    void decodeRecord();
    void decodeMatchesDigitWalk();
    void decodePaintsInkOnly();
    void decodeRefusesShortImage_data();
    void decodeRefusesShortImage();
    void roundTrip();
    void encodeCountsOnlyPureBlack_data();
    void encodeCountsOnlyPureBlack();
    void encodeMatchesDigitText();
    void patchKeepsEveryOtherByte();
    void patchImageLength_data();
    void patchImageLength();
    void patchRefusesBlockOfWrongLength_data();
    void patchRefusesBlockOfWrongLength();
    void codeRefusesGlyphOutsideTheStrip_data();
    void codeRefusesGlyphOutsideTheStrip();
    void binToInt_data();
    void binToInt();
};

// Ten records of 73 bytes less the last width byte give 729 bytes, and 9237973 + 729 = 9238702.
// The last record starts 9 * 73 = 657 bytes into the block, at 0x8CF866.
void TestFontBlock::layout()
{
    QCOMPARE(FontBlockOffset, 9237973);
    QCOMPARE(FontBlockEnd, 9238702);
    QCOMPARE(FontBlockEnd, 0x8CF8AE);
    QCOMPARE(BlockLength, 729);
    QCOMPARE(FontBlockOffset + 9 * GlyphStride, 0x8CF866);
}

// A byte of -1 fills the whole 72-byte bitmap with the value; otherwise one byte is set. Byte 18 *
// 3 + 9 = 63 of glyph 9 is page 3, column 9, and its bit 7 is the pixel (171, 31).
void TestFontBlock::decodeRecord_data()
{
    QTest::addColumn<int>("glyph");
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("value");
    QTest::addColumn<QList<QPoint>>("ink");

    QTest::newRow("all 0x00: empty cell") << 3 << -1 << 0x00 << QList<QPoint>{};
    QList<QPoint> solid;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 18; ++x)
            solid.append({18 * 5 + x, y});
    QTest::newRow("all 0xFF: solid cell") << 5 << -1 << 0xff << solid;
    QTest::newRow("0x01 page 0 col 0: top row") << 0 << 0 << 0x01 << QList<QPoint>{{0, 0}};
    QTest::newRow("0x80 page 0 col 17: bottom row") << 0 << 17 << 0x80 << QList<QPoint>{{17, 7}};
    QTest::newRow("0x01 page 2 col 4") << 7 << 18 * 2 + 4 << 0x01 << QList<QPoint>{{18 * 7 + 4, 16}};
    QTest::newRow("0x80 page 3 col 9") << 9 << 18 * 3 + 9 << 0x80 << QList<QPoint>{{18 * 9 + 9, 31}};
    QTest::newRow("0x05 page 1 col 0") << 2 << 18 << 0x05 << QList<QPoint>{{36, 8}, {36, 10}};
}

void TestFontBlock::decodeRecord()
{
    QFETCH(int, glyph);
    QFETCH(int, byte);
    QFETCH(int, value);
    QFETCH(QList<QPoint>, ink);

    // The image has to reach past the block: for glyph 9 the width byte written below lies at
    // block offset 9 * 73 + 72 = 729, just after the block's end.
    QByteArray image = fixtures::firmwareImage();
    // Clears the fixture's own bytes so that any ink found comes from the bytes set below.
    image.replace(FontBlockOffset, BlockLength, QByteArray(BlockLength, '\0'));
    if (byte < 0)
        image.replace(fixtures::recordByte(glyph, 0), GlyphBytes, QByteArray(GlyphBytes, char(value)));
    else
        image[fixtures::recordByte(glyph, byte)] = char(value);
    // A width byte with bits set must not paint anything.
    image[fixtures::recordByte(glyph, GlyphBytes)] = char(0xff);

    QImage strip = newStrip();
    DecodeFontBlock(image, strip);
    QCOMPARE(inkPixels(strip), ink);
}

void TestFontBlock::decodeMatchesDigitWalk()
{
    QByteArray image = fixtures::firmwareImage();
    fixtures::fillRandomGlyphs(image, 7);
    QImage strip = newStrip();
    DecodeFontBlock(image, strip);
    QCOMPARE(strip, decodeByDigitText(image));
}

void TestFontBlock::decodePaintsInkOnly()
{
    QByteArray image = fixtures::firmwareImage();
    image.replace(FontBlockOffset, BlockLength, QByteArray(BlockLength, '\0'));
    // Bit 0 of glyph 1's first byte is pixel (18, 0), the one pixel this block paints.
    image[fixtures::recordByte(1, 0)] = 0x01;

    QImage strip = newStrip();
    strip.setPixel(40, 20, Ink);                 // clear bit under existing ink
    strip.setPixel(41, 20, qRgb(10, 200, 30));   // a colour is kept as well
    DecodeFontBlock(image, strip);
    QCOMPARE(strip.pixel(40, 20), Ink);
    QCOMPARE(strip.pixel(41, 20), qRgb(10, 200, 30));
    QCOMPARE(strip.pixel(18, 0), Ink);
}

void TestFontBlock::decodeRefusesShortImage_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::newRow("empty") << qsizetype(0);
    QTest::newRow("ends before the block") << FontBlockOffset - 1;
    QTest::newRow("ends one byte short") << FontBlockEnd - 1;
}

void TestFontBlock::decodeRefusesShortImage()
{
    QFETCH(qsizetype, size);
    // With every bit set, a decoder that painted before checking the length would leave ink on the
    // strip and fail the comparison at the end.
    QByteArray image(size, char(0xff));
    QImage strip = newStrip();
    strip.setPixel(3, 3, qRgb(1, 2, 3));
    const QImage before = strip;
    try {
        DecodeFontBlock(image, strip);
        QFAIL("a short image was decoded");
    } catch (const Error &e) {
        QVERIFY2(e.message().contains(QString::number(size)), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QString::number(FontBlockEnd)), qPrintable(e.message()));
    }
    QCOMPARE(strip, before);
    // The limit itself is long enough: an image that ends exactly with the block gives no error.
    QVERIFY(!shortImageError(FontBlockEnd));
}

void TestFontBlock::roundTrip()
{
    QByteArray image = fixtures::firmwareImage();
    fixtures::fillRandomGlyphs(image, 42);
    QImage strip = newStrip();
    DecodeFontBlock(image, strip);
    const QByteArray block = EncodeFontBlock(strip);

    QCOMPARE(block.size(), BlockLength);
    for (int k = 0; k < GlyphCount; ++k) {
        QCOMPARE(block.mid(k * GlyphStride, GlyphBytes), bitmapBytes(image, k));
        // The block stops after glyph 9's bitmap, so for k = 9 this index would be 729, one past
        // its last byte.
        if (k < GlyphCount - 1)
            QCOMPARE(quint8(block[k * GlyphStride + GlyphBytes]), WidthByte);
    }
    // The fixture's width bytes are not 0x12, so the patched image differs
    // from the original there and nowhere else.
    QByteArray patched = image;
    PatchFontBlock(patched, block);
    QList<qsizetype> changed;
    for (qsizetype i = 0; i < image.size(); ++i)
        if (std::as_const(image)[i] != std::as_const(patched)[i])
            changed.append(i);
    // Remainder 72 marks a width byte. An offset before the block gives a negative or zero
    // remainder, so a change there fails too.
    for (qsizetype i : changed)
        QVERIFY((i - FontBlockOffset) % GlyphStride == GlyphBytes);
    // Without this check the loop above would also pass if the patch had changed nothing.
    QVERIFY(!changed.isEmpty());
}

void TestFontBlock::encodeCountsOnlyPureBlack_data()
{
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<bool>("ink");
    QTest::newRow("pure black") << qRgb(0, 0, 0) << true;
    QTest::newRow("near black 1,1,1") << qRgb(1, 1, 1) << false;
    QTest::newRow("dark grey 64,64,64") << qRgb(64, 64, 64) << false;
    QTest::newRow("blue 0,0,1") << qRgb(0, 0, 1) << false;
    QTest::newRow("white") << qRgb(255, 255, 255) << false;
}

void TestFontBlock::encodeCountsOnlyPureBlack()
{
    QFETCH(QRgb, colour);
    QFETCH(bool, ink);
    QImage strip = newStrip();
    // This is pixel (74, 15), stored in byte 18 + 2 = 20 as 0x80. The glyph is number 4 from 0 but
    // 5 for CreateCode.
    strip.setPixel(18 * 4 + 2, 8 + 7, colour);   // glyph 4, page 1, column 2, bit 7
    const GlyphCode code = CreateCode(strip, 5);
    for (int b = 0; b < GlyphBytes; ++b)
        QCOMPARE(int(code[b]), (ink && b == 18 + 2) ? 0x80 : 0);
}

void TestFontBlock::encodeMatchesDigitText()
{
    QImage strip = newStrip();
    QRandomGenerator random(3);
    for (int y = 0; y < StripHeight; ++y)
        for (int x = 0; x < StripWidth; ++x)
            strip.setPixel(x, y, random.bounded(3) == 0 ? Ink : qRgb(random.bounded(2), 0, 0));
    for (int n = 1; n <= GlyphCount; ++n)
        QCOMPARE(CreateCode(strip, n), encodeByDigitText(strip, n));
}

void TestFontBlock::patchKeepsEveryOtherByte()
{
    const QByteArray original = fixtures::firmwareImage();
    QByteArray image = original;
    // The same value fills the width byte positions, so the comparison below also shows that
    // patching copies the block as given and does not put 0x12 there itself.
    const QByteArray block(BlockLength, char(0xa5));
    PatchFontBlock(image, block);

    QCOMPARE(image.size(), original.size());
    QCOMPARE(image.left(FontBlockOffset), original.left(FontBlockOffset));
    QCOMPARE(image.mid(FontBlockOffset, BlockLength), block);
    QCOMPARE(image.mid(FontBlockEnd), original.mid(FontBlockEnd));   // 0x8CF8AE on
}

// The image may end anywhere from the block's offset on. With 100 bytes of the block present, the
// other 629 are added; one byte short of the offset is refused, as growing would leave a gap.
void TestFontBlock::patchImageLength_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<qsizetype>("expected");   // -1: refused
    QTest::newRow("ends before the block: refused") << FontBlockOffset - 1 << qsizetype(-1);
    QTest::newRow("empty: refused") << qsizetype(0) << qsizetype(-1);
    QTest::newRow("ends at the block's start: grows") << FontBlockOffset << FontBlockEnd;
    QTest::newRow("ends inside the block: grows") << FontBlockOffset + 100 << FontBlockEnd;
    QTest::newRow("exactly the block's end") << FontBlockEnd << FontBlockEnd;
}

void TestFontBlock::patchImageLength()
{
    QFETCH(qsizetype, size);
    QFETCH(qsizetype, expected);
    const QByteArray original = fixtures::firmwareImage(size);
    QByteArray image = original;
    const QByteArray block(BlockLength, char(0x5a));
    if (expected < 0) {
        QVERIFY_THROWS_EXCEPTION(Error, PatchFontBlock(image, block));
        // A refusal must come before any resizing or copying.
        QCOMPARE(image, original);
        return;
    }
    PatchFontBlock(image, block);
    QCOMPARE(image.size(), expected);
    QCOMPARE(image.left(FontBlockOffset), original.left(FontBlockOffset));
    QCOMPARE(image.mid(FontBlockOffset), block);
}

// The length and glyph-number contracts hold in the release build as well,
// where asserts are compiled out: a wrong block would be written past its
// place, a wrong glyph number read past the strip.
void TestFontBlock::patchRefusesBlockOfWrongLength_data()
{
    QTest::addColumn<qsizetype>("length");
    QTest::newRow("a byte short") << BlockLength - 1;
    QTest::newRow("a byte over") << BlockLength + 1;
    QTest::newRow("a record over") << BlockLength + GlyphStride;
    QTest::newRow("empty") << qsizetype(0);
}

void TestFontBlock::patchRefusesBlockOfWrongLength()
{
    QFETCH(qsizetype, length);
    // The ten bytes after the block give a block one byte too long room to fit, so it has to be
    // refused for its length and not for running off the image.
    const QByteArray original = fixtures::firmwareImage(FontBlockEnd + 10);
    QByteArray image = original;
    QVERIFY_THROWS_EXCEPTION(Error, PatchFontBlock(image, QByteArray(length, char(0x5a))));
    QCOMPARE(image, original);
}

// Valid numbers are 1 to 10, so 0 and 11 are the nearest wrong ones on either side.
void TestFontBlock::codeRefusesGlyphOutsideTheStrip_data()
{
    QTest::addColumn<int>("glyph");
    QTest::newRow("0") << 0;
    QTest::newRow("11, a record past the last") << GlyphCount + 1;
    QTest::newRow("negative") << -1;
}

void TestFontBlock::codeRefusesGlyphOutsideTheStrip()
{
    QFETCH(int, glyph);
    QVERIFY_THROWS_EXCEPTION(Error, CreateCode(newStrip(), glyph));
}

// One trailing B or b is dropped, and any other character that is not a binary digit makes the
// whole result 0, not the value of the digits before it. In 1BB one B remains after the suffix is
// dropped, so it gives 0. A result of 0 therefore does not tell a zero from malformed text.
void TestFontBlock::binToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint64>("value");
    QTest::newRow("101") << u"101"_s << quint64(5);
    QTest::newRow("101B") << u"101B"_s << quint64(5);
    QTest::newRow("101b") << u"101b"_s << quint64(5);
    QTest::newRow("102") << u"102"_s << quint64(0);
    QTest::newRow("eight digits") << u"10000001"_s << quint64(0x81);
    QTest::newRow("leading zeros") << u"00000011"_s << quint64(3);
    QTest::newRow("empty") << QString() << quint64(0);
    QTest::newRow("only the suffix") << u"B"_s << quint64(0);
    QTest::newRow("two suffixes") << u"1BB"_s << quint64(0);
    // Sixty-four digits fill the 64-bit result exactly, with no bit lost.
    QTest::newRow("64 ones") << QString(64, u'1') << ~quint64(0);
}

void TestFontBlock::binToInt()
{
    QFETCH(QString, text);
    QFETCH(quint64, value);
    QCOMPARE(BinToInt(text), value);
}

QTEST_GUILESS_MAIN(TestFontBlock)
#include "tst_fontblock.moc"
