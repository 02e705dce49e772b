#pragma once

// Picture files that once went wrong in a reader: cut off, lying in their
// headers, too large, or of a format whose readers make up pixels, follow
// references to other files or crash. Each is refused with the reason named
// here. The picture tests, the window's import and its preview, and
// mirolan-cli all run the same list, each file written as "bad.bmp" with
// writeBadPicture.

#include "engine/Picture.h"
#include "support/BmpFiles.h"
#include "support/Fixtures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QString>

#include <cmath>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// `picture` as a plain PBM ('1'), PGM ('2') or PPM ('3'), its numbers in
// text, a comment in its header.
inline QByteArray plainPnm(const QImage &picture, char type)
{
    QByteArray bytes = QByteArray("P") + type + "\n# plain\n" + QByteArray::number(picture.width()) + ' '
                       + QByteArray::number(picture.height()) + '\n' + (type == '1' ? "" : "255\n");
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            if (x > 0)
                bytes += ' ';
            if (type == '1')
                bytes += mirolan::isInk(c) ? "1" : "0";
            else if (type == '2')
                bytes += QByteArray::number(qGray(c));
            else
                bytes += QByteArray::number(qRed(c)) + ' ' + QByteArray::number(qGreen(c)) + ' '
                         + QByteArray::number(qBlue(c));
        }
        bytes += '\n';  // the only blank after the last number, so a cut of it shows
    }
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

// A GIF of 180 x 32 in its two colours whose LZW stream ends at once: no
// pixel at all.
inline QByteArray emptyGif()
{
    QByteArray bytes("GIF89a\xb4\0\x20\0\x80\0\0", 13);
    bytes += QByteArray("\0\0\0\xff\xff\xff", 6);                 // ink, background
    bytes += QByteArray("\x2c\0\0\0\0\xb4\0\x20\0\0", 10);      // the image: all of the screen
    bytes += QByteArray("\2\0\x3b", 3);                          // code size, no data, the trailer
    return bytes;
}

// An ICO holding one 16 x 16 BMP of `bitCount` bits: its colour table and
// pixels as given, its transparency mask all clear.
inline QByteArray icoFile(int bitCount, const QByteArray &palette, const QByteArray &pixels)
{
    QByteArray header(40, '\0');
    putLe32(header, 0, 40);
    putLe32(header, 4, 16);
    putLe32(header, 8, 32);  // the colour picture and the mask, one above the other
    putLe16(header, 12, 1);
    putLe16(header, 14, quint32(bitCount));
    putLe32(header, 32, quint32(palette.size() / 4));
    const QByteArray image = header + palette + pixels + QByteArray(16 * 4, '\0');
    QByteArray bytes("\0\0\1\0\1\0", 6);
    QByteArray entry(16, '\0');
    entry[0] = 16;
    entry[1] = 16;
    putLe16(entry, 4, 1);
    putLe16(entry, 6, quint32(bitCount));
    putLe32(entry, 8, quint32(image.size()));
    putLe32(entry, 12, 6 + 16);
    return bytes + entry + image;
}

// An XPM of the strip in two colours, `edit` applied to its lines (the
// values line, the colours, then the rows).
template <typename Edit>
inline QByteArray xpmFile(const QImage &strip, Edit edit)
{
    QList<QByteArray> lines = {"180 32 2 1", "  c #FFFFFF", "# c #000000"};
    for (int y = 0; y < strip.height(); ++y) {
        QByteArray row;
        for (int x = 0; x < strip.width(); ++x)
            row += mirolan::isInk(strip.pixel(x, y)) ? '#' : ' ';
        lines.append(row);
    }
    edit(lines);
    QByteArray bytes("/* XPM */\nstatic char *bad[] = {\n");
    for (qsizetype i = 0; i < lines.size(); ++i)
        bytes += '"' + lines[i] + '"' + (i + 1 < lines.size() ? ",\n" : "\n");
    return bytes + "};\n";
}

// An SVG drawing of the strip's size holding `content`.
inline QByteArray svgFile(const QByteArray &content)
{
    return "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"180\" height=\"32\">"
           + content + "</svg>\n";
}

