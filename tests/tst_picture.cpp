#include "core/Error.h"
#include "core/GlyphStrip.h"
#include "io/FileIo.h"
#include "io/Picture.h"
#include "support/Fixtures.h"
#include "support/IoFaults.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <optional>

using namespace mirolan;
using fixtures::patternPicture;
using fixtures::readFile;
using fixtures::writeFile;

namespace {

constexpr QRgb Grey = qRgb(128, 128, 128);

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        qFatal("cannot encode the fixture: %s", qPrintable(writer.errorString()));
    return bytes;
}

void putLe16(QByteArray &bytes, qsizetype at, quint16 value) { qToLittleEndian(value, bytes.data() + at); }
void putLe32(QByteArray &bytes, qsizetype at, quint32 value) { qToLittleEndian(value, bytes.data() + at); }

// A BMP written byte by byte, for depths Qt does not write: 4-bit with palette
// entry 0 black, 1 white, 2 grey, or 32-bit BI_RGB. Rows bottom-up unless `topDown`.
QByteArray handWrittenBmp(const QImage &picture, int bitCount, bool topDown = false)
{
    const int width = picture.width(), height = picture.height();
    const int rowBytes = (width * bitCount + 31) / 32 * 4;
    const int paletteBytes = bitCount == 4 ? 16 * 4 : 0;
    const int offset = 14 + 40 + paletteBytes;
    QByteArray bytes(offset + rowBytes * height, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    putLe32(bytes, 2, quint32(bytes.size()));
    putLe32(bytes, 10, offset);
    putLe32(bytes, 14, 40);
    putLe32(bytes, 18, quint32(width));
    putLe32(bytes, 22, quint32(topDown ? -height : height));
    putLe16(bytes, 26, 1);
    putLe16(bytes, 28, quint16(bitCount));
    const QRgb palette[] = {Ink, Background, Grey};
    if (bitCount == 4) {
        putLe32(bytes, 46, 16);
        for (int i = 0; i < 3; ++i)
            putLe32(bytes, 54 + 4 * i, palette[i] & 0xffffff);
    }
    for (int y = 0; y < height; ++y) {
        char *row = bytes.data() + offset + (topDown ? y : height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = picture.pixel(x, y);
            if (bitCount == 32) {
                putLe32(bytes, row - bytes.constData() + 4 * x, pixel & 0xffffff);
            } else {
                const int index = int(std::find(std::begin(palette), std::end(palette), pixel) - palette);
                row[x / 2] = char(row[x / 2] | (x % 2 == 0 ? index << 4 : index));
            }
        }
    }
    return bytes;
}

// An 8-bit picture with a palette too large for Qt to write it in 4 bits.
QImage greyIndexed(const QImage &picture)
{
    QList<QRgb> greys;
    for (int i = 0; i < 256; ++i)
        greys.append(qRgb(i, i, i));
    return picture.convertToFormat(QImage::Format_Indexed8, greys);
}

int bmpBitCount(const QByteArray &bmp) { return qFromLittleEndian<quint16>(bmp.constData() + 28); }

// A strip as an edit leaves it: ink, white, and a colour an import brought in.
QImage editedStrip()
{
    QImage strip = patternPicture(StripWidth, StripHeight);
    strip.setPixel(5, 5, qRgb(12, 200, 77));
    strip.setPixel(179, 31, qRgb(1, 1, 1));
    return strip;
}

} // namespace

class TestPicture : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        mDir.emplace();
        QVERIFY(mDir->isValid());
    }
    void cleanup() { io::testing::failWritesAfter(-1); }

    void exportThenImport();
    void exportReplacesFile();
    void failedExportKeepsOldFile_data();
    void failedExportKeepsOldFile();
    void depths_data();
    void depths();
    void refused_data();
    void refused();
    void missingFile();

private:
    std::optional<QTemporaryDir> mDir;  // a fresh one for every test
};

void TestPicture::exportThenImport()
{
    const QString path = mDir->filePath(QStringLiteral("glyphs.bmp"));
    const QImage strip = editedStrip();
    io::saveStripBmp(path, strip);

    const QByteArray bytes = readFile(path);
    QCOMPARE(bytes.left(2), QByteArray("BM"));
    QCOMPARE(bmpBitCount(bytes), 24);
    const QImage back = io::loadPicture(path);
    QCOMPARE(back.format(), PixelFormat);
    QCOMPARE(back, strip);
}

