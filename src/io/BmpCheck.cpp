/*
 * Parses the headers of a BMP held in memory, tests them against the file's length and decodes
 * run-length pixel streams. readBmpHeaders turns the raw fields into a BmpLayout, which carries
 * everything the later steps need; checkBmpExtent then compares that layout with the bytes
 * present. decodeRleBmp comes last, because it reads the palette without a bounds test and counts
 * on both earlier calls having passed. A refusal leaves as a thrown Error built by pictureError,
 * so a returned layout or picture is complete.
 */
#include "io/BmpCheck.h"

#include "core/GlyphStrip.h"

#include <QList>
#include <QRgb>
#include <QtEndian>

#include <bit>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace mirolan::io {

namespace {

constexpr qint64 FileHeaderSize = 14;
constexpr qint64 Os2HeaderSize = 12;
constexpr qint64 InfoHeaderSize = 40;
constexpr qint64 V4HeaderSize = 108;
constexpr qint64 V5HeaderSize = 124;

constexpr quint32 BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3;

// These readers test no bounds: the caller must first have compared the offset with the file's
// length. Reading through a pointer lets a field lie at an unaligned offset, on a machine of
// either byte order.
quint16 u16(QByteArrayView file, qint64 at)
{
    return qFromLittleEndian<quint16>(file.data() + at);
}
quint32 u32(QByteArrayView file, qint64 at)
{
    return qFromLittleEndian<quint32>(file.data() + at);
}
// Signed, because a negative height is how a header marks rows stored from the top down.
qint32 i32(QByteArrayView file, qint64 at)
{
    return qFromLittleEndian<qint32>(file.data() + at);
}

QString cutReason(qint64 declared, qint64 actual)
{
    return u"файл обрезан: по заголовку в нём %1 байт, а в действительности %2"_s.arg(declared).arg(actual);
}

// One colour mask of a bit-field picture: a single run of at most 8 set bits
// inside the pixel. Qt scales each channel by the width of its mask and makes
// a wider one black; a mask with gaps has no meaning.
void checkMask(quint32 mask, int bitCount, const QString &channel, const QString &path)
{
    const auto refuse = [&](const QString &why) {
        throw pictureError(path, u"маска цвета %1 (0x%2) %3"_s.arg(channel).arg(mask, 0, 16).arg(why));
    };
    if (mask == 0)
        refuse(u"пуста"_s);
    // Zero had to be refused first, since shifting a 32-bit value by 32 is undefined. Shifted
    // down, a single run is one less than a power of two: 0xF800 gives 0x1F, and 0x1F & 0x20 is 0.
    // A mask of 5 has a gap, and 5 & 6 leaves 4.
    const quint32 run = mask >> std::countr_zero(mask);
    if ((run & (run + 1)) != 0)
        refuse(u"состоит не из одного ряда битов"_s);
    if (std::popcount(run) > 8)
        refuse(u"шире 8 битов"_s);
    // The width test comes first because shifting by 32 would be undefined; a 32-bit mask cannot
    // reach outside a 32-bit pixel anyway.
    if (bitCount < 32 && (mask >> bitCount) != 0)
        refuse(u"выходит за пределы точки в %1 битов"_s.arg(bitCount));
}

// Reads 12 bytes from `at`, or 16 with alpha; the caller has made sure the file holds them.
void checkMasks(QByteArrayView file, qint64 at, bool withAlpha, int bitCount, const QString &path)
{
    const quint32 masks[] = {u32(file, at), u32(file, at + 4), u32(file, at + 8),
                             withAlpha ? u32(file, at + 12) : 0};
    const QString names[] = {u"красного"_s, u"зелёного"_s, u"синего"_s, u"прозрачности"_s};
    quint32 seen = 0;
    for (int i = 0; i < 4; ++i) {
        // Only the alpha mask may be zero; for the other three checkMask refuses it.
        if (i == 3 && masks[i] == 0)
            break;  // no alpha channel
        checkMask(masks[i], bitCount, names[i], path);
        if ((seen & masks[i]) != 0)
            throw pictureError(path, u"маски цветов перекрываются"_s);
        seen |= masks[i];
    }
}

} // namespace

Error pictureError(const QString &path, const QString &reason)
{
    return Error::aboutFile(u"Не удалось загрузить рисунок"_s, path, reason);
}

bool looksLikeBmp(QByteArrayView file)
{
    return file.size() >= 2 && file[0] == 'B' && file[1] == 'M';
}