struct BadPicture
{
    QString name;
    QByteArray bytes;
    QString reason;  // a part of the message that says why
    // What the file refers to, written beside it: a file of besideBytes, or
    // a FIFO where besideFifo says so. The initializers let a row leave them
    // out without -Wmissing-field-initializers; clang-tidy 19 takes them for
    // redundant, 22 does not.
    QString besideName = {};      // NOLINT(readability-redundant-member-init)
    QByteArray besideBytes = {};  // NOLINT(readability-redundant-member-init)
    bool besideFifo = false;
    // Where more than 0: the file grown to this size by a hole after its bytes.
    qint64 sparseSize = 0;
};

// Writes `bad` as `path`, and what it refers to beside it.
inline bool writeBadPicture(const QString &path, const BadPicture &bad)
{
    if (!writeFile(path, bad.bytes))
        return false;
    if (bad.sparseSize > 0 && ::truncate(QFile::encodeName(path).constData(), off_t(bad.sparseSize)) != 0)
        return false;
    if (bad.besideName.isEmpty())
        return true;
    const QString beside = QFileInfo(path).dir().filePath(bad.besideName);
    if (bad.besideFifo)
        return ::mkfifo(QFile::encodeName(beside).constData(), 0600) == 0;
    return writeFile(beside, bad.besideBytes);
}

// `bytes` with the byte at `at` inverted.
inline QByteArray withFlippedByte(QByteArray bytes, qsizetype at)
{
    bytes[at] = char(~bytes[at]);
    return bytes;
}

// A BMP's bytes with a 32-bit field changed.
inline QByteArray withLe32(QByteArray bytes, qsizetype at, quint32 value)
{
    putLe32(bytes, at, value);
    return bytes;
}

