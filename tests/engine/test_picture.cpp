#include "engine/Error.h"
#include "engine/Image.h"
#include "engine/Layout.h"
#include "engine/Picture.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace mirolan::engine;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes a view so that zero bytes survive when the caller gives a length; a bare literal would end
// at its first zero.
Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// Low byte first, written over bytes that must already exist: there is no bounds check and the
// buffer does not grow.
void le16(Bytes &b, std::size_t at, std::uint32_t v)
{
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}
void le32(Bytes &b, std::size_t at, std::uint32_t v)
{
    le16(b, at, v & 0xffff);
    le16(b, at + 2, v >> 16);
}

// A BMP with a 40- or 108-byte header, its pixel bytes given as stored.
Bytes bmp(int width, int height, int bits, std::uint32_t compression, const Bytes &palette,
          const Bytes &pixels, std::uint32_t headerSize = 40, const std::vector<std::uint32_t> &masks = {})
{
    // Behind a 40-byte header the masks are extra words that push the palette and pixels back; a
    // longer header has room for them inside. Three masks with a 40-byte header and no palette put
    // the pixels at 14 + 40 + 12 = 66.
    const std::size_t masksAfter = headerSize == 40 ? masks.size() * 4 : 0;
    const std::size_t offset = 14 + headerSize + masksAfter + palette.size();
    Bytes b(offset, 0);
    b[0] = 'B';
    b[1] = 'M';
    le32(b, 2, std::uint32_t(offset + pixels.size()));
    le32(b, 10, std::uint32_t(offset));
    le32(b, 14, headerSize);
    le32(b, 18, std::uint32_t(width));
    // A positive height means that the rows are stored bottom-up, so callers give the last picture
    // row first.
    le32(b, 22, std::uint32_t(height));
    le16(b, 26, 1);
    le16(b, 28, std::uint32_t(bits));
    le32(b, 30, compression);
    le32(b, 34, std::uint32_t(pixels.size()));
    le32(b, 46, std::uint32_t(palette.size() / 4));
    // Offset 54 is 14 + 40, which serves both layouts: right after a 40-byte header, or the mask
    // fields inside a longer one.
    for (std::size_t i = 0; i < masks.size(); ++i)
        le32(b, 54 + 4 * i, masks[i]);
    std::copy(palette.begin(), palette.end(), b.begin() + std::ptrdiff_t(offset - palette.size()));
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// Palette entry 0 ink, 1 background, 2 grey.
const Bytes Palette3 = {0, 0, 0, 0, 255, 255, 255, 0, 128, 128, 128, 0};
constexpr Rgb Grey = rgb(128, 128, 128);

Image decode(const Bytes &bytes, const PictureOptions &options = {})
{
    return decodePicture(bytes, "p", options);
}

// Returns "accepted" when nothing is thrown, so a picture wrongly let through fails the comparison
// with a readable text. Any refusal must also carry the verb LoadPicture, and an exception of
// another type is not caught here.
std::string refusal(const Bytes &bytes, const PictureOptions &options = {})
{
    try {
        decode(bytes, options);
    } catch (const Error &error) {
        CHECK(error.verb() == Verb::LoadPicture);
        return error.message();
    }
    return "accepted";
}

// Each row of `rows` a picture row: 'I' ink, ' ' background, 'g' grey.
Image picture(std::initializer_list<std::string_view> rows)
{
    // The first row sets the width, so the other rows must be just as long.
    Image image(int(rows.begin()->size()), int(rows.size()));
    int y = 0;
    for (const std::string_view row : rows) {
        for (int x = 0; std::cmp_less(x, row.size()); ++x)
            image.setPixel(x, y,
                           row[std::size_t(x)] == 'I'   ? Ink
                           : row[std::size_t(x)] == 'g' ? Grey
                                                        : Background);
        ++y;
    }
    return image;
}

PictureOptions withPng()
{
    PictureOptions options;
    // Ignores its input and returns one ink pixel, a result that shows the decoder was called and
    // its image handed on unchanged.
    options.png = [](std::span<const std::uint8_t>, const std::string &) { return Image(1, 1, Ink); };
    return options;
}

} // namespace

