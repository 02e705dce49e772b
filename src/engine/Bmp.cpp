// BMP files, read and written by hand. Every size the headers declare is held
// against the file before a pixel is decoded, so that what is decoded comes
// from the file alone: a palette or pixel rows past the file's end, masks
// that cannot be used, pixels naming colours the palette lacks, run-length
// streams that skip pixels or leave the picture are refused or made
// background, never left to chance.

#include "engine/Layout.h"
#include "engine/PictureReaders.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <limits>
#include <utility>

namespace mirolan::engine::pictures {

namespace {

constexpr std::int64_t FileHeaderSize = 14;
constexpr std::int64_t Os2HeaderSize = 12;
constexpr std::int64_t InfoHeaderSize = 40;
constexpr std::int64_t V4HeaderSize = 108;
constexpr std::int64_t V5HeaderSize = 124;

constexpr std::uint32_t BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3;

std::uint32_t u16(Bytes file, std::int64_t at)
{
    return std::uint32_t(file[std::size_t(at)]) | (std::uint32_t(file[std::size_t(at) + 1]) << 8);
}
std::uint32_t u32(Bytes file, std::int64_t at)
{
    return u16(file, at) | (u16(file, at + 2) << 16);
}
std::int32_t i32(Bytes file, std::int64_t at)
{
    // Modular since C++20; the libc++ that emscripten builds the page with has no std::bit_cast.
    return static_cast<std::int32_t>(u32(file, at));
}

std::string str(std::int64_t n)
{
    return std::to_string(n);
}

std::string hex(std::uint32_t n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", n);
    return text;
}

// What the headers of a BMP file declare.
struct BmpLayout
{
    enum class Coding { Plain, Rle4, Rle8 };