// A PNG of palette indices made here, for what Qt never writes: indices of
// 1, 2, 4 or 8 bits, `colours` entries of palette (white, black, then greys),
// each pixel's index from `index`, which may reach past the palette, the
// rows in Adam7's seven passes where `interlaced`, and the first entries'
// alphas in a tRNS chunk where `alphas` has any.
inline QByteArray palettePng(int width, int height, int depth, int colours,
                             const std::function<int(int x, int y)> &index, bool interlaced = false,
                             const QByteArray &alphas = {})
{
    const auto be32 = [](quint32 value) {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = char(value >> (24 - 8 * i));
        return bytes;
    };
    const auto chunk = [&](const char *type, const QByteArray &data) {
        const QByteArray named = QByteArray(type) + data;
        quint32 crc = 0xffffffffu;
        for (const char c : named) {
            crc ^= quint8(c);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return be32(quint32(data.size())) + named + be32(~crc);
    };
    QByteArray header = be32(quint32(width)) + be32(quint32(height));
    header += char(depth);
    header += QByteArray("\3\0\0", 3);
    header += char(interlaced ? 1 : 0);
    QByteArray palette;
    for (int i = 0; i < colours; ++i) {
        const char level = i == 0 ? char(255) : i == 1 ? char(0) : char(64 + i % 128);
        palette += QByteArray(3, level);
    }
    struct Pass
    {
        int x, y, dx, dy;
    };
    const QList<Pass> passes = interlaced
                                   ? QList<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                 {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                                   : QList<Pass>{{0, 0, 1, 1}};
    QByteArray rows;
    for (const Pass &pass : passes) {
        if (pass.x >= width)
            continue;
        for (int y = pass.y; y < height; y += pass.dy) {
            rows += '\0';  // no filter
            quint8 byte = 0;
            int bits = 0;
            for (int x = pass.x; x < width; x += pass.dx) {
                byte = quint8((byte << depth) | (index(x, y) & ((1 << depth) - 1)));
                bits += depth;
                if (bits == 8 || x + pass.dx >= width) {
                    rows += char(byte << (8 - bits));
                    byte = 0;
                    bits = 0;
                }
            }
        }
    }
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("PLTE", palette)
           + (alphas.isEmpty() ? QByteArray() : chunk("tRNS", alphas)) + chunk("IDAT", qCompress(rows).mid(4))
           + chunk("IEND", {});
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
    // A PNG with a text chunk, which an ancillary chunk's damaged CRC may go
    // unnoticed in.
    QImage titled = strip;
    titled.setText(QStringLiteral("Title"), QStringLiteral("glyphs"));
    const QByteArray png = encodedPicture(titled, "png");
    const qint64 limitMb = mirolan::engine::PictureLimitMb;
    const auto unsupported = [](QStringView format) {
        return QStringLiteral("формат %1 не поддерживается (подходят BMP, PNG, PBM/PGM/PPM)").arg(format);
    };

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
        {QStringLiteral("mask outside a 16-bit pixel"), withLe32(masks, 54, 0x1f0000),
         QStringLiteral("за пределы")},
        {QStringLiteral("header of 0x7fffffff x 0x7fffffff"),
         withLe32(withLe32(plain.left(54), 18, 0x7fffffff), 22, 0x7fffffff), QStringLiteral("слишком велик")},
        {QStringLiteral("header one row over the allocation limit"),
         withLe32(withLe32(plain.left(54), 18, 1024), 22, quint32(limitMb * 256 + 1)),
         QStringLiteral("слишком велик")},
        {QStringLiteral("header at the allocation limit, without pixels"),
         withLe32(withLe32(plain.left(54), 18, 1024), 22, quint32(limitMb * 256)), cut},
        {QStringLiteral("BMP of width 0"), withLe32(plain, 18, 0),
         QStringLiteral("в заголовке BMP неверный размер рисунка 0 × 32")},
        {QStringLiteral("BMP of height 0"), withLe32(plain, 22, 0),
         QStringLiteral("в заголовке BMP неверный размер рисунка 180 × 0")},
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
        {QStringLiteral("3 GiB starting with BM"),
         QByteArray("BM"),
         QStringLiteral("заголовок BMP в 0 байт"),
         {},
         {},
         false,
         qint64(3) << 30},
        {QStringLiteral("SVG whose image is itself"),
         svgFile(R"(<image xlink:href="bad.bmp" width="180" height="32"/>)"), unsupported(u"SVG")},
        {QStringLiteral("SVG whose image is a FIFO"),
         svgFile(R"(<image href="fifo" width="180" height="32"/>)"),
         unsupported(u"SVG"),
         QStringLiteral("fifo"),
         {},
         true},
        {QStringLiteral("SVG wrapping a refused BMP"),
         svgFile(R"(<image href="other.bmp" width="180" height="32"/>)"), unsupported(u"SVG"),
         QStringLiteral("other.bmp"), plain.chopped(100)},
        {QStringLiteral("SVG with text"), svgFile(R"(<text x="0" y="24" font-size="24">0123456789</text>)"),
         unsupported(u"SVG")},
        {QStringLiteral("SVG, an empty canvas"), svgFile({}), unsupported(u"SVG")},
        {QStringLiteral("SVG compressed"), QByteArray("\x1f\x8b\x08\0\0\0\0\0", 8), unsupported(u"SVG")},
        {QStringLiteral("GIF, an empty LZW stream"), emptyGif(), unsupported(u"GIF")},
        {QStringLiteral("GIF, its LZW stream stopping halfway"),
         [&] {
        const QByteArray gif = gifFile(strip);
        return gif.left(gif.size() / 2) + QByteArray("\0\x3b", 2);
    }(), unsupported(u"GIF")},
        {QStringLiteral("GIF without a colour table"),
         [&] {
        QByteArray gif = gifFile(strip);
        gif[10] = 0;
        return gif.left(13) + gif.mid(13 + 12);
    }(), unsupported(u"GIF")},
        {QStringLiteral("GIF cut in its data"), gifFile(strip).chopped(200), unsupported(u"GIF")},
        {QStringLiteral("XPM row shorter than the width"),
         xpmFile(strip, [](QList<QByteArray> &lines) { lines[5].chop(7); }), unsupported(u"XPM")},
        {QStringLiteral("XPM colour that does not exist"),
         xpmFile(strip, [](QList<QByteArray> &lines) { lines[2] = "# c nosuchcolour"; }),
         unsupported(u"XPM")},
        {QStringLiteral("XBM on one line"),
         encodedPicture(strip.convertToFormat(QImage::Format_Mono), "xbm").replace('\n', ' '),
         unsupported(u"XBM")},
        {QStringLiteral("XBM whose braces are in a comment"),
         QByteArray(
             "#define bad_width 180\n#define bad_height 32\n/* { } */\nstatic char bad_bits[] = {\n0x00, "),
         unsupported(u"XBM")},
        {QStringLiteral("JPEG cut in half, an end marker after"),
         [&] {
        const QByteArray jpeg = encodedPicture(strip, "jpeg");
        return jpeg.left(jpeg.size() / 2) + QByteArray("\xff\xd9", 2);
    }(), unsupported(u"JPEG")},
        {QStringLiteral("JPEG without its end marker"), encodedPicture(strip, "jpeg").chopped(2),
         unsupported(u"JPEG")},
        {QStringLiteral("ICO, indices past its palette"),
         icoFile(8, QByteArray("\0\0\0\0\xff\xff\xff\0", 8), QByteArray(16 * 16, '\5')), unsupported(u"ICO")},
        {QStringLiteral("ICO of white at alpha 0"),
         icoFile(32, {},
                 [] {
        QByteArray pixels;
        for (int i = 0; i < 16 * 16; ++i)
            pixels += QByteArray("\xff\xff\xff\0", 4);
        return pixels;
    }()),
         unsupported(u"ICO")},
        {QStringLiteral("TIFF"), QByteArray("II*\0\x08\0\0\0", 8), unsupported(u"TIFF")},
        {QStringLiteral("WebP"), QByteArray("RIFF\x1a\0\0\0WEBPVP8 ", 16), unsupported(u"WebP")},
        {QStringLiteral("1-bit BMP 181 wide, cut in its last row's padding"),
         bmpFile(patternPicture(181, 32), {1, K::Plain, 40, false, {mirolan::Ink, mirolan::Background}})
             .chopped(1),
         cut},
        {QStringLiteral("24-bit BMP 181 wide, cut in its last row's padding"),
         bmpFile(patternPicture(181, 32), {24}).chopped(1), cut},
        {QStringLiteral("PNG cut in half"), png.left(png.size() / 2), cut},
        {QStringLiteral("PNG without its end chunk"), png.chopped(12), cut},
        {QStringLiteral("PNG with a damaged text chunk"), withFlippedByte(png, png.indexOf("tEXt") + 6),
         QStringLiteral("контрольная сумма")},
        {QStringLiteral("PNG with damaged pixels"), withFlippedByte(png, png.indexOf("IDAT") + 20),
         QStringLiteral("файл PNG повреждён")},
        {QStringLiteral("raw PBM cut"), QByteArray("P4\n180 32\n") + QByteArray(23 * 32 - 1, '\0'), cut},
        {QStringLiteral("raw PPM cut"), QByteArray("P6\n180 32\n255\n") + QByteArray(540 * 32 - 3, '\xff'),
         cut},
        {QStringLiteral("plain PGM cut"),
         QByteArray("P2\n180 32\n255\n") + QByteArray(180 * 31, '0').replace("0", "0 "), cut},
        {QStringLiteral("PGM value above its largest"),
         QByteArray("P5\n180 32\n15\n") + QByteArray(180 * 32 - 1, '\x0f') + QByteArray("\x10"),
         QStringLiteral("больше наибольшего 15")},
        {QStringLiteral("not a picture"), QByteArray("just some text\n"), QStringLiteral("это не рисунок")},
        {QStringLiteral("empty file"), QByteArray(), QStringLiteral("это не рисунок")},
    };
    // An index past a palette shorter than its bits reach, in the last pixel
    // of the last row: each row read is checked, not only the first.
    for (const int depth : {1, 2, 4, 8}) {
        const int colours = depth == 1 ? 1 : 2;
        const auto index = [colours](int x, int y) {
            return x == mirolan::StripWidth - 1 && y == mirolan::StripHeight - 1 ? colours
                                                                                 : (x + y) % colours;
        };
        bad.append({QStringLiteral("%1-bit PNG with an index past its palette of %2").arg(depth).arg(colours),
                    palettePng(mirolan::StripWidth, mirolan::StripHeight, depth, colours, index),
                    QStringLiteral("у точки (179, 31) рисунка PNG цвет %1 вне палитры из %1").arg(colours)});
    }
    // Small on disk and in Qt's own one-bit form, but over the limit in the
    // strip's format.
    const int side = int(std::sqrt(double(limitMb) * 1024 * 1024 / 4)) + 16;
    QImage wide(side, side, QImage::Format_Mono);
    wide.fill(1);
    bad.append({QStringLiteral("PNG over the limit once converted"), encodedPicture(wide, "png"),
                QStringLiteral("слишком велик")});
    // A whole 1-bit BMP of 6 MB whose pixels would take 187 MB.
    QImage large(7000, 7000, QImage::Format_Mono);
    large.fill(1);
    bad.append(
        {QStringLiteral("1-bit BMP of 7000 x 7000"), encodedPicture(large, "bmp"),
         QStringLiteral("рисунок 7000 × 7000 точек слишком велик, в памяти он занял бы больше 128 МБ")});
    return bad;
}

} // namespace fixtures

Q_DECLARE_METATYPE(fixtures::BadPicture)
