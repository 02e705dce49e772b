/*
 * Checks the glyph codec from two sides: against pixels and bytes worked out by hand, and against
 * slow helpers that go through text of binary digits. Bytes travel from a made-up firmware image
 * through decodeImage or decodeBlock to a strip, back through encodeBlock or glyphCode, and into
 * an image again through patchBlock. Refusals are tested for what they leave behind: where input
 * is too short or of the wrong length, the target must equal its copy taken before the call. Each
 * test builds its own images, so the tests share no state and need no order.
 */
#include "Fixtures.h"

#include "engine/Codec.h"
#include "engine/Error.h"
#include "engine/Image.h"
#include "engine/Layout.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace mirolan::engine;
using fixtures::recordByte;

namespace {

// The decoding as the firmware's format describes it, walking a text of binary
// digits: an oracle independent of the bit arithmetic under test.
Image decodeByDigitText(const std::vector<Byte> &image)
{
    // Zero digits paint nothing, so the result equals decodeImage's only where that too starts
    // from a new strip.
    Image strip = newStrip();
    for (int k = 0; k < GlyphCount; ++k) {
        // Each byte gives its highest bit first, so the 72 bytes of a record become 576 digits and
        // byte b starts at digit 8 * b.
        std::string digits;
        for (std::size_t b = 0; b < GlyphBytes; ++b)
            for (int bit = 7; bit >= 0; --bit)
                digits += (image[recordByte(k, b)] >> bit) & 1 ? '1' : '0';
        // The index runs on through page, column and row without a reset, 4 * 18 * 8 = 576 steps
        // for 576 digits. Byte 18 * p + c therefore fills column c of page p, and since rows are
        // walked upwards, bit 7 lands on row 8 * p + 7 and bit 0 on row 8 * p.
        std::size_t i = 0;
        for (int p = 0; p < 4; ++p)
            for (int x = 18 * k; x < 18 * k + 18; ++x)
                for (int row = 8 * p + 7; row >= 8 * p; --row, ++i)
                    if (digits[i] == '1')
                        strip.setPixel(x, row, Ink);
    }
    return strip;
}

// The encoding of one glyph through its digit text and binToInt.
GlyphCode encodeByDigitText(const Image &strip, int n)
{
    // The digits must be appended in the order decodeByDigitText reads them, for the cut into
    // eights below to give whole bytes.
    std::string digits;
    // Glyphs count from 1 here but from 0 in recordByte: glyph 5 is record 4 and starts at x = 72.
    const int x0 = 18 * (n - 1);
    for (int p = 0; p < 4; ++p)
        for (int c = 0; c < 18; ++c)
            for (int r = 8 * p + 7; r >= 8 * p; --r)
                digits += strip.pixel(x0 + c, r) == rgb(0, 0, 0) ? '1' : '0';
    GlyphCode code{};
    // Eight binary digits make 255 at most, so the mask drops nothing.
    for (std::size_t g = 0; g < GlyphBytes; ++g)
        code[g] = Byte(binToInt(std::string_view(digits).substr(8 * g, 8)) & 0xff);
    return code;
}

std::vector<std::pair<int, int>> inkPixels(const Image &strip)
{
    // The order, row by row and left to right, is part of the result: callers compare it as a
    // vector with a list written in the same order.
    std::vector<std::pair<int, int>> ink;
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            if (isInk(strip.pixel(x, y)))
                ink.emplace_back(x, y);
    return ink;
}

std::string messageOf(const std::optional<Error> &error)
{
    // An absent error gives a text that differs from the expected messages, so the check fails
    // with something readable and no empty optional is dereferenced.
    return error ? error->message() : std::string("(none)");
}

} // namespace

TEST_CASE("the block's place in the firmware")
{
    CHECK(FontBlockOffset == 9237973);
    CHECK(FontBlockEnd == 0x8CF8AE);
    CHECK(BlockLength == 729);
    // The tenth record starts 9 * 73 = 657 bytes in, and its 72 bitmap bytes end the block at 729.
    // It has no width byte inside the block, the reason several loops below treat the last glyph
    // apart.
    CHECK(FontBlockOffset + 9 * std::int64_t(GlyphStride) == 0x8CF866);
}