    int width = 0, height = 0;  // positive
    int bitCount = 0;           // 1, 4, 8, 16, 24 or 32
    Coding coding = Coding::Plain;
    bool topDown = false;
    bool os2 = false;               // the old 12-byte header: palette entries of 3 bytes
    std::int64_t headersEnd = 0;    // where the headers (and masks stored after them) end
    int paletteSize = 0;            // entries; 0 above 8 bits a pixel
    std::int64_t pixelsAt = 0;      // where the pixel rows or the run-length stream start
    bool bitfields = false;         // masks give the channels
    std::uint32_t masks[4] = {};    // red, green, blue, alpha (0: none); alpha alone without bit fields
};

// One colour mask of a bit-field picture: a single run of set bits inside the
// pixel, of any width (sampleToByte makes a byte of it). A mask with gaps has
// no meaning.
void checkMask(std::uint32_t mask, int bitCount, const char *channel, const std::string &path)
{
    const auto refuse = [&](const std::string &why) {
        throw pictureError(path, std::string("маска цвета ") + channel + " (0x" + hex(mask) + ") " + why);
    };
    if (mask == 0)
        refuse("пуста");
    const std::uint32_t run = mask >> std::countr_zero(mask);
    if ((run & (run + 1)) != 0)
        refuse("состоит не из одного ряда битов");
    if (bitCount < 32 && (mask >> bitCount) != 0)
        refuse("выходит за пределы точки в " + str(bitCount) + " битов");
}

void readMasks(Bytes file, std::int64_t at, bool withAlpha, BmpLayout &layout, const std::string &path)
{
    const char *names[] = {"красного", "зелёного", "синего", "прозрачности"};
    std::uint32_t seen = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t mask = i < 3 || withAlpha ? u32(file, at + 4 * i) : 0;
        if (i == 3 && mask == 0)
            break;  // no alpha channel
        checkMask(mask, layout.bitCount, names[i], path);
        if ((seen & mask) != 0)
            throw pictureError(path, "маски цветов перекрываются");
        seen |= mask;
        layout.masks[i] = mask;
    }
}

// The headers of a BMP file whose first bytes are `head` and whose size is
// `length`. Refused when they are cut off or of a kind not read here: header
// sizes other than 12, 40, 108 and 124 bytes, depths other than 1, 4, 8, 16,
// 24 and 32 bits, a compression other than none, run-length (4 or 8 bits) and
// bit masks (16 or 32 bits); masks that are zero, not one run of bits,
// outside the pixel or overlapping; a compressed picture stored
// top-down.
BmpLayout readHeaders(Bytes head, std::int64_t length, const std::string &path)
{
    const auto need = [&](std::int64_t bytes) {
        if (length < bytes)
            throw pictureError(path, cutReason(bytes, length));
        if (std::cmp_less(head.size(), bytes))
            throw Error::internal("начало рисунка прочитано не целиком");
    };
    need(FileHeaderSize + 4);
    const std::int64_t infoSize = u32(head, FileHeaderSize);
    if (infoSize != Os2HeaderSize && infoSize != InfoHeaderSize && infoSize != V4HeaderSize
        && infoSize != V5HeaderSize)
        throw pictureError(path, "заголовок BMP в " + str(infoSize) + " байт не поддерживается");
    need(FileHeaderSize + infoSize);

    BmpLayout layout;
    layout.pixelsAt = u32(head, 10);
    layout.headersEnd = FileHeaderSize + infoSize;
    std::int64_t width = 0, height = 0, colorsUsed = 0;
    std::uint32_t planes = 0, compression = BiRgb;
    if (infoSize == Os2HeaderSize) {
        // The old OS/2 header: 16-bit sizes, never compressed, a full palette.
        layout.os2 = true;
        width = u16(head, 18);
        height = u16(head, 20);
        planes = u16(head, 22);
        layout.bitCount = int(u16(head, 24));
    } else {
        width = i32(head, 18);
        height = i32(head, 22);
        planes = u16(head, 26);
        layout.bitCount = int(u16(head, 28));
        compression = u32(head, 30);
        colorsUsed = u32(head, 46);
    }

    // OS/2 sizes are taken as signed 16-bit numbers, as other readers take them.
    const std::int64_t maxSide = layout.os2 ? std::numeric_limits<std::int16_t>::max()
                                            : std::numeric_limits<std::int32_t>::max();
    layout.topDown = height < 0;
    height = height < 0 ? -height : height;
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide)
        throw pictureError(path,
                           "в заголовке BMP неверный размер рисунка " + str(width) + " × " + str(height));
    layout.width = int(width);
    layout.height = int(height);

    const int bits = layout.bitCount;
    if (planes != 1)
        throw pictureError(path,
                           "в заголовке BMP " + str(planes) + " плоскостей цвета, а бывает только одна");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        throw pictureError(path, "BMP с " + str(bits) + " битами на точку не поддерживается");
    if (compression == BiRle4 && bits == 4) {
        layout.coding = BmpLayout::Coding::Rle4;
    } else if (compression == BiRle8 && bits == 8) {
        layout.coding = BmpLayout::Coding::Rle8;
    } else if (compression == BiBitfields && (bits == 16 || bits == 32)) {
        // Masks in the header from version 4 on; after a 40-byte header, in
        // the 12 bytes that follow it.
        if (infoSize == InfoHeaderSize) {
            layout.headersEnd += 12;
            need(layout.headersEnd);
        }
        layout.bitfields = true;
        readMasks(head, FileHeaderSize + InfoHeaderSize, infoSize >= V4HeaderSize, layout, path);
    } else if (compression != BiRgb) {
        throw pictureError(path, "сжатие BMP " + str(compression) + " при " + str(bits)
                                     + " битах на точку не поддерживается");
    } else if (bits == 32 && infoSize >= V4HeaderSize
               && u32(head, FileHeaderSize + InfoHeaderSize + 12) == 0xff000000u) {
        // Uncompressed 32-bit pixels whose version 4 or 5 header names the
        // top byte as alpha: writers of ARGB pictures store them so, and
        // other readers take the alpha from that byte.
        layout.masks[3] = 0xff000000u;
    }
    if (layout.topDown && layout.coding != BmpLayout::Coding::Plain)
        throw pictureError(path, "сжатый рисунок BMP записан сверху вниз, так его хранить нельзя");

