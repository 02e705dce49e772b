#include "core/DigitText.h"
#include "core/Error.h"
#include "core/FontBlock.h"
#include "core/GlyphStrip.h"
#include "core/ZoomView.h"
#include "support/Fixtures.h"

#include <QtTest>

#include <functional>

using namespace mirolan;
using namespace Qt::StringLiterals;

namespace {

constexpr QRgb White = qRgb(255, 255, 255);
constexpr QRgb Black = qRgb(0, 0, 0);
constexpr QRgb Grey = qRgb(200, 200, 200);

// What the grid puts at zoom pixel (x, y), or 0 where the strip shows through.
QRgb gridAt(int x, int y)
{
    if (x % 4 == 3)
        return (x + 1) % 72 == 0 && x != 719 ? Black : Grey;
    if (y % 4 == 3)
        return Grey;
    return 0;
}

// A use of an image by a core function that addresses its pixels directly.
using ImageUse = std::function<void(QImage &)>;

void zoomInto(QImage &strip)
{
    QImage zoom;
    drawZoom(strip, true, zoom);
}

void copyWindowFrom(QImage &scratch)
{
    QImage strip = newStrip();
    copyWindow(scratch, 0, 0, strip);
}

} // namespace

Q_DECLARE_METATYPE(ImageUse)

class TestGlyphStrip : public QObject
{
    Q_OBJECT

private slots:
    void zoomWithoutGrid();
    void zoomWithGrid();
    void zoomGridLines();
    void blankScratch_data();
    void blankScratch();
    void copyWindow_data();
    void copyWindow();
    void readout_data();
    void readout();
    void renderDigitsIsTwoColour();
    void refusesWrongImage_data();
    void refusesWrongImage();
};

void TestGlyphStrip::zoomWithoutGrid()
{
    QImage strip = newStrip();
    strip.setPixel(0, 0, Black);
    strip.setPixel(179, 31, qRgb(12, 34, 56));
    QImage zoom;
    drawZoom(strip, false, zoom);
    QCOMPARE(zoom.size(), QSize(720, 128));
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 720; ++x)
            QCOMPARE(zoom.pixel(x, y), strip.pixel(x / 4, y / 4));
}

void TestGlyphStrip::zoomWithGrid()
{
    QImage strip = newStrip();
    strip.setPixel(0, 0, Black);
    QImage zoom;
    drawZoom(strip, true, zoom);
    // A black 3 x 3 square, grey in the block's last row and column.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            QCOMPARE(zoom.pixel(x, y), (x == 3 || y == 3) ? Grey : Black);
    // The next redraw without the grid starts again from the strip.
    drawZoom(strip, false, zoom);
    QCOMPARE(zoom.pixel(3, 3), Black);
    QCOMPARE(zoom.pixel(71, 0), White);
}

void TestGlyphStrip::zoomGridLines()
{
    QImage zoom;
    drawZoom(newStrip(), true, zoom);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 720; ++x) {
            const QRgb grid = gridAt(x, y);
            QCOMPARE(zoom.pixel(x, y), grid ? grid : White);
        }
    for (int x : {71, 143, 215, 287, 359, 431, 503, 575, 647})
        QCOMPARE(zoom.pixel(x, 127), Black);
    QCOMPARE(zoom.pixel(719, 127), Grey);
}

void TestGlyphStrip::blankScratch_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("at start 640 x 64") << QSize(640, 64);
    QTest::newRow("narrow imported picture") << QSize(100, 80);
    QTest::newRow("low imported picture") << QSize(700, 20);
}

void TestGlyphStrip::blankScratch()
{
    QFETCH(QSize, size);
    QImage scratch(size, PixelFormat);
    scratch.fill(qRgb(9, 9, 9));
    mirolan::blankScratch(scratch);
    QCOMPARE(scratch.size(), size);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            QCOMPARE(scratch.pixel(x, y), (x < 460 && y < 64) ? White : qRgb(9, 9, 9));

    QImage strip = newStrip();
    strip.fill(qRgb(1, 1, 1));
    blankStrip(strip);
    QCOMPARE(strip, newStrip());
}

void TestGlyphStrip::copyWindow_data()
{
    QTest::addColumn<QSize>("scratchSize");
    QTest::addColumn<QPoint>("offset");
    QTest::newRow("origin") << QSize(640, 64) << QPoint(0, 0);
    QTest::newRow("inside") << QSize(640, 64) << QPoint(7, 3);
    QTest::newRow("negative x") << QSize(640, 64) << QPoint(-5, 0);
    QTest::newRow("negative y") << QSize(640, 64) << QPoint(0, -2);
    QTest::newRow("past the right edge") << QSize(640, 64) << QPoint(600, 40);
    QTest::newRow("smaller picture") << QSize(50, 10) << QPoint(0, 0);
    QTest::newRow("entirely outside") << QSize(640, 64) << QPoint(-500, 0);
}