void TestPicture::exportReplacesFile()
{
    const QString path = mDir->filePath(QStringLiteral("old.bmp"));
    QVERIFY(writeFile(path, QByteArray(100000, 'x')));
    io::saveStripBmp(path, editedStrip());
    QCOMPARE(io::loadPicture(path), editedStrip());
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
        io::testing::failWritesAfter(1000);
    } else {
        QVERIFY(QDir(mDir->path()).mkdir(name));
    }

    try {
        io::saveStripBmp(path, editedStrip());
        QFAIL("the export did not fail");
    } catch (const Error &error) {
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(path)), qPrintable(error.message()));
    }
    if (diskFull)
        QCOMPARE(readFile(path), old);
    else
        QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(QDir(mDir->path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), diskFull ? 1 : 0);
}

void TestPicture::depths_data()
{
    QTest::addColumn<QByteArray>("bmp");
    QTest::addColumn<int>("bitCount");
    QTest::addColumn<QSize>("size");

    // Widths that need row padding at every depth.
    const QImage picture = patternPicture(181, 33);
    QTest::newRow("1-bit") << encoded(picture.convertToFormat(QImage::Format_Mono), "bmp") << 1 << picture.size();
    QTest::newRow("4-bit") << handWrittenBmp(picture, 4) << 4 << picture.size();
    QTest::newRow("4-bit top-down") << handWrittenBmp(picture, 4, true) << 4 << picture.size();
    QTest::newRow("8-bit") << encoded(greyIndexed(picture), "bmp") << 8 << picture.size();
    QTest::newRow("24-bit") << encoded(picture, "bmp") << 24 << picture.size();
    QTest::newRow("32-bit") << handWrittenBmp(picture, 32) << 32 << picture.size();
}

void TestPicture::depths()
{
    QFETCH(QByteArray, bmp);
    QFETCH(int, bitCount);
    QFETCH(QSize, size);
    QCOMPARE(bmpBitCount(bmp), bitCount);
    const QString path = mDir->filePath(QStringLiteral("depth.bmp"));
    QVERIFY(writeFile(path, bmp));

    const QImage loaded = io::loadPicture(path);
    QCOMPARE(loaded.format(), PixelFormat);
    QCOMPARE(loaded.size(), size);
    const QImage expected = patternPicture(size.width(), size.height());
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            QCOMPARE(isInk(loaded.pixel(x, y)), isInk(expected.pixel(x, y)));
}

void TestPicture::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    const QByteArray good = encoded(patternPicture(180, 32), "bmp");
    QTest::newRow("truncated BMP") << good.chopped(100) << QStringLiteral("файл обрезан");
    QTest::newRow("BMP without pixels") << good.left(54) << QStringLiteral("файл обрезан");
    QTest::newRow("4-bit BMP one byte short") << handWrittenBmp(patternPicture(181, 33), 4).chopped(1)
                                              << QStringLiteral("файл обрезан");
    QTest::newRow("not a picture") << QByteArray("just some text\n") << QStringLiteral("это не рисунок");
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("это не рисунок");

    // 20000 x 20000 declared by a header alone: refused before any pixel is read.
    QByteArray huge = good.left(54);
    putLe32(huge, 18, 20000);
    putLe32(huge, 22, 20000);
    QTest::newRow("BMP over the allocation limit") << huge << QStringLiteral("слишком велик");
    // Small on disk and in Qt's own one-bit form, but 144 MB in the strip's format.
    QImage wide(6000, 6000, QImage::Format_Mono);
    wide.fill(1);
    QTest::newRow("PNG over the limit once converted") << encoded(wide, "png") << QStringLiteral("слишком велик");
}

void TestPicture::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString path = mDir->filePath(QStringLiteral("bad.bmp"));
    QVERIFY(writeFile(path, bytes));
    try {
        io::loadPicture(path);
        QFAIL("the picture was accepted");
    } catch (const Error &error) {
        const QString message = error.message();
        QVERIFY2(message.startsWith(QStringLiteral("Не удалось загрузить рисунок ") + QDir::toNativeSeparators(path)),
                 qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
    }
}

void TestPicture::missingFile()
{
    const QString path = mDir->filePath(QStringLiteral("nowhere.bmp"));
    QVERIFY_THROWS_EXCEPTION(Error, io::loadPicture(path));
    try {
        io::loadPicture(path);
    } catch (const Error &error) {
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(path)), qPrintable(error.message()));
    }
}

QTEST_GUILESS_MAIN(TestPicture)
#include "tst_picture.moc"
