#include "engine/Identity.h"
#include "engine/Layout.h"

#include <doctest/doctest.h>

#include <cstdint>
#include <vector>

using namespace mirolan::engine;

namespace {

// A block whose first `wrong` width bytes are not 0x12.
std::vector<std::uint8_t> block(int wrong)
{
    std::vector<std::uint8_t> bytes(BlockLength, 0x5a);
    // The loop stops one glyph short: the last bitmap ends the block, so the byte after it is not
    // part of it. With wrong = 5, glyphs 0 to 4 get 0x13 and 5 to 8 get 0x12.
    for (int k = 0; k + 1 < GlyphCount; ++k)
        bytes[std::size_t(k) * GlyphStride + GlyphBytes] = k < wrong ? 0x13 : WidthByte;
    return bytes;
}

} // namespace

TEST_CASE("a file looks like the C2 firmware when it holds the block and its nine width bytes are 0x12")
{
    struct Row
    {
        int wrong;
        const char *reason;
    };
    const Row rows[] = {{0, ""},
                        {1, "1 из 9 байтов ширины не 0x12"},
                        {5, "5 из 9 байтов ширины не 0x12"},
                        {9, "9 из 9 байтов ширины не 0x12"}};
    for (const Row &row : rows) {
        CAPTURE(row.wrong);
        const FirmwareIdentity identity = checkIdentity(FontBlockEnd + 100, block(row.wrong));
        CHECK(identity.looksLikeFirmware() == (row.wrong == 0));
        CHECK(identity.wrongWidthBytes == row.wrong);
        CHECK(identity.reason() == row.reason);
    }
    // The byte after the last bitmap is the firmware's own, whatever it holds.
    std::vector<std::uint8_t> lastFree = block(0);
    lastFree.push_back(0x77);
    CHECK(checkIdentity(FontBlockEnd + 1, lastFree).looksLikeFirmware());
}

TEST_CASE("a file ending inside the block does not look like the firmware, whatever it holds")
{
    std::vector<std::uint8_t> part = block(0);
    part.resize(700);
    const FirmwareIdentity inside = checkIdentity(FontBlockOffset + 700, part);
    CHECK_FALSE(inside.looksLikeFirmware());
    CHECK(inside.reason()
          == "файл кончается внутри блока глифов: в нём 9238673 байт, а блок кончается на байте 9238702");
    CHECK_FALSE(checkIdentity(FontBlockEnd - 1, block(0)).looksLikeFirmware());
    CHECK(checkIdentity(100, {}).reason() == "файл кончается до блока глифов: в нём 100 байт");
    // The block's first byte is the file's last that it lacks.
    CHECK(checkIdentity(FontBlockOffset, {}).reason()
          == "файл кончается до блока глифов: в нём 9237973 байт");
    CHECK(checkIdentity(FontBlockOffset + 1, {}).reason()
          == "файл кончается внутри блока глифов: в нём 9237974 байт, а блок кончается на байте 9238702");
}

TEST_CASE("the texts of the warning, the question and the refusal")
{
    const FirmwareIdentity identity = checkIdentity(FontBlockEnd, block(3));
    CHECK(identity.statusText() == "Не похоже на прошивку C2: 3 из 9 байтов ширины не 0x12");
    CHECK(identity.shortStatusText() == "Не прошивка C2: 3/9 байтов ширины не 0x12");
    CHECK(checkIdentity(100, {}).shortStatusText() == "Не прошивка C2: файл кончается до блока");
    CHECK(checkIdentity(FontBlockOffset + 1, {}).shortStatusText()
          == "Не прошивка C2: файл кончается внутри блока");
    CHECK(checkIdentity(FontBlockEnd, block(0)).shortStatusText().empty());
    CHECK(
        identity.question("/tmp/fw.bin")
        == "Файл /tmp/fw.bin не похож на прошивку C2 (3 из 9 байтов ширины не 0x12). Записать глифы всё равно?");
    CHECK(identity.warning("fw.bin")
          == "предупреждение: файл fw.bin не похож на прошивку C2 (3 из 9 байтов ширины не 0x12)");
    const Error refusal = identity.refusal("fw.bin");
    CHECK(refusal.verb() == Verb::Write);
    CHECK(refusal.message()
          == "Не удалось записать файл fw.bin: файл не похож на прошивку C2 (3 из 9 байтов "
             "ширины не 0x12); --force, чтобы записать всё равно");
    CHECK(identity.refusal("out.bin", "fw.bin").message()
          == "Не удалось записать файл out.bin: исходный файл fw.bin не похож на прошивку C2 (3 из 9 байтов "
             "ширины не 0x12); --force, чтобы записать всё равно");
    // A name with a line break stays one line.
    CHECK(identity.question("a\nb").find("a\\nb") != std::string::npos);
}
