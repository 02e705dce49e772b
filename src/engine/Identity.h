#pragma once

// Whether a file is the firmware the glyph block belongs to. The block carries
// its own signature: in the C2 firmware the width byte of each of the records
// 0..8 reads 0x12, which any other file matches by chance with odds of 256^-9.
// Writing the block into anything else (another firmware version, a disk
// image) can ruin a device, so the front ends warn before they do.

#include "engine/Error.h"
#include "engine/Layout.h"

#include <cstdint>
#include <span>
#include <string>

namespace mirolan::engine {

struct FirmwareIdentity
{
    std::int64_t fileSize = 0;
    // Where the block was looked for.
    std::int64_t offset = FontBlockOffset;
    // The file ends before the block's end: short of the block, or inside it.
    bool endsEarly = false;
    // Of the nine width bytes, how many are not 0x12; 0 for a short file.
    int wrongWidthBytes = 0;

    // A file "looks like the C2 firmware" when it holds the whole block and
    // all nine width bytes read 0x12.
    bool looksLikeFirmware() const noexcept { return !endsEarly && wrongWidthBytes == 0; }

    // Why it does not: «3 из 9 байтов ширины не 0x12», «файл кончается внутри
    // блока глифов: …»; empty when it does.
    std::string reason() const;
    // The status bar's text: «Не похоже на прошивку C2: <reason>».
    std::string statusText() const;
    // Its short form, for a status panel of 250 pixels, the counts and the
    // place as they are: «Не прошивка C2: 3/9 байтов ширины не 0x12»,
    // «Не прошивка C2: файл кончается до блока», «… внутри блока».
    std::string shortStatusText() const;
    // The question before a save into it:
    // «Файл <path> не похож на прошивку C2 (<reason>). Записать глифы всё равно?»
    std::string question(const std::string &path) const;
    // The warning of a command that only reads it:
    // «предупреждение: файл <path> не похож на прошивку C2 (<reason>)».
    std::string warning(const std::string &path) const;
    // The refusal of a command asked to write into it: «Не удалось записать
    // файл <path>: файл не похож на прошивку C2 (<reason>); --force, чтобы
    // записать всё равно». Where the bytes written come from another file,
    // `source`, the reason names it: «исходный файл <source> не похож …».
    Error refusal(const std::string &path, const std::string &source = {}) const;
};

// The identity of a file of `fileSize` bytes whose bytes from `offset` on
// are `block`: the block, or as much of it as the file holds.
FirmwareIdentity checkIdentity(std::int64_t fileSize, std::span<const std::uint8_t> block,
                               std::int64_t offset = FontBlockOffset);

} // namespace mirolan::engine