    if (bits <= 8) {
        const std::int64_t colors = colorsUsed != 0 ? colorsUsed : std::int64_t(1) << bits;
        if (colors > 256)
            throw pictureError(path, "в палитре BMP " + str(colors) + " цветов, больше 256");
        layout.paletteSize = int(colors);
    }
    return layout;
}

std::int64_t rowBytes(const BmpLayout &layout)
{
    return (layout.width * std::int64_t(layout.bitCount) + 31) / 32 * 4;
}

// Refuses a layout that does not fit its file: a palette larger than the room
// between the headers and the pixels, pixels starting inside the headers or the
// palette, uncompressed pixel rows reaching past the end of the file.
void checkExtent(const BmpLayout &layout, std::int64_t length, const std::string &path)
{
    const std::int64_t paletteEnd =
        layout.headersEnd + std::int64_t(layout.paletteSize) * (layout.os2 ? 3 : 4);
    if (layout.pixelsAt < paletteEnd) {
        if (layout.paletteSize > 0 && layout.pixelsAt >= layout.headersEnd)
            throw pictureError(path, "палитра BMP в " + str(layout.paletteSize)
                                         + " цветов не помещается между заголовком и точками");
        throw pictureError(path, "точки рисунка BMP начинаются внутри его заголовка (смещение "
                                     + str(layout.pixelsAt) + ")");
    }
    if (layout.pixelsAt > length)
        throw pictureError(path, "файл обрезан: точки рисунка по заголовку начинаются с байта "
                                     + str(layout.pixelsAt) + ", а в файле " + str(length) + " байт");
    if (layout.coding != BmpLayout::Coding::Plain)
        return;  // the stream is checked as it is decoded
    const std::int64_t row = rowBytes(layout);
    const std::int64_t rows = layout.height;
    if (row > (length - layout.pixelsAt) / rows) {
        // The declared length, where it can be counted at all.
        const std::int64_t room = std::numeric_limits<std::int64_t>::max() - layout.pixelsAt;
        if (row > room / rows)
            throw pictureError(path, "файл обрезан: по заголовку в нём больше байт, чем может быть");
        throw pictureError(path, cutReason(layout.pixelsAt + row * rows, length));
    }
}

std::vector<Rgb> readPalette(Bytes file, const BmpLayout &layout)
{
    std::vector<Rgb> palette(std::size_t(layout.paletteSize));
    const std::int64_t entry = layout.os2 ? 3 : 4;
    for (int i = 0; i < layout.paletteSize; ++i) {
        const std::size_t at = std::size_t(layout.headersEnd + i * entry);
        palette[std::size_t(i)] = rgb(file[at + 2], file[at + 1], file[at]);
    }
    return palette;
}

std::string paletteReason(int x, int y, int index, std::size_t colors)
{
    return "у точки (" + str(x) + ", " + str(y) + ") цвет " + str(index) + " вне палитры из "
           + str(std::int64_t(colors));
}

// A channel of a bit-field pixel as a byte: all its bits set is 255.
int channel(std::uint32_t value, std::uint32_t mask)
{
    const int shift = std::countr_zero(mask);
    return sampleToByte((value & mask) >> shift, mask >> shift);
}