TEST_CASE("one record's bits become the pixels of its cell")
{
    using Pixels = std::vector<std::pair<int, int>>;
    Pixels solid;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 18; ++x)
            solid.emplace_back(18 * 5 + x, y);
    // Sorted by y and then x, the order inkPixels collects in, because the vectors are compared
    // element by element.
    std::sort(solid.begin(), solid.end(),
              [](auto a, auto b) { return std::pair(a.second, a.first) < std::pair(b.second, b.first); });
    struct Row
    {
        const char *name;
        int glyph;
        int byte;  // -1: every bitmap byte
        Byte value;
        Pixels ink;
    };
    // The expected pixel follows from the byte index: in the last row byte 18 is page 1, column 0,
    // and 0x05 sets bits 0 and 2, so glyph 2 gets ink at x = 36 in rows 8 + 0 and 8 + 2.
    const Row rows[] = {
        {"all 0x00: empty cell", 3, -1, 0x00, {}},
        {"all 0xFF: solid cell", 5, -1, 0xff, solid},
        {"0x01 page 0 col 0: top row", 0, 0, 0x01, {{0, 0}}},
        {"0x80 page 0 col 17: bottom row of the page", 0, 17, 0x80, {{17, 7}}},
        {"0x01 page 2 col 4", 7, 18 * 2 + 4, 0x01, {{18 * 7 + 4, 16}}},
        {"0x80 page 3 col 9", 9, 18 * 3 + 9, 0x80, {{18 * 9 + 9, 31}}},
        {"0x05 page 1 col 0", 2, 18, 0x05, {{36, 8}, {36, 10}}},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        // The default size includes a tail after the block. The width byte set below needs it for
        // glyph 9, where recordByte gives FontBlockEnd itself.
        std::vector<Byte> image = fixtures::firmwareImage();
        // The fixture's pattern would paint ink of its own, so the block is emptied before the one
        // value under test goes in.
        std::fill_n(image.begin() + FontBlockOffset, BlockLength, Byte(0));
        if (row.byte < 0)
            std::fill_n(image.begin() + std::ptrdiff_t(recordByte(row.glyph, 0)), GlyphBytes, row.value);
        else
            image[recordByte(row.glyph, std::size_t(row.byte))] = row.value;
        // A width byte with bits set paints nothing.
        image[recordByte(row.glyph, GlyphBytes)] = 0xff;

        Image strip = newStrip();
        decodeImage(image, strip);
        CHECK(inkPixels(strip) == row.ink);
    }
}

TEST_CASE("decoding follows the digit walk of the format, and paints ink only")
{
    std::vector<Byte> image = fixtures::firmwareImage();
    fixtures::fillRandomGlyphs(image, 7);
    Image strip = newStrip();
    decodeImage(image, strip);
    CHECK(strip == decodeByDigitText(image));

    // The block alone decodes alike; clear bits keep what the strip had.
    std::fill_n(image.begin() + FontBlockOffset, BlockLength, Byte(0));
    // Bit 0 of record 1's first byte is pixel (18, 0). The two pixels painted below lie in glyph
    // 2's cell, x from 36 to 53, whose bits are now zero, so decoding has to leave them alone.
    image[recordByte(1, 0)] = 0x01;
    Image painted = newStrip();
    painted.setPixel(40, 20, Ink);
    painted.setPixel(41, 20, rgb(10, 200, 30));
    decodeBlock(fixtures::blockOf(image), painted);
    CHECK(painted.pixel(40, 20) == Ink);
    CHECK(painted.pixel(41, 20) == rgb(10, 200, 30));
    CHECK(painted.pixel(18, 0) == Ink);
}

