#pragma once

// Picture files that once went wrong in a reader: cut off, lying in their
// headers, or too large. Each is refused with the reason named here. The
// picture tests, the window's import and mirolan-cli all run the same list.

#include "support/BmpFiles.h"
#include "support/Fixtures.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QString>

#include <cmath>

namespace fixtures {

// `image` as Qt writes it in `format`.
inline QByteArray encodedPicture(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// A GIF of `picture` in ink, background and grey, its codes never compressed:
// a clear code before every two pixels keeps them 3 bits wide.
inline QByteArray gifFile(const QImage &picture)
{
    QByteArray bytes("GIF89a");
    const auto le16 = [&](int value) {
        bytes.append(char(value & 0xff));
        bytes.append(char(value >> 8));
    };
    le16(picture.width());
    le16(picture.height());
    bytes.append(char(0x81));  // a global table of 4 colours
    bytes.append(2, '\0');
    for (const QRgb c : {mirolan::Ink, mirolan::Background, Grey, Grey}) {
        bytes.append(char(qRed(c)));
        bytes.append(char(qGreen(c)));
        bytes.append(char(qBlue(c)));
    }
    bytes.append(char(0x2c));
    le16(0);
    le16(0);
    le16(picture.width());
    le16(picture.height());
    bytes.append('\0');
    bytes.append(char(2));  // codes of 2 bits a pixel, sent 3 bits wide

    constexpr int Clear = 4, End = 5;
    QByteArray codes;
    quint32 bits = 0;
    int held = 0;
    const auto put = [&](int code) {
        bits |= quint32(code) << held;
        held += 3;
        while (held >= 8) {
            codes.append(char(bits & 0xff));
            bits >>= 8;
            held -= 8;
        }
    };
    int n = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x, ++n) {
            if (n % 2 == 0)
                put(Clear);
            const QRgb c = picture.pixel(x, y) | 0xff000000u;
            put(c == mirolan::Ink ? 0 : c == mirolan::Background ? 1 : 2);
        }
    }
    put(End);
    if (held > 0)
        codes.append(char(bits & 0xff));
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        bytes.append(char(block.size()));
        bytes.append(block);
    }
    bytes.append('\0');
    bytes.append(char(0x3b));
    return bytes;
}

struct BadPicture
{
    QString name;
    QByteArray bytes;
    QString reason;  // a part of the message that says why
};

// A BMP's bytes with a 32-bit field changed.
inline QByteArray withLe32(QByteArray bytes, qsizetype at, quint32 value)
{
    putLe32(bytes, at, value);
    return bytes;
}