Image decodePlain(Bytes file, const BmpLayout &layout, const std::string &path)
{
    const int width = layout.width, height = layout.height, bits = layout.bitCount;
    const std::vector<Rgb> palette = readPalette(file, layout);
    std::uint32_t masks[4] = {0x7c00, 0x03e0, 0x001f, 0};
    if (bits == 32)
        masks[0] = 0xff0000, masks[1] = 0xff00, masks[2] = 0xff;
    if (layout.bitfields)
        std::copy(std::begin(layout.masks), std::end(layout.masks), masks);
    else if (bits == 32)
        masks[3] = layout.masks[3];
    const bool alpha = masks[3] != 0;
    bool anyCovered = false;

    Image picture = newPicture(width, height, path);
    const std::int64_t stride = rowBytes(layout);
    for (int y = 0; y < height; ++y) {
        const int stored = layout.topDown ? y : height - 1 - y;
        const std::uint8_t *in = file.data() + layout.pixelsAt + stored * stride;
        Rgb *out = picture.row(y);
        for (int x = 0; x < width; ++x) {
            if (bits <= 8) {
                const int bitAt = x * bits;
                const int index = (in[bitAt / 8] >> (8 - bits - bitAt % 8)) & ((1 << bits) - 1);
                if (std::size_t(index) >= palette.size())
                    throw pictureError(path, paletteReason(x, y, index, palette.size()));
                out[x] = palette[std::size_t(index)];
            } else if (bits == 24) {
                out[x] = rgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
            } else {
                const std::uint8_t *p = in + (bits / 8) * x;
                const std::uint32_t value = bits == 16 ? std::uint32_t(p[0] | (p[1] << 8))
                                                       : std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8)
                                                             | (std::uint32_t(p[2]) << 16)
                                                             | (std::uint32_t(p[3]) << 24);
                const Rgb colour =
                    rgb(channel(value, masks[0]), channel(value, masks[1]), channel(value, masks[2]));
                if (!alpha) {
                    out[x] = colour;
                    continue;
                }
                // Kept straight with its alpha until the whole picture is known.
                const int a = channel(value, masks[3]);
                anyCovered = anyCovered || a != 0;
                out[x] = (colour & 0x00ffffffu) | (Rgb(a) << 24);
            }
        }
    }
    if (!alpha)
        return picture;
    // Writers of 32-bit BMPs often leave the fourth byte 0 while they mean
    // every pixel opaque: a picture with no pixel covered at all is taken so.
    const bool opaque = bits == 32 && !anyCovered;
    for (int y = 0; y < height; ++y) {
        for (Rgb *p = picture.row(y), *end = p + width; p != end; ++p) {
            *p = opaque ? *p | 0xff000000u
                        : overBackground(int((*p >> 16) & 0xff), int((*p >> 8) & 0xff), int(*p & 0xff),
                                         int(*p >> 24));
        }
    }
    return picture;
}

// The picture of a run-length-encoded BMP. The stream must end with its
// end-of-bitmap mark inside the file, and no run or jump may leave the
// picture; the pixels it leaves unwritten are background. Every pixel must
// name an entry of the palette.
Image decodeRle(Bytes file, const BmpLayout &layout, const std::string &path)
{
    const int width = layout.width, height = layout.height;
    const bool rle4 = layout.coding == BmpLayout::Coding::Rle4;
    const std::vector<Rgb> palette = readPalette(file, layout);
    Image picture = newPicture(width, height, path);

    const auto cut = [&] {
        return pictureError(path, "файл обрезан: поток точек BMP кончился раньше отметки конца рисунка");
    };
    const auto outside = [&] {
        return pictureError(path,
                            "поток точек BMP выходит за пределы рисунка " + str(width) + " × " + str(height));
    };
    const auto colour = [&](int index) {
        if (std::size_t(index) >= palette.size())
            throw pictureError(path, "у точки рисунка BMP цвет " + str(index) + " вне палитры из "
                                         + str(std::int64_t(palette.size())));
        return palette[std::size_t(index)];
    };

    // Rows are stored from the bottom up: stream row y is picture row height-1-y.
    const std::int64_t length = std::int64_t(file.size());
    std::int64_t at = layout.pixelsAt;
    std::int64_t x = 0, y = 0;
    const auto byte = [&](std::int64_t i) { return int(file[std::size_t(i)]); };
    const auto put = [&](int index) { picture.row(int(height - 1 - y))[x++] = colour(index); };
    for (;;) {
        if (length - at < 2)
            throw cut();
        const int count = byte(at);
        const int code = byte(at + 1);
        at += 2;
        if (count > 0) {
            // A run of `count` pixels: one index, or two alternating in 4 bits.
            if (y >= height || count > width - x)
                throw outside();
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
            x += byte(at);
            y += byte(at + 1);
            at += 2;
            if (x >= width || y >= height)
                throw outside();
        } else {  // `code` pixels given one by one, padded to a 16-bit boundary
            const std::int64_t bytes = rle4 ? (code + 1) / 2 : code;
            if (length - at < bytes + bytes % 2)
                throw cut();
            if (y >= height || code > width - x)
                throw outside();
            for (int i = 0; i < code; ++i) {
                const int b = byte(at + (rle4 ? i / 2 : i));
                put(rle4 ? (i % 2 == 0 ? b >> 4 : b & 0x0f) : b);
            }
            at += bytes + bytes % 2;
        }
    }
}

} // namespace

