// The Qt side of the engine's pixels: QImage views that share the engine's
// buffers, engine images made from QImages of any format, the readout, and
// the digits drawn in a QFont.

#include "core/DigitText.h"
#include "core/GlyphStrip.h"
#include "core/ImageView.h"
#include "engine/Error.h"
#include "engine/Image.h"

#include <QtTest>

using namespace mirolan;
using namespace Qt::StringLiterals;

class TestGlyphStrip : public QObject
{
    Q_OBJECT

private slots:
    void viewsShareThePixels();
    void engineImageOfAnyFormat_data();
    void engineImageOfAnyFormat();
    void readout_data();
    void readout();
    void renderDigitsIsTwoColour();
    void renderDigitsRefusesAnotherFormat();
};

void TestGlyphStrip::viewsShareThePixels()
{
    engine::Image image(7, 3);
    QImage writable = imageView(image);
    QCOMPARE(writable.format(), QImage::Format_RGB32);
    QCOMPARE(writable.size(), QSize(7, 3));
    QCOMPARE(writable.constBits(), reinterpret_cast<const uchar *>(image.data()));

    // Painting on the writable view paints the engine image, and what the
    // engine changes shows in a view without a copy.
    writable.setPixel(6, 2, qRgb(1, 2, 3));
    QCOMPARE(image.pixel(6, 2), qRgb(1, 2, 3));
    image.setPixel(0, 0, engine::Ink);
    const QImage shown = imageView(std::as_const(image));
    QCOMPARE(shown.constBits(), reinterpret_cast<const uchar *>(image.data()));
    QCOMPARE(shown.pixel(0, 0), qRgb(0, 0, 0));

    // A moment's pixels are kept only by a copy.
    const QImage kept = shown.copy();
    image.setPixel(0, 0, engine::Background);
    QCOMPARE(kept.pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(shown.pixel(0, 0), qRgb(255, 255, 255));

    QVERIFY(imageView(engine::Image()).isNull());
}

void TestGlyphStrip::engineImageOfAnyFormat_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("RGB32") << QImage::Format_RGB32;
    QTest::newRow("ARGB32") << QImage::Format_ARGB32;
    QTest::newRow("RGB888") << QImage::Format_RGB888;
    QTest::newRow("indexed") << QImage::Format_Indexed8;
}

void TestGlyphStrip::engineImageOfAnyFormat()
{
    QFETCH(QImage::Format, format);
    QImage rgb(5, 4, QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            rgb.setPixel(x, y, qRgb(x * 50, y * 60, (x + y) % 2 ? 255 : 0));
    const QImage image = rgb.convertToFormat(format);
    const engine::Image converted = engineImage(image);
    QCOMPARE(converted.width(), 5);
    QCOMPARE(converted.height(), 4);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            QCOMPARE(converted.pixel(x, y), image.pixel(x, y) | 0xff000000u);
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
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(28);
    // On a QImage, and on an engine image through its view: the same pixels.
    QImage scratch = newScratch();
    renderDigits(scratch, font, Qt::black);
    engine::Image onEngine = engine::newScratch();
    renderDigits(onEngine, font, Qt::black);
    QCOMPARE(imageView(std::as_const(onEngine)), scratch);
    int ink = 0;
    for (int y = 0; y < scratch.height(); ++y)
        for (int x = 0; x < scratch.width(); ++x) {
            const QRgb p = scratch.pixel(x, y);
            QVERIFY2(p == Ink || p == Background, "an edge was smoothed");
            ink += p == Ink;
        }
    QVERIFY(ink > 100);
}

// Drawing addresses the pixels as RGB32: another format is refused, in the
// release build too, before a pixel is touched.
void TestGlyphStrip::renderDigitsRefusesAnotherFormat()
{
    for (const QImage::Format format :
         {QImage::Format_RGB888, QImage::Format_Grayscale8, QImage::Format_Invalid}) {
        QImage image = format == QImage::Format_Invalid ? QImage()
                                                        : QImage(ScratchWidth, ScratchHeight, format);
        image.fill(qRgb(1, 2, 3));
        const QImage before = image.copy();
        QVERIFY_THROWS_EXCEPTION(engine::Error, renderDigits(image, QFont(), Qt::black));
        QCOMPARE(image, before);
    }
}

QTEST_MAIN(TestGlyphStrip)
#include "tst_glyphstrip.moc"