TEST_CASE("formats are told by their bytes")
{
    struct Row
    {
        std::string_view bytes;
        PictureFormat format;
    };
    // Rows with zero bytes give their length, or the view would stop at the first zero. Text
    // formats are found behind a byte order mark, blanks or a comment, and gzip data counts as
    // SVG. TGA has no signature at its start, so its row is a whole 18-byte header.
    const Row rows[] = {
        {"BM", PictureFormat::Bmp},
        {"\x89PNG\r\n\x1a\n", PictureFormat::Png},
        {"P1\n", PictureFormat::Pnm},
        {"P6 ", PictureFormat::Pnm},
        {"P4#", PictureFormat::Pnm},
        {"P7\n", PictureFormat::Unknown},
        {"GIF89a", PictureFormat::Gif},
        {"GIF87a", PictureFormat::Gif},
        {"<?xml version=\"1.0\"?><svg/>", PictureFormat::Svg},
        {"\xef\xbb\xbf  \n<svg xmlns=\"http://www.w3.org/2000/svg\"/>", PictureFormat::Svg},
        {"\x1f\x8b\x08", PictureFormat::Svg},
        {"/* XPM */\nstatic char *x[] = {", PictureFormat::Xpm},
        {"/* a comment */ #define x_width 8", PictureFormat::Xbm},
        {"#define x_width 8\n", PictureFormat::Xbm},
        {std::string_view("\0\0\1\0\1\0", 6), PictureFormat::Ico},
        {std::string_view("\0\0\2\0\1\0", 6), PictureFormat::Cur},
        {"\xff\xd8\xff\xe0", PictureFormat::Jpeg},
        {std::string_view("RIFF\x10\0\0\0WEBPVP8 ", 16), PictureFormat::WebP},
        {std::string_view("II*\0", 4), PictureFormat::Tiff},
        {std::string_view("MM\0*", 4), PictureFormat::Tiff},
        {std::string_view("\0\0\x02\0\0\0\0\0\0\0\0\0\xb4\0\x20\0\x18\0", 18), PictureFormat::Tga},
        {"just some text\n", PictureFormat::Unknown},
        {"", PictureFormat::Unknown},
    };
    for (const Row &row : rows) {
        CAPTURE(row.bytes);
        CHECK(sniffPicture(bytesOf(row.bytes)) == row.format);
    }
}