BmpLayout readBmpHeaders(QByteArrayView file, const QString &path)
{
    const qint64 length = file.size();
    // The four extra bytes are the second header's own size field, which decides how much more
    // must be present.
    if (length < FileHeaderSize + 4)
        throw pictureError(path, cutReason(FileHeaderSize + 4, length));
    const qint64 infoSize = u32(file, FileHeaderSize);
    if (infoSize != Os2HeaderSize && infoSize != InfoHeaderSize && infoSize != V4HeaderSize
        && infoSize != V5HeaderSize) {
        throw pictureError(path, u"заголовок BMP в %1 байт не поддерживается"_s.arg(infoSize));
    }
    if (length < FileHeaderSize + infoSize)
        throw pictureError(path, cutReason(FileHeaderSize + infoSize, length));

    BmpLayout layout;
    // Taken as declared; checkBmpExtent judges this offset once the palette size is known.
    layout.pixelsAt = u32(file, 10);
    layout.headersEnd = FileHeaderSize + infoSize;
    qint64 width = 0, height = 0;
    int planes = 0;
    quint32 compression = BiRgb;
    qint64 colorsUsed = 0;
    if (infoSize == Os2HeaderSize) {
        // The old OS/2 header: 16-bit sizes, never compressed, a full palette.
        layout.os2 = true;
        width = u16(file, 18);
        height = u16(file, 20);
        planes = u16(file, 22);
        layout.bitCount = u16(file, 24);
    } else {
        width = i32(file, 18);
        height = i32(file, 22);
        planes = u16(file, 26);
        layout.bitCount = u16(file, 28);
        compression = u32(file, 30);
        colorsUsed = u32(file, 46);
    }

    // Qt reads the OS/2 sizes as signed 16-bit numbers.
    const qint64 maxSide = layout.os2 ? std::numeric_limits<qint16>::max() : std::numeric_limits<int>::max();
    layout.topDown = height < 0;
    // Negated in 64 bits, so the lowest 32-bit height, -2147483648, becomes a positive number that
    // the size limit below refuses instead of overflowing.
    height = height < 0 ? -height : height;
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide)
        throw pictureError(path, u"в заголовке BMP неверный размер рисунка %1 × %2"_s.arg(width).arg(height));
    layout.size = QSize(int(width), int(height));

    const int bits = layout.bitCount;
    if (planes != 1)
        throw pictureError(path, u"в заголовке BMP %1 плоскостей цвета, а бывает только одна"_s.arg(planes));
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        throw pictureError(path, u"BMP с %1 битами на точку не поддерживается"_s.arg(bits));
    // A known compression at the wrong depth, such as Rle8 with 4 bits, matches none of the first
    // three branches and is refused by the last.
    if (compression == BiRle4 && bits == 4) {
        layout.coding = BmpLayout::Coding::Rle4;
    } else if (compression == BiRle8 && bits == 8) {
        layout.coding = BmpLayout::Coding::Rle8;
    } else if (compression == BiBitfields && (bits == 16 || bits == 32)) {
        // Masks in the header from version 4 on; after a 40-byte header, in
        // the 12 bytes that follow it.
        if (infoSize == InfoHeaderSize) {
            layout.headersEnd += 12;
            if (length < layout.headersEnd)
                throw pictureError(path, cutReason(layout.headersEnd, length));
        }
        // The masks start at byte 54 in both cases: inside a longer header, or right after a
        // 40-byte one.
        checkMasks(file, FileHeaderSize + InfoHeaderSize, infoSize >= V4HeaderSize, bits, path);
    } else if (compression != BiRgb) {
        throw pictureError(
            path, u"сжатие BMP %1 при %2 битах на точку не поддерживается"_s.arg(compression).arg(bits));
    }
    if (layout.topDown && layout.coding != BmpLayout::Coding::Plain)
        throw pictureError(path, u"сжатый рисунок BMP записан сверху вниз, так его хранить нельзя"_s);

    if (bits <= 8) {
        // Zero colours used means a full palette: 4 bits give 16 entries, 8 bits give 256. The
        // OS/2 header has no such field and leaves the zero set above.
        const qint64 colors = colorsUsed != 0 ? colorsUsed : qint64(1) << bits;
        if (colors > 256)
            throw pictureError(path, u"в палитре BMP %1 цветов, больше 256"_s.arg(colors));
        layout.paletteSize = int(colors);
    }
    return layout;
}

void checkBmpExtent(QByteArrayView file, const BmpLayout &layout, const QString &path)
{
    const qint64 length = file.size();
    // With a 40-byte header and 256 colours this is 54 + 256 * 4 = 1078, the earliest byte where
    // pixels may start.
    const qint64 paletteEnd = layout.headersEnd + qint64(layout.paletteSize) * (layout.os2 ? 3 : 4);
    if (layout.pixelsAt < paletteEnd) {
        if (layout.paletteSize > 0 && layout.pixelsAt >= layout.headersEnd) {
            throw pictureError(path,
                               u"палитра BMP в %1 цветов не помещается между заголовком и точками"_s.arg(
                                   layout.paletteSize));
        }
        throw pictureError(
            path, u"точки рисунка BMP начинаются внутри его заголовка (смещение %1)"_s.arg(layout.pixelsAt));
    }
    if (layout.pixelsAt > length) {
        throw pictureError(
            path, u"файл обрезан: точки рисунка по заголовку начинаются с байта %1, а в файле %2 байт"_s
                      .arg(layout.pixelsAt)
                      .arg(length));
    }
    if (layout.coding != BmpLayout::Coding::Plain)
        return;  // the stream is checked as it is decoded
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
    // so 16 bytes.
    const qint64 rowBytes = (layout.size.width() * qint64(layout.bitCount) + 31) / 32 * 4;
    const qint64 rows = layout.size.height();
    // Divides rather than multiplies, as rowBytes * rows can exceed 64 bits for the largest
    // declared sizes. The row count is positive, and the pixel offset was found to be within the
    // file above.
    if (rowBytes > (length - layout.pixelsAt) / rows) {
        // The declared length, where it can be counted at all.
        const qint64 room = std::numeric_limits<qint64>::max() - layout.pixelsAt;
        if (rowBytes > room / rows)
            throw pictureError(path, u"файл обрезан: по заголовку в нём больше байт, чем может быть"_s);
        throw pictureError(path, cutReason(layout.pixelsAt + rowBytes * rows, length));
    }
}