TEST_CASE("a short image or a block of the wrong length is refused before a pixel changes")
{
    // The last size lacks a single byte of the block, the nearest miss there is.
    for (const std::int64_t size : {std::int64_t(0), FontBlockOffset - 1, FontBlockEnd - 1}) {
        CAPTURE(size);
        // With each bit set, a decoder that painted before checking the length would leave ink on
        // the strip.
        const std::vector<Byte> image(std::size_t(size), 0xff);
        Image strip = newStrip();
        strip.setPixel(3, 3, rgb(1, 2, 3));
        const Image before = strip;
        CHECK_THROWS_WITH_AS(decodeImage(image, strip),
                             ("файл слишком короткий для блока глифов: " + std::to_string(size)
                              + " байт, нужно не меньше 9238702")
                                 .c_str(),
                             Error);
        CHECK(strip == before);
    }
    // An image that ends exactly with the block is long enough.
    CHECK_FALSE(shortImageError(FontBlockEnd));
    // Given a path, the error names the file in front of the reason; decodeImage above, which
    // knows no path, gives the reason alone.
    CHECK(messageOf(shortImageError(100, "/tmp/fw.bin"))
          == "Не удалось открыть файл /tmp/fw.bin: файл слишком короткий для блока глифов: 100 байт, нужно "
             "не меньше 9238702");
    CHECK(shortImageError(100, "/tmp/fw.bin")->verb() == Verb::Open);

    for (const std::size_t length : {BlockLength - 1, BlockLength + 1, std::size_t(0)}) {
        CAPTURE(length);
        const std::vector<Byte> block(length, 0xff);
        Image strip = newStrip();
        CHECK_THROWS_WITH_AS(
            decodeBlock(block, strip),
            ("Внутренняя ошибка: в блоке глифов " + std::to_string(length) + " байт вместо 729").c_str(),
            Error);
        CHECK(strip == newStrip());
    }
}

TEST_CASE("encoding is the record layout: bitmaps, and width bytes between them")
{
    std::vector<Byte> image = fixtures::firmwareImage();
    fixtures::fillRandomGlyphs(image, 42);
    Image strip = newStrip();
    // Decoding and encoding again must give back the random bitmaps, so the image's own bytes
    // serve as the expected ones.
    decodeImage(image, strip);
    const Block block = encodeBlock(strip);
    for (int k = 0; k < GlyphCount; ++k) {
        CAPTURE(k);
        CHECK(std::equal(block.begin() + std::ptrdiff_t(k * GlyphStride),
                         block.begin() + std::ptrdiff_t(k * GlyphStride + GlyphBytes),
                         image.begin() + std::ptrdiff_t(recordByte(k, 0))));
        // For the last glyph the index would be 9 * 73 + 72 = 729, one past the end of the block.
        if (k < GlyphCount - 1)
            CHECK(block[k * GlyphStride + GlyphBytes] == WidthByte);
    }

    // The fixture's width bytes are not 0x12: the patched image differs from
    // it there and nowhere else.
    std::vector<Byte> patched = image;
    patchBlock(patched, block);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < image.size(); ++i) {
        if (image[i] == patched[i])
            continue;
        ++changed;
        // A remainder of 72 within the 73-byte record marks a width byte; a changed bitmap byte
        // would give a smaller one.
        CHECK((i - std::size_t(FontBlockOffset)) % GlyphStride == GlyphBytes);
    }
    // Without a change the check inside the loop would never have run.
    CHECK(changed > 0);

    // Through the digit text, on a strip of ink and colours near it.
    const Image mixed = fixtures::randomStrip(3);
    // The strip comes straight from random colours and not from decoding, so near-black pixels
    // reach the encoder too.
    const Block mixedBlock = encodeBlock(mixed);
    for (int n = 1; n <= GlyphCount; ++n) {
        CAPTURE(n);
        const GlyphCode code = encodeByDigitText(mixed, n);
        CHECK(glyphCode(mixed, n) == code);
        CHECK(
            std::equal(code.begin(), code.end(), mixedBlock.begin() + std::ptrdiff_t((n - 1) * GlyphStride)));
    }
}

TEST_CASE("only pure black is ink to the encoder")
{
    struct Row
    {
        Rgb colour;
        bool ink;
    };
    // The last row gives black as a plain number, not through rgb(), and must still count as ink.
    const Row rows[] = {{rgb(0, 0, 0), true},  {rgb(1, 1, 1), false},       {rgb(64, 64, 64), false},
                        {rgb(0, 0, 1), false}, {rgb(255, 255, 255), false}, {0x00000000u, true}};
    for (const Row &row : rows) {
        CAPTURE(row.colour);
        Image strip = newStrip();
        // That is x = 74, y = 15, so byte 18 + 2 = 20 of the glyph is 0x80 if the colour is ink,
        // and the other 71 bytes stay zero either way.
        strip.setPixel(18 * 4 + 2, 8 + 7, row.colour);  // glyph 5, page 1, column 2, bit 7
        const GlyphCode code = glyphCode(strip, 5);
        for (std::size_t b = 0; b < GlyphBytes; ++b)
            CHECK(int(code[b]) == ((row.ink && b == 18 + 2) ? 0x80 : 0));
    }
    // Valid glyph numbers run from 1 to GlyphCount, so both neighbours of the range are refused.
    for (const int n : {0, GlyphCount + 1, -1})
        CHECK_THROWS_AS(glyphCode(newStrip(), n), Error);
    Image wrong(StripWidth + 1, StripHeight);
    CHECK_THROWS_AS(encodeBlock(wrong), Error);
}

