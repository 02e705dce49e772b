// The glyph codec against a walk of its bits written here: the first 729 bytes
// are a glyph block, decoded; the bytes after them paint pixels of the strip
// (near-black ones too, which are not ink) before it is encoded again.

#include "fuzz/FuzzSupport.h"

#include "core/GlyphStrip.h"
#include "support/Glyphs.h"

#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <cstdint>

using namespace mirolan;

namespace {

// Byte 18p + c of record k holds column c of page p, bit n the pixel in row
// 8p + n of glyph k's cell.
qsizetype byteOf(int x, int y)
{
    return (x / CellWidth) * GlyphStride + (y / PageRows) * CellWidth + x % CellWidth;
}
int bitOf(int y)
{
    return 1 << (y % PageRows);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray block(reinterpret_cast<const char *>(data),
                     qsizetype(std::min<std::size_t>(size, BlockLength)));
    block.resize(BlockLength, '\0');

    QImage strip = newStrip();
    DecodeGlyphBlock(block, strip);
    for (int y = 0; y < StripHeight; ++y) {
        for (int x = 0; x < StripWidth; ++x) {
            const bool ink = (quint8(block[byteOf(x, y)]) & bitOf(y)) != 0;
            if (strip.pixel(x, y) != (ink ? Ink : Background))
                fuzz::fail("a decoded pixel differs from its bit");
        }
    }

    // Paint: three bytes a pixel, x, y and which of a few colours.
    static const QRgb colours[] = {Ink,           Background,  qRgb(0, 0, 1), qRgb(1, 0, 0),
                                   qRgb(0, 1, 0), 0x00000000u, 0xff000000u,   qRgb(128, 128, 128)};
    for (std::size_t at = BlockLength; at + 3 <= size; at += 3)
        strip.setPixel(data[at] % StripWidth, data[at + 1] % StripHeight, colours[data[at + 2] % 8]);

    QByteArray expected(BlockLength, '\0');
    for (int k = 0; k + 1 < GlyphCount; ++k)
        expected[k * GlyphStride + GlyphBytes] = char(WidthByte);
    for (int y = 0; y < StripHeight; ++y) {
        for (int x = 0; x < StripWidth; ++x) {
            if ((strip.pixel(x, y) & 0x00ffffffu) == 0)
                expected[byteOf(x, y)] = char(quint8(expected[byteOf(x, y)]) | bitOf(y));
        }
    }
    if (EncodeFontBlock(strip) != expected)
        fuzz::fail("the encoded block differs from the strip's bits");
    return 0;
}