TEST_CASE("formats not read here are refused by name, whatever the file is called")
{
    const Bytes svg = bytesOf(R"(<svg xmlns="http://www.w3.org/2000/svg"><image href="p"/></svg>)");
    CHECK(refusal(svg, withPng())
          == "Не удалось загрузить рисунок p: формат SVG не поддерживается (подходят BMP, PNG, PBM/PGM/PPM)");
    // Without a PNG decoder PNG is one of them, and the list says so.
    CHECK(refusal(svg)
          == "Не удалось загрузить рисунок p: формат SVG не поддерживается (подходят BMP, PBM/PGM/PPM)");
    // The signature alone is a cut file, yet the refusal names the format: without a decoder the
    // header is not looked at.
    CHECK(refusal(bytesOf("\x89PNG\r\n\x1a\n"))
          == "Не удалось загрузить рисунок p: формат PNG не поддерживается (подходят BMP, PBM/PGM/PPM)");
    CHECK(refusal(bytesOf("hello"))
          == "Не удалось загрузить рисунок p: это не рисунок или его формат не "
             "поддерживается (подходят BMP, PBM/PGM/PPM)");
    CHECK(refusal(bytesOf("GIF89a\1\0\1\0\0\0\0;")).find("формат GIF не поддерживается")
          != std::string::npos);
}

TEST_CASE("a PNG goes to the front end's decoder after its declared size is judged")
{
    Bytes png = bytesOf("\x89PNG\r\n\x1a\n");
    // The chunk declares 180 x 32 while the stub returns 1 x 1, so the declared size serves for
    // judging and is not compared with the result.
    png.insert(png.end(), {0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 180, 0, 0, 0, 32, 8, 2, 0, 0, 0});
    CHECK(decode(png, withPng()) == Image(1, 1, Ink));
    PictureOptions small = withPng();
    small.allocationLimitMb = 1;
    Bytes huge = png;
    // The width follows 8 signature bytes, 4 of length and 4 of chunk type. le32 stores 0x100 as
    // 00 01 00 00, which PNG reads as 65536. At 32 rows that is 2097152 pixels, over 1 MB even at
    // one byte each.
    le32(huge, 16, 0x00000100);  // big-endian 65536
    CHECK(refusal(huge, small).find("рисунок 65536 × 32 точек слишком велик") != std::string::npos);
    // Twenty bytes end right after the width, so the height is missing and the size cannot be
    // judged.
    CHECK(refusal(Bytes(png.begin(), png.begin() + 20), withPng()).find("файл обрезан") != std::string::npos);
}

TEST_CASE("the limit is applied to the header and to the file's size before the rest is read")
{
    // What the front end has read of a 3 GiB file: its first bytes alone.
    constexpr std::int64_t ThreeGiB = std::int64_t(3) << 30;
    Bytes zeros(PictureHeadBytes, 0);
    zeros[0] = 'B', zeros[1] = 'M';
    CHECK_THROWS_WITH_AS(inspectPicture(zeros, ThreeGiB, "big.bmp", {}),
                         "Не удалось загрузить рисунок big.bmp: заголовок BMP в 0 байт не поддерживается",
                         Error);
    // A header that is right, followed by gigabytes nobody asked for.
    Bytes headed = bmp(180, 32, 24, 0, {}, Bytes(size_t(540) * 32, 0xff));
    headed.resize(PictureHeadBytes);
    CHECK_THROWS_WITH_AS(
        inspectPicture(headed, ThreeGiB, "big.bmp", {}),
        "Не удалось загрузить рисунок big.bmp: файл в 3221225472 байт слишком велик для рисунка, "
        "можно не больше 128 МБ",
        Error);
    CHECK(inspectPicture(headed, 14 + 40 + 540 * 32, "p", {}) == PictureFormat::Bmp);
    // A declared size over the limit, judged before the rows are looked for.
    const Bytes wide = bmp(1024, 256 * 64 + 1, 24, 0, {}, {});
    PictureOptions options;
    options.allocationLimitMb = 64;
    CHECK(refusal(wide, options)
          == "Не удалось загрузить рисунок p: рисунок 1024 × 16385 точек слишком велик, в "
             "памяти он занял бы больше 64 МБ");
    CHECK(refusal(bmp(1024, 256 * 64, 24, 0, {}, {}), options).find("файл обрезан") != std::string::npos);
}

TEST_CASE("BMP pixels come from the file, rows padded to four bytes")
{
    // 1 bit: 181 pixels take 23 bytes, padded to 24.
    Bytes mono(24 * 2, 0);
    mono[0] = 0x80;       // bottom row: pixel 0 set (background)
    mono[24 + 22] = 0x80;  // top row: pixel 176 set
    const Bytes palette = {0, 0, 0, 0, 255, 255, 255, 0};
    const Image oneBit = decode(bmp(181, 2, 1, 0, palette, mono));
    CHECK(oneBit.pixel(176, 0) == Background);
    CHECK(oneBit.pixel(175, 0) == Ink);
    CHECK(oneBit.pixel(0, 1) == Background);
    CHECK(oneBit.pixel(1, 1) == Ink);

    // Cut in the padding of the last row alone, at 1 and at 24 bits.
    Bytes cut = bmp(181, 2, 1, 0, palette, mono);
    cut.pop_back();
    CHECK(refusal(cut).find("файл обрезан") != std::string::npos);
    Bytes wide = bmp(181, 2, 24, 0, {}, Bytes(544 * 2, 0));
    wide.pop_back();
    CHECK(refusal(wide).find("файл обрезан") != std::string::npos);

    // A bit field with all its bits set is 255 (below, every width); 24 and
    // 32 bits as stored.
    const Image masked = decode(bmp(2, 1, 16, 3, {}, {0x1f, 0xf8, 0xe0, 0x07}, 40, {0xf800, 0x07e0, 0x001f}));
    CHECK(masked.pixel(0, 0) == rgb(255, 0, 255));
    CHECK(masked.pixel(1, 0) == rgb(0, 255, 0));
    const Image fiveFive = decode(bmp(1, 1, 16, 0, {}, {0x1f, 0x7c, 0, 0}));
    CHECK(fiveFive.pixel(0, 0) == rgb(255, 0, 255));
    CHECK(decode(bmp(1, 1, 24, 0, {}, {1, 2, 3, 0})).pixel(0, 0) == rgb(3, 2, 1));
    CHECK(decode(bmp(1, 1, 32, 0, {}, {1, 2, 3, 0})).pixel(0, 0) == rgb(3, 2, 1));

    // An index past the palette names no colour.
    CHECK(refusal(bmp(2, 1, 8, 0, Palette3, {1, 3, 0, 0}))
          == "Не удалось загрузить рисунок p: у точки (1, 0) цвет 3 вне палитры из 3");
}

TEST_CASE("transparency: alpha 0 everywhere is opaque for 32-bit BMPs only")
{
    const std::vector<std::uint32_t> argb = {0xff0000, 0xff00, 0xff, 0xff000000};
    // Black at alpha 0 and 1: 1 is enough to make the file's alpha mean something.
    const Bytes someCovered = {0, 0, 0, 0, 0, 0, 0, 1};
    const Image covered = decode(bmp(2, 1, 32, 3, {}, someCovered, 108, argb));
    CHECK(covered.pixel(0, 0) == Background);
    // Black at alpha 1 over a white background leaves 255 * 254 / 255 = 254.
    CHECK(covered.pixel(1, 0) == rgb(254, 254, 254));
    const Image none = decode(bmp(2, 1, 32, 3, {}, {0, 0, 0, 0, 9, 9, 9, 0}, 108, argb));
    CHECK(none.pixel(0, 0) == Ink);
    CHECK(none.pixel(1, 0) == rgb(9, 9, 9));
    // Uncompressed 32-bit pixels take their alpha from the top byte only where
    // a version 4 or 5 header names it so; a 40-byte header names nothing.
    CHECK(decode(bmp(2, 1, 32, 0, {}, someCovered, 108, argb)).pixel(0, 0) == Background);
    CHECK(decode(bmp(2, 1, 32, 0, {}, someCovered, 124, argb)).pixel(0, 0) == Background);
    // With an alpha mask of 0 the fourth byte means nothing, so both pixels are opaque and the
    // first is ink.
    CHECK(decode(bmp(2, 1, 32, 0, {}, someCovered, 108, {0xff0000, 0xff00, 0xff, 0})).pixel(0, 0) == Ink);
    CHECK(decode(bmp(2, 1, 32, 0, {}, someCovered)).pixel(0, 0) == Ink);
    // A 16-bit picture with an alpha channel all 0 is wholly transparent.
    const Image sixteen = decode(bmp(2, 1, 16, 3, {}, {0, 0, 0, 0}, 108, {0xf00, 0xf0, 0xf, 0xf000}));
    // The stored colour is black, so reading these pixels as opaque would give ink here.
    CHECK(sixteen.pixel(0, 0) == Background);
    CHECK(sixteen.pixel(1, 0) == Background);
    CHECK(overBackground(0, 0, 0, 0) == Background);
    CHECK(overBackground(10, 20, 30, 255) == rgb(10, 20, 30));
}

TEST_CASE("a bit field of any width becomes a byte by one rule, colour and alpha alike")
{
    // The byte that 1, max - 1 and max of a channel of `bits` bits become:
    // round(v * 255 / max), halves up.
    struct Width
    {
        int bits;
        int one, belowMax;
    };
    const Width widths[] = {{1, 255, 0}, {2, 85, 170}, {3, 36, 219}, {4, 17, 238}, {5, 8, 247},
                            {6, 4, 251}, {7, 2, 253},  {8, 1, 254},  {10, 0, 255}, {16, 0, 255}};
    for (const Width &width : widths) {
        for (int channel = 0; channel < 4; ++channel) {
            CAPTURE(width.bits);
            CAPTURE(channel);
            // The channel tried at the bottom of the pixel, the others above it.
            std::vector<std::uint32_t> masks(4);
            const std::uint32_t max = (std::uint32_t(1) << width.bits) - 1;
            const int otherBits = std::min(8, (32 - width.bits) / 3);
            int shift = width.bits;
            for (int other = 0; other < 4; ++other) {
                if (other == channel) {
                    masks[std::size_t(other)] = max;
                    continue;
                }
                masks[std::size_t(other)] = ((std::uint32_t(1) << otherBits) - 1) << shift;
                shift += otherBits;
            }
            // Three pixels, the channel at 1, max - 1 and max, every other
            // channel 0 but alpha, which is whole.
            Bytes pixels;
            for (const std::uint32_t value : {std::uint32_t(1), max - 1, max}) {
                const std::uint32_t word = value | (channel == 3 ? 0 : masks[3]);
                for (int b = 0; b < 4; ++b)
                    pixels.push_back(std::uint8_t(word >> (8 * b)));
            }
            const Image got = decode(bmp(3, 1, 32, 3, {}, pixels, 108, masks));
            const auto shown = [&](int level) {
                // Alpha lays black over the background: a level of alpha a shows 255 - a.
                if (channel == 3)
                    return rgb(255 - level, 255 - level, 255 - level);
                return rgb(channel == 0 ? level : 0, channel == 1 ? level : 0, channel == 2 ? level : 0);
            };
            CHECK(got.pixel(0, 0) == shown(width.one));
            CHECK(got.pixel(1, 0) == shown(width.belowMax));
            CHECK(got.pixel(2, 0) == shown(255));
        }
    }
    // Opaque black of 16-bit files whose alpha is one bit or four, and of a
    // 32-bit one whose alpha is two bits: ink.
    CHECK(decode(bmp(1, 1, 16, 3, {}, {0x00, 0x80, 0, 0}, 108, {0x7c00, 0x03e0, 0x001f, 0x8000})).pixel(0, 0)
          == Ink);
    CHECK(decode(bmp(1, 1, 16, 3, {}, {0x00, 0xf0, 0, 0}, 108, {0x0f00, 0x00f0, 0x000f, 0xf000})).pixel(0, 0)
          == Ink);
    CHECK(decode(bmp(1, 1, 32, 3, {}, {0, 0, 0, 0xc0}, 108, {0xff0000, 0xff00, 0xff, 0xc0000000})).pixel(0, 0)
          == Ink);
}

TEST_CASE("PGM and PPM samples of any largest value become bytes by the same rule as bit fields")
{
    // round(v * 255 / max), halves up, grey and colour alike: at 65535, 128
    // is still ink and 129 is not; 65406 is 254 and 65407 is 255.
    struct Row
    {
        std::string_view file;
        int level;
    };
    const Row rows[] = {
        {"P2 1 1 300 1 ", 1},
        {"P3 1 1 300 1 1 1 ", 1},
        {"P2 1 1 2 1 ", 128},
        {"P3 1 1 2 1 1 1 ", 128},
        {"P2 1 1 65535 200 ", 1},
        {"P3 1 1 65535 200 200 200 ", 1},
        {"P2 1 1 65535 128 ", 0},
        {"P2 1 1 65535 129 ", 1},
        {"P2 1 1 65535 65406 ", 254},
        {"P2 1 1 65535 65407 ", 255},
        {std::string_view("P5 1 1 65535\n\x00\x80", 15), 0},
        {std::string_view("P5 1 1 65535\n\x00\x81", 15), 1},
        {std::string_view("P6 1 1 65535\n\x00\x80\x00\x80\x00\x80", 19), 0},
        {std::string_view("P6 1 1 65535\n\x00\x81\x00\x81\x00\x81", 19), 1},
        {std::string_view("P6 1 1 65535\n\xff\x7e\xff\x7e\xff\x7e", 19), 254},
        {std::string_view("P6 1 1 65535\n\xff\x7f\xff\x7f\xff\x7f", 19), 255},
        {std::string_view("P5 1 1 300\n\x00\x01", 13), 1},
    };
    for (const Row &row : rows) {
        CAPTURE(row.file);
        CHECK(decode(bytesOf(row.file)).pixel(0, 0) == rgb(row.level, row.level, row.level));
    }
    CHECK(sampleToByte(0, 1) == 0);
    CHECK(sampleToByte(0xffffffffu, 0xffffffffu) == 255);
    CHECK(sampleToByte(0x7fffffffu, 0xffffffffu) == 127);
    CHECK(sampleToByte(0x80000000u, 0xffffffffu) == 128);
}

TEST_CASE("run-length runs that would leave the picture are refused before a pixel is written")
{
    // Each on a picture of 4 x 1, whose one row is both the first and the
    // last: a run one pixel too long would write past the picture's end.
    struct Row
    {
        const char *name;
        Bytes stream;
        bool rle4;
    };
    const Row rows[] = {
        {"RLE8, a run of 5", {5, 0, 0, 1}, false},
        {"RLE8, 5 pixels one by one", {0, 5, 0, 0, 0, 0, 0, 0, 0, 1}, false},
        {"RLE8, a run to the end and one more", {4, 0, 1, 0, 0, 1}, false},
        {"RLE8, a jump and a run past the end", {0, 2, 2, 0, 3, 0, 0, 1}, false},
        {"RLE4, a run of 5", {5, 0x01, 0, 1}, true},
        {"RLE4, 5 pixels one by one", {0, 5, 0x01, 0x01, 0x00, 0, 0, 1}, true},
        {"RLE8, a run on a row below the picture", {0, 0, 1, 0, 0, 1}, false},
    };
    for (const Row &row : rows) {
        const std::string name = row.name;
        CAPTURE(name);
        CHECK(refusal(bmp(4, 1, row.rle4 ? 4 : 8, row.rle4 ? 2 : 1, Palette3, row.stream))
              == "Не удалось загрузить рисунок p: поток точек BMP выходит за пределы рисунка 4 × 1");
    }
    // The longest run that fits is taken.
    CHECK(decode(bmp(4, 1, 8, 1, Palette3, {4, 2, 0, 1})) == Image(4, 1, Grey));
}

TEST_CASE("run-length streams: gaps are background, absolute runs padded to 16 bits")
{
    struct Row
    {
        const char *name;
        // A pair n, c repeats c n times; after a 0, 0 ends the line, 1 ends the picture, 2 jumps
        // by the next two bytes, and 3 or more counts pixels given one by one. In the RLE8 jump
        // the first pixel leaves x at 1, and 3, 1 moves to x = 4 one row up, where grey and ink
        // follow. RLE4 alternates the two halves of c: 5, 0x02 gives IgIgI.
        Bytes stream;
        bool rle4;
        Image expected;
    };
    // Stream rows go bottom-up; palette entry 0 is ink, so a pixel left to
    // entry 0 would show as ink.
    const Row rows[] = {
        {"RLE8, lines ended early",
         {2, 2, 0, 0, 1, 0, 0, 0, 6, 2, 0, 1},
         false,
         picture({"gggggg", "I     ", "gg    "})},
        {"RLE8, three pixels one by one, then a run",
         {0, 3, 2, 0, 2, 0xee, 3, 1, 0, 1},
         false,
         picture({"gIg   "})},
        {"RLE8, a jump",
         {1, 0, 0, 2, 3, 1, 1, 2, 1, 0, 0, 1},
         false,
         picture({"      ", "    gI", "I     "})},
        {"RLE4, a jump and pixels one by one",
         {0, 2, 1, 1, 0, 3, 0x02, 0, 0, 0, 5, 0x02, 0, 1},
         true,
         picture({"IgIgI ", " IgI  ", "      "})},
    };
    for (const Row &row : rows) {
        const std::string name = row.name;
        CAPTURE(name);
        const Image &want = row.expected;
        const Image got = decode(
            bmp(want.width(), want.height(), row.rle4 ? 4 : 8, row.rle4 ? 2 : 1, Palette3, row.stream));
        CHECK(got == want);
    }
    // Each stream cut: refused.
    const Bytes stream = {0, 3, 2, 0, 2, 0, 3, 1, 0, 1};
    // Even the cut at 8 bytes is refused: there 3 + 3 pixels already fill the row of 6 and only
    // the end mark 0, 1 is missing.
    for (std::size_t length = 0; length < stream.size(); ++length) {
        CAPTURE(length);
        const Bytes cut(stream.begin(), stream.begin() + std::ptrdiff_t(length));
        CHECK(refusal(bmp(6, 1, 8, 1, Palette3, cut)).find("файл обрезан") != std::string::npos);
    }
}

TEST_CASE("PBM, PGM and PPM: every valid kind read exactly")
{
    struct Row
    {
        const char *name;
        std::string_view file;
        std::vector<Rgb> pixels;  // row after row
    };
    const Row rows[] = {
        {"plain PBM, comments anywhere", "P1\n# made by hand\n3 #w\n1\n1 0\n1\n", {Ink, Background, Ink}},
        // Each pixel of a plain PBM is one digit, blanks between them or not.
        {"plain PBM, digits run together", "P1\n3 1\n101\n", {Ink, Background, Ink}},
        {"plain PBM, digits in runs and alone",
         "P1 5 1 10 0\t1#c\n1 ",
         {Ink, Background, Background, Ink, Ink}},
        // A comment ends at a carriage return as at a newline, as the format
        // has it: files with the old Mac line ends read as they were meant.
        {"plain PGM, lines ended by carriage returns",
         "P2\r# by hand\r3 1\r255\r0 # ink\r255 255\r",
         {Ink, Background, Background}},
        {"raw PBM, its padding bits ignored", std::string_view("P4 3 1\n\xbf", 8), {Ink, Background, Ink}},
        {"plain PGM, 4 bits", "P2 3 1 15 0 7 15 ", {Ink, rgb(0x77, 0x77, 0x77), Background}},
        {"plain PGM, above 8 bits", "P2 2 1 1000\n500 1000\n", {rgb(128, 128, 128), Background}},
        {"raw PGM", std::string_view("P5\n2 1\n255\n\x00\x80", 13), {Ink, Grey}},
        {"raw PGM, 16 bits", std::string_view("P5 1 1 65535\n\x80\x00", 15), {rgb(128, 128, 128)}},
        {"plain PPM", "P3 1 1 7 1 2 3\n", {rgb(36, 73, 109)}},
        {"raw PPM", std::string_view("P6 1 1 255\n\x11\x22\x33", 14), {rgb(0x11, 0x22, 0x33)}},
        {"raw PPM, 16 bits",
         std::string_view("P6 1 1 65535\n\x12\x34\x56\x78\x9a\xbc", 19),
         {rgb(0x12, 0x56, 0x9a)}},
        {"raw PPM followed by more",
         std::string_view("P6 1 1 255\n\x11\x22\x33P6", 16),
         {rgb(0x11, 0x22, 0x33)}},
    };
    for (const Row &row : rows) {
        const std::string name = row.name;
        CAPTURE(name);
        const Image got = decode(bytesOf(row.file));
        REQUIRE(got.height() == 1);
        CHECK(std::vector<Rgb>(got.data(), got.data() + got.width()) == row.pixels);
    }
}

TEST_CASE("PBM, PGM and PPM files that are cut or lie are refused")
{
    struct Row
    {
        const char *name;
        std::string_view file;
        const char *reason;
    };
    const Row rows[] = {
        {"plain PBM, a pixel short", "P1 3 2 0 1 0 1 0\n", "файл обрезан: в нём 5 значений точек из 6"},
        {"plain PBM, a digit too many", "P1 3 1 0101\n", "после последней точки PBM стоит «1»"},
        {"plain PBM, no blank after its digits", "P1 3 1 010", "кончается в значении точки (2, 0)"},
        {"plain PBM, a letter among its digits", "P1 3 1 1x0\n",
         "у точки (1, 0) PBM значение «x0» — не 0 и не 1"},
        {"plain PBM, digits run together a pixel short", "P1 2 2 101\n", "в нём 3 значений точек из 4"},
        {"plain PBM, a 2", "P1 1 1 2", "не 0 и не 1"},
        {"plain PGM, a value above the largest", "P2 1 1 15 16", "значение 16 больше наибольшего 15"},
        {"plain PPM, not a number", "P3 1 1 255 1 2 x", "значение «x» — не число"},
        {"raw PBM, a row short", std::string_view("P4 9 2\n\xff\xff\xff", 10),
         "по заголовку в нём 11 байт, а в действительности 10"},
        {"raw PGM, a byte short", std::string_view("P5 3 1 255\n\1\2", 13), "файл обрезан"},
        {"raw PPM, a value above the largest", std::string_view("P6 1 1 7\n\1\2\x08", 12),
         "значение 8 больше"},
        {"raw PGM, no space after the header", std::string_view("P5 1 1 255#\n\1", 13), "нет пробела"},
        {"header cut", "P2 3 1", "кончается в заголовке PGM"},
        {"plain PGM cut in its last number", "P2 2 1 255 0 25", "кончается в значении точки (1, 0)"},
        {"zero width", "P2 0 1 255 ", "неверный размер рисунка 0 × 1"},
        {"largest value 0", "P2 1 1 0 0", "от 1 до 65535"},
        {"largest value over 16 bits", "P3 1 1 65536 0 0 0", "от 1 до 65535"},
        {"width not a number", "P6 1x 1 255\n", "ширина «1x» не число"},
    };
    for (const Row &row : rows) {
        const std::string name = row.name;
        CAPTURE(name);
        const std::string message = refusal(bytesOf(row.file));
        CAPTURE(message);
        CHECK(message.rfind("Не удалось загрузить рисунок p: ", 0) == 0);
        CHECK(message.find(row.reason) != std::string::npos);
    }
}

TEST_CASE("export writes a 24-bit BMP that reads back as the strip")
{
    Image strip = newStrip();
    strip.setPixel(0, 0, Ink);
    strip.setPixel(179, 31, rgb(1, 2, 3));
    strip.setPixel(5, 5, rgb(12, 200, 77));
    const std::vector<std::uint8_t> file = encodeStripBmp(strip);
    // The two sizes are 0x43b6 = 17334 for the file and 0x4380 = 17280 for the pixels, low byte
    // first.
    const Bytes header = {'B', 'M', 0xb6, 0x43, 0,  0, 0,    0,    0, 0, 0x36, 0, 0, 0, 40, 0, 0,    0,
                          180, 0,   0,    0,    32, 0, 0,    0,    1, 0, 24,   0, 0, 0, 0,  0, 0x80, 0x43,
                          0,   0,   0xc4, 0x0e, 0,  0, 0xc4, 0x0e, 0, 0, 0,    0, 0, 0, 0,  0, 0,    0};
    // A row takes 540 bytes, already a multiple of four, so there is no padding. The ranges below
    // rely on this length.
    REQUIRE(file.size() == 54 + 180 * 3 * 32);
    CHECK(Bytes(file.begin(), file.begin() + 54) == header);
    // Bottom-up: the strip's last row first.
    CHECK(Bytes(file.begin() + 54 + 179 * 3, file.begin() + 54 + 180 * 3) == Bytes{3, 2, 1});
    CHECK(decode(file) == strip);
    CHECK_THROWS_AS(encodeStripBmp(Image(10, 10)), Error);
}
