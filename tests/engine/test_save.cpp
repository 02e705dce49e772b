/*
 * Checks the decisions around saving: which bytes a save starts from, when it asks first, what
 * counts as a fault in a written firmware, and how a name gets its suffix. The firmware cases
 * share one generated image. Each case breaks a single property of it and expects the matching
 * answer, so a failure points at one rule.
 */
#include "Fixtures.h"

#include "engine/Codec.h"
#include "engine/Identity.h"
#include "engine/Save.h"

#include <doctest/doctest.h>

#include <optional>
#include <string>
#include <vector>

using namespace mirolan::engine;

namespace {

// A firmware image whose width bytes read as the C2 firmware's.
std::vector<Byte> likeFirmware()
{
    std::vector<Byte> image = fixtures::firmwareImage();
    fixtures::fillRandomGlyphs(image, 5);
    // Stops one glyph short: the 729-byte block is ten records of 73 bytes less the last one's
    // width byte. It runs after the glyphs are filled in, so these bytes hold WidthByte whatever
    // the fill left there.
    for (int k = 0; k + 1 < GlyphCount; ++k)
        image[fixtures::recordByte(k, GlyphBytes)] = WidthByte;
    return image;
}

} // namespace

TEST_CASE("a save patches the target's own bytes where it exists, and asks about the target alone")
{
    CHECK(saveBase(FontBlockEnd) == SaveBase::Target);
    CHECK(saveBase(1) == SaveBase::Target);
    CHECK(saveBase(-1) == SaveBase::Target);  // there, of a length that could not be read
    CHECK(saveBase(0) == SaveBase::Opened);   // empty: nothing of its own to keep
    CHECK(saveBase(std::nullopt) == SaveBase::Opened);

    const std::vector<Byte> firmware = likeFirmware();
    const Block good = fixtures::blockOf(firmware);
    Block unlike = good;
    // The first glyph's width byte, one off the expected 0x12, is enough to make the block another
    // kind.
    unlike[GlyphBytes] = 0x11;
    struct Row
    {
        std::string name;
        std::optional<FirmwareIdentity> target;
        bool asks;
    };
    const std::int64_t size = std::int64_t(firmware.size());
    // The question starts at a length equal to FontBlockOffset, with no block byte present; one
    // byte less and nothing is asked.
    const Row rows[] = {
        {"a new file", std::nullopt, false},
        {"the firmware", checkIdentity(size, good), false},
        {"a firmware of another kind", checkIdentity(size, unlike), true},
        {"a file that ends inside the block", checkIdentity(FontBlockOffset + 10, std::span(good).first(10)),
         true},
        {"a file of exactly the block's offset", checkIdentity(FontBlockOffset, {}), true},
        {"a file that ends before the block, which the save refuses", checkIdentity(FontBlockOffset - 1, {}),
         false},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        CHECK(asksBeforeSave(row.target) == row.asks);
    }
}

TEST_CASE("a written firmware is checked by its length, its block's ink and its width bytes")
{
    const std::vector<Byte> firmware = likeFirmware();
    const Block block = fixtures::blockOf(firmware);
    Image strip = newStrip();
    decodeBlock(block, strip);
    const std::int64_t size = std::int64_t(firmware.size());
    // The untouched block passes, so each fault below comes from its row's one change.
    CHECK_FALSE(writtenFault(size, size, block, strip).has_value());

    Block changed = block;
    // Byte 4 of digit 3's record is column 4 of the top page, and 0x10 is row 4. XOR changes the
    // pixel whichever way the random glyph had it.
    changed[GlyphStride * 3 + 4] ^= 0x10;
    Block width = block;
    // This is 2 * 73 + 72 = 218 bytes into the block; the message gives the byte's place in the
    // file, 0x8CF6AF.
    width[GlyphStride * 2 + GlyphBytes] = 0;
    struct Row
    {
        std::string name;
        std::int64_t size;
        std::vector<Byte> readBack;
        std::string detail;
    };
    const Row rows[] = {
        {"cut",
         size - 1,
         {block.begin(), block.end()},
         "в нём " + std::to_string(size - 1) + " байт, а должно быть " + std::to_string(size)},
        {"block cut", size, {block.begin(), block.end() - 1}, "блок глифов прочитан не целиком"},
        {"a pixel changed", size, {changed.begin(), changed.end()}, "глиф цифры 3 расходится с картинкой"},
        {"a width byte",
         size,
         {width.begin(), width.end()},
         "байт ширины 0x8CF6AF глифа цифры 2 не равен 0x12"},
    };
    for (const Row &row : rows) {
        CAPTURE(row.name);
        const std::optional<std::string> fault = writtenFault(row.size, size, row.readBack, strip);
        // Must stop the case here, as the next line dereferences the optional.
        REQUIRE(fault.has_value());
        CHECK(fault->find(row.detail) != std::string::npos);
    }
}

TEST_CASE("a name takes a suffix unless its file name ends in it, whatever the case")
{
    // Columns are name, suffix and expected result. The dot counts as part of the ending, so fwbin
    // still gains .bin.
    const char *rows[][3] = {
        {"fwbin", "bin", "fwbin.bin"},   {"fw.bin", "bin", "fw.bin"},
        {"FW.BIN", "bin", "FW.BIN"},     {"fw.bin.old", "bin", "fw.bin.old.bin"},
        {"dir/.bin", "bin", "dir/.bin"}, {"dir.bin/fw", "bin", "dir.bin/fw.bin"},
        {"a\\b.bin", "bin", "a\\b.bin"}, {"glyphs", "bmp", "glyphs.bmp"},
    };
    for (const auto &[name, suffix, expected] : rows) {
        CAPTURE(name);
        CHECK(withSuffix(name, suffix) == expected);
    }
    CHECK(withSuffix("d.bin\\fw", "bin", "/\\") == "d.bin\\fw.bin");
}
