/*
 * Judges whether the bytes at the glyph block's place carry its signature, and words the verdict.
 * checkIdentity fills a FirmwareIdentity, and the text methods only read it, so one verdict can be
 * worded in several ways without the bytes. reason() makes the long explanation that statusText,
 * question, warning and refusal wrap, while shortStatusText chooses its own words.
 */
#include "engine/Identity.h"

#include "engine/Layout.h"
#include "engine/Messages.h"

#include <algorithm>

namespace mirolan::engine {

FirmwareIdentity checkIdentity(std::int64_t fileSize, std::span<const std::uint8_t> block,
                               std::int64_t offset)
{
    FirmwareIdentity identity;
    identity.fileSize = fileSize;
    identity.offset = offset;
    // Returning here also keeps the loop below inside `block`. At the default offset a file needs
    // at least 9,238,702 bytes.
    if (fileSize < offset + std::int64_t(BlockLength) || block.size() < BlockLength) {
        identity.endsEarly = true;
        return identity;
    }
    // Stops at record 8, whose width byte is at 8 * 73 + 72 = 656; the block ends before that of
    // record 9.
    for (int k = 0; k + 1 < GlyphCount; ++k) {
        if (block[std::size_t(k) * GlyphStride + GlyphBytes] != WidthByte)
            ++identity.wrongWidthBytes;
    }
    return identity;
}

std::string FirmwareIdentity::reason() const
{
    if (endsEarly) {
        const std::string size = std::to_string(std::max<std::int64_t>(fileSize, 0));
        // A file of exactly `offset` bytes holds nothing of the block, so it counts as ending
        // before it.
        if (fileSize <= offset)
            return "файл кончается до блока глифов: в нём " + size + " байт";
        return "файл кончается внутри блока глифов: в нём " + size + " байт, а блок кончается на байте "
               + std::to_string(offset + std::int64_t(BlockLength));
    }
    if (wrongWidthBytes == 0)
        return {};
    return std::to_string(wrongWidthBytes) + " из " + std::to_string(GlyphCount - 1)
           + " байтов ширины не 0x12";
}

std::string FirmwareIdentity::statusText() const
{
    // For a failed check only: the prefix stays even when reason() is empty.
    return "Не похоже на прошивку C2: " + reason();
}

std::string FirmwareIdentity::shortStatusText() const
{
    std::string why;
    if (endsEarly)
        why = fileSize <= offset ? "файл кончается до блока" : "файл кончается внутри блока";
    else if (wrongWidthBytes != 0)
        why =
            std::to_string(wrongWidthBytes) + "/" + std::to_string(GlyphCount - 1) + " байтов ширины не 0x12";
    else
        return {};
    return "Не прошивка C2: " + why;
}

std::string FirmwareIdentity::question(const std::string &path) const
{
    return "Файл " + displayPath(path) + " не похож на прошивку C2 (" + reason()
           + "). Записать глифы всё равно?";
}

std::string FirmwareIdentity::warning(const std::string &path) const
{
    return "предупреждение: файл " + displayPath(path) + " не похож на прошивку C2 (" + reason() + ")";
}

Error FirmwareIdentity::refusal(const std::string &path, const std::string &source) const
{
    const std::string file = source.empty() ? "файл" : "исходный файл " + displayPath(source);
    return Error(Verb::Write, path,
                 file + " не похож на прошивку C2 (" + reason() + "); --force, чтобы записать всё равно");
}

} // namespace mirolan::engine