TEST_CASE("a patch writes the block and keeps every other byte")
{
    const std::vector<Byte> original = fixtures::firmwareImage();
    std::vector<Byte> image = original;
    const std::vector<Byte> block(BlockLength, 0xa5);
    patchBlock(image, block);
    CHECK(image.size() == original.size());
    CHECK(std::equal(image.begin(), image.begin() + FontBlockOffset, original.begin()));
    CHECK(std::equal(block.begin(), block.end(), image.begin() + FontBlockOffset));
    CHECK(std::equal(image.begin() + FontBlockEnd, image.end(), original.begin() + FontBlockEnd));
}

TEST_CASE("a patch grows an image that ends inside the block and refuses one that ends before it")
{
    struct Row
    {
        std::int64_t size;
        std::int64_t expected;  // -1: refused
    };
    // An image may end right where the block starts, since the patch then appends all 729 bytes;
    // one byte less would leave a gap with no known content. At FontBlockOffset + 100 the image
    // grows by 629 bytes.
    const Row rows[] = {{FontBlockOffset - 1, -1},
                        {0, -1},
                        {FontBlockOffset, FontBlockEnd},
                        {FontBlockOffset + 100, FontBlockEnd},
                        {FontBlockEnd, FontBlockEnd}};
    const std::vector<Byte> block(BlockLength, 0x5a);
    for (const Row &row : rows) {
        CAPTURE(row.size);
        const std::vector<Byte> original = fixtures::firmwareImage(std::size_t(row.size));
        std::vector<Byte> image = original;
        if (row.expected < 0) {
            CHECK_THROWS_WITH_AS(patchBlock(image, block),
                                 ("файл слишком короткий: " + std::to_string(row.size)
                                  + " байт, блок глифов начинается с байта 9237973")
                                     .c_str(),
                                 Error);
            // Refusal has to come before any resizing, or the caller would keep a changed image.
            CHECK(image == original);
            continue;
        }
        patchBlock(image, block);
        CHECK(std::int64_t(image.size()) == row.expected);
        CHECK(std::equal(image.begin(), image.begin() + FontBlockOffset, original.begin()));
        CHECK(std::equal(block.begin(), block.end(), image.begin() + FontBlockOffset));
    }
    CHECK(messageOf(unpatchableImageError(5, "/tmp/короткий.bin"))
          == "Не удалось записать файл /tmp/короткий.bin: файл слишком короткий: 5 байт, блок глифов "
             "начинается с байта 9237973");
    CHECK_FALSE(unpatchableImageError(FontBlockOffset));

    // A block of the wrong length is refused, the image untouched.
    for (const std::size_t length :
         {BlockLength - 1, BlockLength + 1, BlockLength + GlyphStride, std::size_t(0)}) {
        CAPTURE(length);
        // Long enough to be patched, so the block's length is the sole ground for refusal.
        const std::vector<Byte> original = fixtures::firmwareImage(std::size_t(FontBlockEnd) + 10);
        std::vector<Byte> image = original;
        CHECK_THROWS_AS(patchBlock(image, std::vector<Byte>(length, 0x5a)), Error);
        CHECK(image == original);
    }
}

TEST_CASE("binary digits as a number")
{
    struct Row
    {
        std::string text;
        std::uint64_t value;
    };
    // One trailing B or b is dropped, a second makes the text invalid, and invalid or empty text
    // gives 0. Sixty-four ones fill the result; a longer run of ones expects the same maximum.
    const Row rows[] = {{"101", 5},
                        {"101B", 5},
                        {"101b", 5},
                        {"102", 0},
                        {"10000001", 0x81},
                        {"00000011", 3},
                        {"", 0},
                        {"B", 0},
                        {"1BB", 0},
                        {std::string(64, '1'), ~std::uint64_t(0)},
                        {std::string(65, '1'), ~std::uint64_t(0)}};
    for (const Row &row : rows) {
        CAPTURE(row.text);
        CHECK(binToInt(row.text) == row.value);
    }
}