// One of every family of bad pictures.
inline QList<BadPicture> badPictures()
{
    using K = BmpKind;
    const QImage strip = patternPicture(mirolan::StripWidth, mirolan::StripHeight);
    const QString cut = QStringLiteral("файл обрезан");
    const QByteArray plain = bmpFile(strip, {24});
    const QByteArray rle4 = bmpFile(strip, {4, K::Rle4});
    const QByteArray rle8 = bmpFile(strip, {8, K::Rle8});
    const QByteArray mono = bmpFile(strip, {1, K::Plain, 40, false, {mirolan::Ink, mirolan::Background}});
    const QByteArray masks = bmpFile(strip, {16, K::Bitfields});
    const qint64 limitMb = QImageReader::allocationLimit();

    QList<BadPicture> bad = {
        {QStringLiteral("BMP cut in its pixels"), plain.chopped(100), cut},
        {QStringLiteral("BMP cut after its headers"), plain.left(54), cut},
        {QStringLiteral("BMP cut in its header"), plain.left(30), cut},
        {QStringLiteral("OS/2 BMP cut one byte short"), bmpFile(strip, {24, K::Plain, 12}).chopped(1), cut},
        {QStringLiteral("RLE4 cut in its stream"), rle4.chopped(rle4.size() / 3), cut},
        {QStringLiteral("RLE8 cut one byte short"), rle8.chopped(1), cut},
        {QStringLiteral("RLE8 cut one byte after its pixel offset"), rle8.left(14 + 40 + 12 + 1), cut},
        {QStringLiteral("RLE8 pixel offset at the end"), withLe32(rle8, 10, quint32(rle8.size())), cut},
        {QStringLiteral("RLE4 pixel offset past the end"), withLe32(rle4, 10, quint32(rle4.size() + 100)),
         cut},
        {QStringLiteral("RLE8 ending with an end of line"), rle8.chopped(2) + QByteArray("\0\0", 2), cut},
        {QStringLiteral("1-bit pixel offset 0, cut"), withLe32(mono, 10, 0).chopped(4 * 24),
         QStringLiteral("внутри")},
        {QStringLiteral("1-bit pixel offset inside the palette"), withLe32(mono, 10, 58),
         QStringLiteral("не помещается")},
        {QStringLiteral("palette larger than its room"), withLe32(rle8, 46, 200),
         QStringLiteral("не помещается")},
        {QStringLiteral("palette over 256 colours"), withLe32(rle8, 46, 257), QStringLiteral("больше 256")},
        {QStringLiteral("8-bit pixels past a palette of 1"),
         withLe32(bmpFile(strip, {8, K::Plain, 40, false, {mirolan::Ink, mirolan::Background}}), 46, 1),
         QStringLiteral("вне палитры")},
        {QStringLiteral("1-bit pixels past a palette of 1"), withLe32(mono, 46, 1),
         QStringLiteral("вне палитры")},
        {QStringLiteral("zero mask"), withLe32(masks, 54 + 4, 0), QStringLiteral("пуста")},
        {QStringLiteral("overlapping masks"), withLe32(masks, 54 + 4, 0x0fe0),
         QStringLiteral("перекрываются")},
        {QStringLiteral("mask with a gap"), withLe32(masks, 54 + 8, 0x0015),
         QStringLiteral("не из одного ряда")},
        {QStringLiteral("mask wider than 8 bits"), withLe32(masks, 54, 0xffc0), QStringLiteral("шире 8")},
        {QStringLiteral("mask outside a 16-bit pixel"), withLe32(masks, 54, 0x1f0000),
         QStringLiteral("за пределы")},
        {QStringLiteral("header of 0x7fffffff x 0x7fffffff"),
         withLe32(withLe32(plain.left(54), 18, 0x7fffffff), 22, 0x7fffffff), QStringLiteral("слишком велик")},
        {QStringLiteral("header one row over the allocation limit"),
         withLe32(withLe32(plain.left(54), 18, 1024), 22, quint32(limitMb * 256 + 1)),
         QStringLiteral("слишком велик")},
        {QStringLiteral("header at the allocation limit, without pixels"),
         withLe32(withLe32(plain.left(54), 18, 1024), 22, quint32(limitMb * 256)), cut},
        {QStringLiteral("compressed and top-down"), withLe32(rle8, 22, quint32(-mirolan::StripHeight)),
         QStringLiteral("сверху вниз")},
        {QStringLiteral("two colour planes"),
         [&] {
        QByteArray bytes = plain;
        putLe16(bytes, 26, 2);
        return bytes;
    }(), QStringLiteral("плоскостей")},
        {QStringLiteral("12 bits a pixel"),
         [&] {
        QByteArray bytes = plain;
        putLe16(bytes, 28, 12);
        return bytes;
    }(), QStringLiteral("12 битами")},
        {QStringLiteral("unknown compression"), withLe32(plain, 30, 4), QStringLiteral("сжатие")},
        {QStringLiteral("unknown header size"), withLe32(plain, 14, 64),
         QStringLiteral("заголовок BMP в 64 байт")},
        {QStringLiteral("JPEG cut in half"),
         [&] {
        const QByteArray jpeg = encodedPicture(strip, "jpeg");
        return jpeg.left(jpeg.size() / 2);
    }(), cut},
        {QStringLiteral("JPEG without its end marker"), encodedPicture(strip, "jpeg").chopped(2), cut},
        {QStringLiteral("GIF cut in its data"), gifFile(strip).chopped(200), cut},
        {QStringLiteral("GIF without its trailer"), gifFile(strip).chopped(1), cut},
        {QStringLiteral("XBM cut"),
         encodedPicture(strip.convertToFormat(QImage::Format_Mono), "xbm").chopped(100), cut},
        {QStringLiteral("not a picture"), QByteArray("just some text\n"), QStringLiteral("это не рисунок")},
        {QStringLiteral("empty file"), QByteArray(), QStringLiteral("это не рисунок")},
    };
    // Small on disk and in Qt's own one-bit form, but over the limit in the
    // strip's format: its side from Qt's allocation limit, which differs
    // between Qt versions.
    const int side = int(std::sqrt(double(limitMb) * 1024 * 1024 / 4)) + 16;
    QImage wide(side, side, QImage::Format_Mono);
    wide.fill(1);
    bad.append({QStringLiteral("PNG over the limit once converted"), encodedPicture(wide, "png"),
                QStringLiteral("слишком велик")});
    return bad;
}

} // namespace fixtures