QImage decodeRleBmp(QByteArrayView file, const BmpLayout &layout, const QString &path)
{
    const int width = layout.size.width(), height = layout.size.height();
    const bool rle4 = layout.coding == BmpLayout::Coding::Rle4;

    QList<QRgb> palette(layout.paletteSize);
    const qint64 entry = layout.os2 ? 3 : 4;
    for (int i = 0; i < layout.paletteSize; ++i) {
        // Entries are stored blue, green, red; a fourth byte, where there is one, is skipped.
        const char *bgr = file.data() + layout.headersEnd + i * entry;
        palette[i] = qRgb(quint8(bgr[2]), quint8(bgr[1]), quint8(bgr[0]));
    }

    QImage picture(layout.size, PixelFormat);
    if (picture.isNull())
        throw pictureError(path, u"не хватило памяти"_s);
    // Jumps and early line ends leave pixels unwritten, and a new QImage's memory is not
    // initialised.
    picture.fill(Background);

    const auto cut = [&] {
        return pictureError(path, u"файл обрезан: поток точек BMP кончился раньше отметки конца рисунка"_s);
    };
    const auto outside = [&] {
        return pictureError(path,
                            u"поток точек BMP выходит за пределы рисунка %1 × %2"_s.arg(width).arg(height));
    };
    // A palette may be shorter than the depth allows, so an index that fits its 4 or 8 bits can
    // still name no entry.
    const auto colour = [&](int index) {
        if (index >= palette.size())
            throw pictureError(
                path, u"у точки рисунка BMP цвет %1 вне палитры из %2"_s.arg(index).arg(palette.size()));
        return palette[index];
    };

    // Rows are stored from the bottom up: stream row y is picture row height-1-y.
    const qint64 length = file.size();
    qint64 at = layout.pixelsAt;
    // The next pixel to write. After a full row x equals width, and after the last line end y
    // equals height; both are accepted until something tries to draw or jump there.
    qint64 x = 0, y = 0;
    // Tests no position itself: each branch that draws first checks that its whole run fits the
    // row. The cast needs PixelFormat to have 32-bit pixels.
    const auto put = [&](int index) {
        reinterpret_cast<QRgb *>(picture.scanLine(int(height - 1 - y)))[x++] = colour(index);
    };
    // Each turn consumes at least two bytes, so a stream without an end mark runs into the length
    // test instead of looping for ever.
    for (;;) {
        if (length - at < 2)
            throw cut();
        const int count = quint8(file[at]);
        const int code = quint8(file[at + 1]);
        at += 2;
        if (count > 0) {
            // A run of `count` pixels: one index, or two alternating in 4 bits.
            if (y >= height || count > width - x)
                throw outside();
            // In 4 bits the high half comes first: count 5 with code 0x12 draws 1, 2, 1, 2, 1.
            for (int i = 0; i < count; ++i)
                put(rle4 ? (i % 2 == 0 ? code >> 4 : code & 0x0f) : code);
        } else if (code == 0) {  // end of line
            x = 0;
            ++y;
        } else if (code == 1) {  // end of bitmap
            return picture;
        } else if (code == 2) {  // jump right and up
            if (length - at < 2)
                throw cut();
            x += quint8(file[at]);
            y += quint8(file[at + 1]);
            at += 2;
            if (x >= width || y >= height)
                throw outside();
        } else {  // `code` pixels given one by one, padded to a 16-bit boundary
            // Here code is 3 to 255. Five 4-bit pixels take (5 + 1) / 2 = 3 bytes and one of
            // padding, so 4 are consumed; the padding too must lie inside the file.
            const qint64 bytes = rle4 ? (code + 1) / 2 : code;
            if (length - at < bytes + bytes % 2)
                throw cut();
            if (y >= height || code > width - x)
                throw outside();
            for (int i = 0; i < code; ++i) {
                const int byte = quint8(file[at + (rle4 ? i / 2 : i)]);
                put(rle4 ? (i % 2 == 0 ? byte >> 4 : byte & 0x0f) : byte);
            }
            at += bytes + bytes % 2;
        }
    }
}

} // namespace mirolan::io
