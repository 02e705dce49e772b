/*
 * Turns a QImage into the bytes of a BMP file laid out as a BmpKind asks. The pixel data is
 * encoded first, run-length or as padded rows, because its length goes into the header. The
 * header, masks and palette are then written at fixed offsets into a zero-filled block, and the
 * pixels follow it. A table of named kinds at the end lets one test run over the supported
 * layouts.
 */
#pragma once

// BMP files written byte by byte, of every kind a BMP reader meets: 1, 4, 8,
// 16, 24 and 32 bits a pixel, run-length-encoded at 4 and 8 bits, bit masks,
// the old OS/2 header and the version 4 and 5 headers, rows top-down.

#include "core/GlyphStrip.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QtEndian>

#include <algorithm>
#include <array>

namespace fixtures {

inline constexpr QRgb Grey = qRgb(128, 128, 128);

// An aggregate filled by position in everyBmpKind(), so the order of the fields is part of its
// use: a field moved or inserted shifts the values in that table.
struct BmpKind
{
    enum Coding { Plain, Rle4, Rle8, Bitfields };

    int bitCount = 24;
    Coding coding = Plain;
    int headerSize = 40;       // 12 (OS/2), 40, 108 or 124
    bool topDown = false;
    // The palette at 8 bits or fewer: ink, background, grey first.
    QList<QRgb> palette = {mirolan::Ink, mirolan::Background, Grey};
    // Red, green, blue and alpha masks for Bitfields.
    std::array<quint32, 4> masks = {0xf800, 0x07e0, 0x001f, 0};
};

// Overwrites two bytes in place and never grows the array, so `at` and the byte after it must
// already exist. Only the low 16 bits of the value are kept.
inline void putLe16(QByteArray &bytes, qsizetype at, quint32 value)
{
    qToLittleEndian(quint16(value), bytes.data() + at);
}
inline void putLe32(QByteArray &bytes, qsizetype at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

namespace detail {

// A channel of 8 bits scaled into a mask: 255 all its bits.
inline quint32 intoMask(int channel, quint32 mask)
{
    // An absent channel has no bits to fill, and without this return the loop below would find no
    // set bit to stop at.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    // The mask's bits must be contiguous, since the shifted mask serves as the channel's largest
    // value. For 128 in 0x07e0 the shift is 5 and max is 63, so 128 * 63 / 255 gives 31, stored as
    // 0x03e0. The product is taken in 64 bits because a wide mask times 255 overflows 32.
    const quint64 max = mask >> shift;
    return quint32(quint64(channel) * max / 255) << shift;
}

// Splits one row into runs of two or more equal indices and stretches without such runs. The 8-bit
// row 0 0 0 1 2 0 1 becomes 03 00 for the run, then 00 04 01 02 00 01 for the four literals. The
// end-of-row marker is left to the caller.
inline void appendRleRow(QByteArray &out, const QList<int> &row, bool rle4)
{
    const auto runAt = [&](qsizetype x) {
        qsizetype n = 1;
        // A count has one byte, so a run stops at 255. Of 256 equal pixels the last one is left
        // over and goes out as a run of one.
        while (x + n < row.size() && n < 255 && row[x + n] == row[x])
            ++n;
        return n;
    };
    const auto encodedRun = [&](int count, int index) {
        // At 4 bits a reader alternates between the high and low halves of the byte, so both hold
        // the same index; it must be below 16.
        out.append(char(count));
        out.append(char(rle4 ? (index << 4) | index : index));
    };
    qsizetype x = 0;
    while (x < row.size()) {
        if (const qsizetype run = runAt(x); run >= 2) {
            encodedRun(int(run), row[x]);
            x += run;
            continue;
        }
        // The stretch ends where a run begins or at 255 pixels. The pixel at x is known to start
        // no run, so at least one is taken and the outer loop moves on.
        qsizetype end = x;
        while (end < row.size() && end - x < 255 && runAt(end) < 2)
            ++end;
        const int count = int(end - x);
        // A zero byte followed by 0, 1 or 2 means end of line, end of bitmap or a jump, so a
        // literal stretch needs at least three pixels. Shorter ones are written as runs of one.
        if (count < 3) {
            for (int i = 0; i < count; ++i)
                encodedRun(1, row[x + i]);
        } else {
            out.append(char(0));
            out.append(char(count));
            QByteArray data;
            for (int i = 0; i < count; ++i) {
                if (!rle4)
                    data.append(char(row[x + i]));
                else if (i % 2 == 0)
                    data.append(char(row[x + i] << 4));
                else
                    data.back() = char(data.back() | row[x + i]);
            }
            // Literal data must fill whole 16-bit words: five 4-bit indices take three bytes and
            // get a fourth. The count still says five.
            if (data.size() % 2 != 0)
                data.append(char(0));
            out.append(data);
        }
        x = end;
    }
}

} // namespace detail

// `picture` as a BMP of `kind`. At 8 bits or fewer every pixel must be a
// colour of the palette.
inline QByteArray bmpFile(const QImage &picture, const BmpKind &kind = {})
{
    const int width = picture.width(), height = picture.height();
    const bool os2 = kind.headerSize == 12;
    const bool indexed = kind.bitCount <= 8;
    const int paletteEntries = indexed ? int(kind.palette.size()) : 0;
    const int entryBytes = os2 ? 3 : 4;
    // After a 40-byte header the three masks are an extra block of 12 bytes. The longer headers
    // have room for them inside, so nothing is added.
    const int masksAfter = kind.coding == BmpKind::Bitfields && kind.headerSize == 40 ? 12 : 0;
    // Where the pixels start: 14 bytes of file header, then the rest. The default palette at 8
    // bits gives 14 + 40 + 0 + 3 * 4 = 66.
    const int offset = 14 + kind.headerSize + masksAfter + paletteEntries * entryBytes;

    // The first match wins, so grey repeated through a full palette is still index 2. Alpha is
    // forced opaque to match the palette's colours. A colour not found yields the palette's size,
    // an index past its end.
    const auto index = [&](int x, int y) {
        return int(std::find(kind.palette.begin(), kind.palette.end(), picture.pixel(x, y) | 0xff000000u)
                   - kind.palette.begin());
    };

    QByteArray pixels;
    if (kind.coding == BmpKind::Rle4 || kind.coding == BmpKind::Rle8) {
        for (int r = 0; r < height; ++r) {
            QList<int> row;
            for (int x = 0; x < width; ++x)
                row.append(index(x, height - 1 - r));
            detail::appendRleRow(pixels, row, kind.coding == BmpKind::Rle4);
            // The length is given because a QByteArray made from a bare C string would stop at the
            // first zero. 0 0 ends a row, 0 1 the whole bitmap.
            pixels.append(r + 1 < height ? QByteArray("\0\0", 2) : QByteArray("\0\1", 2));
        }
    } else {
        // Rows are padded to a multiple of four bytes: five pixels at 24 bits are 120 bits,
        // rounded up to 16 bytes.
        const int rowBytes = (width * kind.bitCount + 31) / 32 * 4;
        pixels = QByteArray(qsizetype(rowBytes) * height, '\0');
        for (int r = 0; r < height; ++r) {
            const int y = kind.topDown ? r : height - 1 - r;
            const qsizetype row = qsizetype(r) * rowBytes;
            for (int x = 0; x < width; ++x) {
                const QRgb c = picture.pixel(x, y);
                if (indexed) {
                    const int bitAt = x * kind.bitCount;
                    // The leftmost pixel takes the highest bits. At 4 bits, x = 3 starts at bit
                    // 12, which is byte 1 with shift 0, the low half. Combining with OR relies on
                    // the buffer starting as zeros.
                    const int shift = 8 - kind.bitCount - bitAt % 8;
                    pixels[row + bitAt / 8] = char(pixels[row + bitAt / 8] | (index(x, y) << shift));
                } else if (kind.bitCount == 24) {
                    pixels[row + 3 * x] = char(qBlue(c));
                    pixels[row + 3 * x + 1] = char(qGreen(c));
                    pixels[row + 3 * x + 2] = char(qRed(c));
                } else {
                    // Without Bitfields the file carries no masks and a reader assumes these:
                    // 5-5-5 at 16 bits, 8-8-8 at 32.
                    const std::array<quint32, 4> masks =
                        kind.coding == BmpKind::Bitfields ? kind.masks
                        : kind.bitCount == 16             ? std::array<quint32, 4>{0x7c00, 0x03e0, 0x001f, 0}
                                                          : std::array<quint32, 4>{0xff0000, 0xff00, 0xff, 0};
                    // Alpha is written as fully opaque whatever the picture holds; a zero alpha
                    // mask leaves those bits clear.
                    const quint32 value =
                        detail::intoMask(qRed(c), masks[0]) | detail::intoMask(qGreen(c), masks[1])
                        | detail::intoMask(qBlue(c), masks[2]) | detail::intoMask(255, masks[3]);
                    if (kind.bitCount == 16)
                        putLe16(pixels, row + 2 * x, value);
                    else
                        putLe32(pixels, row + 4 * x, value);
                }
            }
        }
    }

    // Fields not set below stay zero, among them the reserved ones and the fourth byte of each
    // 4-byte palette entry.
    QByteArray bytes(offset, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    putLe32(bytes, 2, quint32(offset + pixels.size()));
    putLe32(bytes, 10, quint32(offset));
    putLe32(bytes, 14, quint32(kind.headerSize));
    if (os2) {
        putLe16(bytes, 18, quint32(width));
        putLe16(bytes, 20, quint32(height));
        putLe16(bytes, 22, 1);
        putLe16(bytes, 24, quint32(kind.bitCount));
    } else {
        putLe32(bytes, 18, quint32(width));
        // A negative height marks rows stored top-down; the cast keeps its two's complement bits,
        // so -5 is written as 0xfffffffb.
        putLe32(bytes, 22, quint32(kind.topDown ? -height : height));
        putLe16(bytes, 26, 1);
        putLe16(bytes, 28, quint32(kind.bitCount));
        const quint32 compression = kind.coding == BmpKind::Rle8        ? 1
                                    : kind.coding == BmpKind::Rle4      ? 2
                                    : kind.coding == BmpKind::Bitfields ? 3
                                                                        : 0;
        putLe32(bytes, 30, compression);
        putLe32(bytes, 34, quint32(pixels.size()));
        putLe32(bytes, 38, 3780);
        putLe32(bytes, 42, 3780);
        // The count lets a palette be shorter than the bit depth allows, such as three entries at
        // 8 bits.
        putLe32(bytes, 46, quint32(paletteEntries));
        if (kind.coding == BmpKind::Bitfields) {
            // Offset 54 is just past a 40-byte header and also where the longer headers keep their
            // masks. With 40 bytes only three fit: a fourth would land at 66, beyond the end of
            // the block.
            for (int i = 0; i < (kind.headerSize == 40 ? 3 : 4); ++i)
                putLe32(bytes, 54 + 4 * i, kind.masks[size_t(i)]);
        }
    }
    const int paletteAt = 14 + kind.headerSize + masksAfter;
    for (int i = 0; i < paletteEntries; ++i) {
        const QRgb c = kind.palette[i];
        bytes[paletteAt + entryBytes * i] = char(qBlue(c));
        bytes[paletteAt + entryBytes * i + 1] = char(qGreen(c));
        bytes[paletteAt + entryBytes * i + 2] = char(qRed(c));
    }
    return bytes + pixels;
}

// Every kind of BMP file, named, for tables of tests and the fuzzers' seeds.
struct NamedBmpKind
{
    const char *name;
    BmpKind kind;
};

inline QList<NamedBmpKind> everyBmpKind()
{
    using K = BmpKind;
    // Fields left out take BmpKind's defaults, so {4} is a plain 4-bit file with a 40-byte header.
    // The 1-bit kinds list only two colours, as index 2 does not fit in one bit, so pictures for
    // them must not contain grey. An empty palette is harmless above 8 bits, where it is not used.
    QList<NamedBmpKind> kinds = {
        {"1-bit", {1, K::Plain, 40, false, {mirolan::Ink, mirolan::Background}}},
        {"4-bit", {4}},
        {"8-bit", {8}},
        {"16-bit", {16}},
        {"24-bit", {24}},
        {"32-bit", {32}},
        {"4-bit RLE", {4, K::Rle4}},
        {"8-bit RLE", {8, K::Rle8}},
        {"16-bit masks 5-6-5", {16, K::Bitfields}},
        {"32-bit masks", {32, K::Bitfields, 40, false, {}, {0xff0000, 0xff00, 0xff, 0}}},
        {"32-bit masks, version 4 header with alpha",
         {32, K::Bitfields, 108, false, {}, {0xff00, 0xff0000, 0xff000000, 0xff}}},
        // Channels narrower or wider than a byte, alpha too: all their bits
        // set is 255, so that opaque black stays ink.
        {"16-bit masks 1-5-5-5, version 4 header",
         {16, K::Bitfields, 108, false, {}, {0x7c00, 0x03e0, 0x001f, 0x8000}}},
        {"16-bit masks 4-4-4-4, version 4 header",
         {16, K::Bitfields, 108, false, {}, {0x0f00, 0x00f0, 0x000f, 0xf000}}},
        {"32-bit masks, 1-bit alpha",
         {32, K::Bitfields, 108, false, {}, {0xff0000, 0xff00, 0xff, 0x80000000}}},
        {"32-bit masks, 2-bit alpha",
         {32, K::Bitfields, 108, false, {}, {0xff0000, 0xff00, 0xff, 0xc0000000}}},
        {"32-bit masks 2-10-10-10",
         {32, K::Bitfields, 108, false, {}, {0x3ff00000, 0x000ffc00, 0x000003ff, 0xc0000000}}},
        {"24-bit, version 5 header", {24, K::Plain, 124}},
        {"8-bit RLE, version 5 header", {8, K::Rle8, 124}},
        {"OS/2 1-bit", {1, K::Plain, 12, false, {mirolan::Ink, mirolan::Background}}},
        {"OS/2 4-bit", {4, K::Plain, 12, false, QList<QRgb>(16, Grey)}},
        {"OS/2 8-bit", {8, K::Plain, 12, false, QList<QRgb>(256, Grey)}},
        {"OS/2 24-bit", {24, K::Plain, 12}},
        {"1-bit top-down", {1, K::Plain, 40, true, {mirolan::Ink, mirolan::Background}}},
        {"8-bit top-down", {8, K::Plain, 40, true}},
        {"24-bit top-down", {24, K::Plain, 40, true}},
        {"32-bit top-down", {32, K::Plain, 40, true}},
    };
    // The OS/2 palettes are full, as that header demands: ink, background, grey first.
    for (NamedBmpKind &named : kinds) {
        // The size test passes over the 1-bit kind, with two colours, and the 24-bit one, with the
        // default three. Entry 2 is already grey from the fill.
        if (named.kind.headerSize == 12 && named.kind.palette.size() > 3) {
            named.kind.palette[0] = mirolan::Ink;
            named.kind.palette[1] = mirolan::Background;
        }
    }
    return kinds;
}

} // namespace fixtures