void TestGlyphStrip::copyWindow()
{
    QFETCH(QSize, scratchSize);
    QFETCH(QPoint, offset);
    QImage scratch(scratchSize, PixelFormat);
    for (int y = 0; y < scratch.height(); ++y)
        for (int x = 0; x < scratch.width(); ++x)
            scratch.setPixel(x, y, qRgb(x & 0xff, y, (x >> 8) + 1));
    QImage strip = newStrip();
    strip.fill(qRgb(1, 2, 3));
    mirolan::copyWindow(scratch, offset.x(), offset.y(), strip);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 180; ++x) {
            const QPoint source = offset + QPoint(x, y);
            const QRgb expected = scratch.rect().contains(source) ? scratch.pixel(source) : White;
            QCOMPARE(strip.pixel(x, y), expected);
        }
}

void TestGlyphStrip::readout_data()
{
    QTest::addColumn<QPoint>("zoom");
    QTest::addColumn<QPoint>("cell");
    QTest::addColumn<QString>("text");
    QTest::newRow("top-left") << QPoint(0, 0) << QPoint(0, 0) << u"X:1;Y:1"_s;
    QTest::newRow("end of the first block") << QPoint(3, 3) << QPoint(0, 0) << u"X:1;Y:1"_s;
    QTest::newRow("next block") << QPoint(4, 9) << QPoint(1, 2) << u"X:2;Y:3"_s;
    QTest::newRow("bottom-right") << QPoint(719, 127) << QPoint(179, 31) << u"X:180;Y:32"_s;
}

void TestGlyphStrip::readout()
{
    QFETCH(QPoint, zoom);
    QFETCH(QPoint, cell);
    QFETCH(QString, text);
    QCOMPARE(zoomToCell(zoom), cell);
    QCOMPARE(readoutText(zoom), text);
}

void TestGlyphStrip::renderDigitsIsTwoColour()
{
    QImage scratch = newScratch();
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(28);
    renderDigits(scratch, font, Qt::black);
    int ink = 0;
    for (int y = 0; y < scratch.height(); ++y)
        for (int x = 0; x < scratch.width(); ++x) {
            const QRgb p = scratch.pixel(x, y);
            QVERIFY2(p == Black || p == White, "an edge was smoothed");
            ink += p == Black;
        }
    QVERIFY(ink > 100);
}

// Every core function that reads or writes pixels through scan lines refuses
// an image of another size or format with an Error, in the release build too,
// where asserts are compiled out: it would otherwise run past the image's end.
void TestGlyphStrip::refusesWrongImage_data()
{
    QTest::addColumn<ImageUse>("use");
    QTest::addColumn<QImage>("image");

    const QList<std::pair<const char *, QImage>> notStrips = {
        {"a column narrower", QImage(StripWidth - 1, StripHeight, PixelFormat)},
        {"a row lower", QImage(StripWidth, StripHeight - 1, PixelFormat)},
        {"a column wider", QImage(StripWidth + 1, StripHeight, PixelFormat)},
        {"three bytes a pixel", QImage(StripWidth, StripHeight, QImage::Format_RGB888)},
        {"null", QImage()},
    };
    const QByteArray firmware = fixtures::firmwareImage(FontBlockEnd);
    const QImage scratch = newScratch();
    const QList<std::pair<const char *, ImageUse>> stripUses = {
        {"decode", [firmware](QImage &strip) { DecodeFontBlock(firmware, strip); }},
        {"encode", [](QImage &strip) { EncodeFontBlock(strip); }},
        {"glyph 10's code", [](QImage &strip) { CreateCode(strip, GlyphCount); }},
        {"zoom", zoomInto},
        {"copy the window", [scratch](QImage &strip) { mirolan::copyWindow(scratch, 0, 0, strip); }},
        {"blank", [](QImage &strip) { blankStrip(strip); }},
    };
    for (const auto &[use, call] : stripUses)
        for (const auto &[what, image] : notStrips)
            QTest::addRow("%s: strip %s", use, what) << call << image;

    const QList<std::pair<const char *, QImage>> notScratches = {
        {"three bytes a pixel", QImage(ScratchWidth, ScratchHeight, QImage::Format_RGB888)},
        {"one byte a pixel", QImage(ScratchWidth, ScratchHeight, QImage::Format_Grayscale8)},
        {"null", QImage()},
    };
    const QList<std::pair<const char *, ImageUse>> scratchUses = {
        {"copy the window", copyWindowFrom},
        {"blank", [](QImage &image) { mirolan::blankScratch(image); }},
        {"draw the digits", [](QImage &image) { renderDigits(image, QFont(), Qt::black); }},
    };
    for (const auto &[use, call] : scratchUses)
        for (const auto &[what, image] : notScratches)
            QTest::addRow("%s: scratch image %s", use, what) << call << image;
}

void TestGlyphStrip::refusesWrongImage()
{
    QFETCH(ImageUse, use);
    QFETCH(QImage, image);
    image.fill(qRgb(1, 2, 3));
    const QImage before = image.copy();
    try {
        use(image);
        QFAIL("the image was taken");
    } catch (const Error &e) {
        QVERIFY2(e.message().contains(u"%1 × %2"_s.arg(image.width()).arg(image.height())),
                 qPrintable(e.message()));
    }
    QCOMPARE(image, before);
}

QTEST_MAIN(TestGlyphStrip)
#include "tst_glyphstrip.moc"