void putLe16(std::vector<std::uint8_t> &out, std::size_t at, std::uint32_t value)
{
    out[at] = std::uint8_t(value);
    out[at + 1] = std::uint8_t(value >> 8);
}
void putLe32(std::vector<std::uint8_t> &out, std::size_t at, std::uint32_t value)
{
    putLe16(out, at, value & 0xffff);
    putLe16(out, at + 2, value >> 16);
}

void inspectBmp(Bytes head, std::int64_t fileSize, const std::string &path, const PictureOptions &options)
{
    const BmpLayout layout = readHeaders(head, fileSize, path);
    checkPictureSize(layout.width, layout.height, path, options);
    checkExtent(layout, fileSize, path);
}

Image decodeBmp(Bytes file, const std::string &path, const PictureOptions &options)
{
    const std::int64_t length = std::int64_t(file.size());
    const BmpLayout layout = readHeaders(file, length, path);
    checkPictureSize(layout.width, layout.height, path, options);
    checkExtent(layout, length, path);
    return layout.coding == BmpLayout::Coding::Plain ? decodePlain(file, layout, path)
                                                     : decodeRle(file, layout, path);
}

} // namespace mirolan::engine::pictures

namespace mirolan::engine {

std::vector<std::uint8_t> encodeStripBmp(const Image &strip)
{
    using pictures::putLe16;
    using pictures::putLe32;
    requireStrip(strip);
    // A fixed 96 dpi, as Windows writes, so the file is the same from every
    // front end on every machine.
    constexpr std::uint32_t DotsPerMeter96Dpi = 3780;
    constexpr std::size_t Offset = 14 + 40;
    const std::size_t stride = (std::size_t(strip.width()) * 3 + 3) / 4 * 4;
    const std::size_t pixelBytes = stride * std::size_t(strip.height());
    std::vector<std::uint8_t> out(Offset + pixelBytes, 0);
    out[0] = 'B';
    out[1] = 'M';
    putLe32(out, 2, std::uint32_t(out.size()));
    putLe32(out, 10, Offset);
    putLe32(out, 14, 40);
    putLe32(out, 18, std::uint32_t(strip.width()));
    putLe32(out, 22, std::uint32_t(strip.height()));
    putLe16(out, 26, 1);
    putLe16(out, 28, 24);
    putLe32(out, 34, std::uint32_t(pixelBytes));
    putLe32(out, 38, DotsPerMeter96Dpi);
    putLe32(out, 42, DotsPerMeter96Dpi);
    for (int y = 0; y < strip.height(); ++y) {
        std::uint8_t *row = out.data() + Offset + std::size_t(strip.height() - 1 - y) * stride;
        const Rgb *in = strip.row(y);
        for (int x = 0; x < strip.width(); ++x) {
            row[3 * x] = std::uint8_t(in[x]);
            row[3 * x + 1] = std::uint8_t(in[x] >> 8);
            row[3 * x + 2] = std::uint8_t(in[x] >> 16);
        }
    }
    return out;
}

} // namespace mirolan::engine
